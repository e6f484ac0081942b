# kov itself end to end: the real binary in a copy of the issue folder on
# a pseudo-terminal, checked through the emulator.
add_executable(kov_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/kov_e2e_test.cpp)
target_link_libraries(kov_e2e_tests PRIVATE kov_e2e_harness kov_kimg kov_dos GTest::gtest_main)
target_compile_definitions(kov_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}" KOV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(kov_e2e_tests kov)
gtest_discover_tests(kov_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
