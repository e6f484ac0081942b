# mkpics paints the two GIF pictures, KOV3.DAT and KOV4.DAT, straight into
# the issue folder at build time; they are never kept in the repository.
find_package(GIF REQUIRED)

add_executable(mkpics ${CMAKE_CURRENT_LIST_DIR}/mkpics.cpp)
target_link_libraries(mkpics PRIVATE GIF::GIF)
# The painting is heavy on floating point: keep it quick in Debug builds too.
target_compile_options(mkpics PRIVATE -O2)

add_custom_command(
  OUTPUT ${KOV_ISSUE_DIR}/KOV3.DAT ${KOV_ISSUE_DIR}/KOV4.DAT
  COMMAND mkpics ${KOV_ISSUE_DIR}
  DEPENDS mkpics
  COMMENT "Painting the pictures KOV3.DAT and KOV4.DAT"
  VERBATIM)
add_custom_target(kov_pics ALL DEPENDS ${KOV_ISSUE_DIR}/KOV3.DAT ${KOV_ISSUE_DIR}/KOV4.DAT)
