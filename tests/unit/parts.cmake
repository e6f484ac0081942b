# The program's own operations on the scripted backend, with the issue's
# generated content (screen images, entry table) linked in.
if(NOT TARGET kov_content)
  return()
endif()
set(parts_tests
  menu_test.cpp
  draw_test.cpp
  mainloop_test.cpp
  startup_test.cpp
  screens_test.cpp
  article_test.cpp
  viewer_test.cpp
  ansiart_test.cpp
  picture_test.cpp
  fixture.cpp)
set(parts_sources)
foreach(f ${parts_tests})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    list(APPEND parts_sources ${f})
  endif()
endforeach()
add_executable(kov_parts_tests ${parts_sources})
target_link_libraries(kov_parts_tests PRIVATE kov_test_main)
target_compile_definitions(kov_parts_tests PRIVATE KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(kov_parts_tests DISCOVERY_TIMEOUT 30)
