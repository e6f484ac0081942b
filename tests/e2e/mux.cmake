# kov inside tmux and GNU screen, each started on a private socket, against
# the same program run directly.
find_program(KOV_TMUX tmux REQUIRED)
find_program(KOV_SCREEN screen REQUIRED)
add_executable(kov_mux_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/mux_e2e_test.cpp)
target_link_libraries(kov_mux_e2e_tests PRIVATE kov_e2e_harness GTest::gtest_main)
target_compile_definitions(kov_mux_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}")
add_dependencies(kov_mux_e2e_tests kov_issue)
gtest_discover_tests(kov_mux_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 180)
