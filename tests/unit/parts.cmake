# The program's own operations on the scripted backend, with the issue's
# generated content (screen images, entry table) linked in.
add_executable(kov_parts_tests
  menu_test.cpp
  draw_test.cpp
  mainloop_test.cpp
  startup_test.cpp
  screens_test.cpp
  article_test.cpp
  viewer_test.cpp
  ansiart_test.cpp
  picture_test.cpp
  mouse_test.cpp
  fixture.cpp)
target_link_libraries(kov_parts_tests PRIVATE kov_program kov_test_main)
target_compile_definitions(kov_parts_tests PRIVATE KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(kov_parts_tests DISCOVERY_TIMEOUT 30)
