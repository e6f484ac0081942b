# The terminal backend end to end: a small program on the console API, the
# mouse library and the terminal backend, and the tests that run it on the
# harness.
add_executable(kov_platform_demo ${CMAKE_CURRENT_LIST_DIR}/platform_demo.cpp)
target_link_libraries(kov_platform_demo PRIVATE kov_term kov_program)

add_executable(kov_term_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/term_e2e_test.cpp)
target_link_libraries(kov_term_e2e_tests PRIVATE kov_e2e_harness GTest::gtest_main)
target_compile_definitions(kov_term_e2e_tests
  PRIVATE KOV_PLATFORM_DEMO="$<TARGET_FILE:kov_platform_demo>")
add_dependencies(kov_term_e2e_tests kov_platform_demo)
gtest_discover_tests(kov_term_e2e_tests DISCOVERY_TIMEOUT 30)
