# kov and its picture viewer against faults that outlive the moment: limits,
# endless data files, orphans, terminal modes, signals, odd terminals and
# locales. The locale case links the CP437 tables to know each glyph's
# ASCII stand-in.
add_executable(kov_hardening_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/hardening_e2e_test.cpp)
target_link_libraries(kov_hardening_e2e_tests PRIVATE kov_e2e_harness kov_dos GTest::gtest_main)
target_compile_definitions(kov_hardening_e2e_tests PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}"
  KOV_SANITIZED=$<BOOL:${KOV_SANITIZE}>)
add_dependencies(kov_hardening_e2e_tests kov kov_picview kov_datafile kov_pics)
gtest_discover_tests(kov_hardening_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
