# The content generators: the .kimg parser and ANSI compiler, the text and
# data file layout, and mkissue, which builds an issue from its folder
# (manifest, texts, art, screens, pictures). They run on the build host;
# tools/issue.cmake runs mkissue.
pkg_check_modules(TOMLPP REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(IMAGEQUANT REQUIRED IMPORTED_TARGET imagequant)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
find_package(GIF REQUIRED)

add_library(kov_kimg STATIC
  ${CMAKE_CURRENT_LIST_DIR}/content_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/problems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kimg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ansi_compile.cpp)
target_include_directories(kov_kimg PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kov_kimg PUBLIC kov_dos)

add_library(kov_datfile STATIC ${CMAKE_CURRENT_LIST_DIR}/datfile.cpp)
target_link_libraries(kov_datfile PUBLIC kov_kimg)

add_library(kov_issuebuild STATIC
  ${CMAKE_CURRENT_LIST_DIR}/manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sauce.cpp
  ${CMAKE_CURRENT_LIST_DIR}/art_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/issue_build.cpp)
target_link_libraries(kov_issuebuild PUBLIC kov_datfile
  PRIVATE PkgConfig::TOMLPP PkgConfig::IMAGEQUANT PkgConfig::PNG GIF::GIF)
# toml++ compiled once here rather than in every file that includes it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/manifest.cpp PROPERTIES
  COMPILE_OPTIONS "-Wno-pedantic")

add_executable(mkissue ${CMAKE_CURRENT_LIST_DIR}/mkissue.cpp)
target_link_libraries(mkissue PRIVATE kov_issuebuild)
