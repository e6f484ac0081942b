# kov inside tmux and GNU screen, each started on a private socket, against
# the same program run directly.
find_program(KOV_TMUX tmux REQUIRED)
find_program(KOV_SCREEN screen REQUIRED)
add_executable(kov_mux_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/mux_e2e_test.cpp)
target_link_libraries(kov_mux_e2e_tests PRIVATE kov_e2e_harness GTest::gtest_main)
target_compile_definitions(kov_mux_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}")
add_dependencies(kov_mux_e2e_tests kov_issue)
gtest_discover_tests(kov_mux_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 180)

# kov in a real xterm on a virtual X display.
find_program(KOV_XTERM xterm REQUIRED)
find_program(KOV_XVFB_RUN xvfb-run REQUIRED)
add_executable(kov_xterm_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/xterm_e2e_test.cpp)
target_link_libraries(kov_xterm_e2e_tests PRIVATE kov_e2e_harness GTest::gtest_main)
target_compile_definitions(kov_xterm_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}")
add_dependencies(kov_xterm_e2e_tests kov_issue)
gtest_discover_tests(kov_xterm_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 180)
