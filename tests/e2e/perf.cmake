# kov's costs end to end: bytes per change beside less, idle CPU, key
# latency, time to the first frame and peak memory. Run alone, so that
# their timings are not those of the other suites.
add_executable(kov_perf_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/perf_e2e_test.cpp)
target_link_libraries(kov_perf_e2e_tests PRIVATE kov_e2e_harness GTest::gtest_main)
target_compile_definitions(kov_perf_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}"
  KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KOV_SANITIZED=$<BOOL:${KOV_SANITIZE}>)
add_dependencies(kov_perf_e2e_tests kov kov_datafile)
gtest_discover_tests(kov_perf_e2e_tests DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 120 LABELS perf RUN_SERIAL TRUE)
