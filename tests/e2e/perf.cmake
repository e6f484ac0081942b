# kov's costs end to end: bytes per change and per scroll beside less, a
# paced art page's CPU beside pv, idle CPU and wakeups, the stated timings,
# key latency, time to the first frame and peak memory. The timed tests
# (PerfE2e) run alone, so that their timings are not those of the other
# suites; the costs that load does not change (CostE2e and the scrolls,
# label cost) run beside the rest, in the optimised tree only.
add_executable(kov_perf_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/perf_e2e_test.cpp)
target_link_libraries(kov_perf_e2e_tests PRIVATE kov_e2e_harness kov_content GTest::gtest_main)
target_compile_definitions(kov_perf_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}"
  KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KOV_SANITIZED=$<BOOL:${KOV_SANITIZE}>)
add_dependencies(kov_perf_e2e_tests kov kov_datafile)
gtest_discover_tests(kov_perf_e2e_tests DISCOVERY_TIMEOUT 30 TEST_FILTER "PerfE2e.*"
  PROPERTIES TIMEOUT 300 LABELS perf RUN_SERIAL TRUE)
gtest_discover_tests(kov_perf_e2e_tests DISCOVERY_TIMEOUT 30 TEST_FILTER "-PerfE2e.*"
  PROPERTIES TIMEOUT 300 LABELS cost)
