# Builds the issue in KOV_CONTENT_DIR: mkissue reads its manifest and every
# file the manifest names, and makes the data files (KOV1.DAT and the
# pictures) and the sources of kov_content (the generated tables and the
# five screen images). The data files are copied into the issue folder.
#
# A painter that the manifest names (issue Seven's mkpics) runs first, and
# mkissue takes the files it paints from painted/.
# Every file of the folder, so that an edit anywhere rebuilds the issue; the
# glob makes CMake look again once files come or go.
file(GLOB_RECURSE issue_sources CONFIGURE_DEPENDS ${KOV_CONTENT_DIR}/*)

set(KOV_DATA_DIR ${KOV_GEN_DIR}/data)
set(issue_tables ${KOV_GEN_DIR}/issue_tables.cpp)
set(issue_images ${KOV_GEN_DIR}/issue_images.cpp)
set(issue_stamp ${KOV_GEN_DIR}/issue.stamp)
set(KOV_ISSUE_STAMP ${issue_stamp})

set(painter_args)
set(painter_deps)
file(STRINGS ${issue_manifest} painter_line REGEX "^painter *= *\"[^\"]*\"")
if(painter_line MATCHES "\"([^\"]*)\"")
  set(painter ${CMAKE_MATCH_1})
  if(NOT TARGET ${painter})
    message(FATAL_ERROR "${issue_manifest}: the painter ${painter} is no program of tools/")
  endif()
  set(painted ${KOV_GEN_DIR}/painted)
  add_custom_command(OUTPUT ${painted}/painted.stamp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${painted}
    COMMAND ${painter} ${painted}
    COMMAND ${CMAKE_COMMAND} -E touch ${painted}/painted.stamp
    DEPENDS ${painter}
    COMMENT "${painter}: painting the issue's pictures"
    VERBATIM)
  set(painter_args --painted ${painted})
  set(painter_deps ${painted}/painted.stamp)
endif()

add_custom_command(OUTPUT ${issue_stamp} ${issue_tables} ${issue_images}
  COMMAND mkissue ${KOV_CONTENT_DIR} ${KOV_DATA_DIR} ${KOV_GEN_DIR} ${painter_args}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KOV_DATA_DIR} ${KOV_ISSUE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${issue_stamp}
  DEPENDS mkissue ${issue_sources} ${painter_deps}
  COMMENT "mkissue: ${KOV_CONTENT_DIR}"
  VERBATIM)
add_custom_target(kov_datafile ALL DEPENDS ${issue_stamp})
# The pictures are made in the same run.
add_custom_target(kov_pics DEPENDS ${issue_stamp})

add_library(kov_content STATIC ${issue_tables} ${issue_images})
target_include_directories(kov_content PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(kov_content kov_datafile)
target_link_libraries(kov_program PUBLIC kov_content)
