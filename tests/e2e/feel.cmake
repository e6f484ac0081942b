# kov as it feels to use: held keys, the click at the art prompt, the
# wheel, the error line in a short terminal, centring in a bigger window,
# and the mouse before the keys.
add_executable(kov_feel_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/feel_e2e_test.cpp)
target_link_libraries(kov_feel_e2e_tests PRIVATE kov_e2e_harness GTest::gtest_main)
target_compile_definitions(kov_feel_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}")
add_dependencies(kov_feel_e2e_tests kov_issue)
gtest_discover_tests(kov_feel_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
