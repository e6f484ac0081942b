# kov under damage and strain: broken issue folders, terminal faults and
# signals, input floods, and a long random walk through every screen.
foreach(suite faults soak)
  set(exe kov_${suite}_e2e_tests)
  add_executable(${exe} ${CMAKE_CURRENT_LIST_DIR}/${suite}_e2e_test.cpp)
  target_link_libraries(${exe} PRIVATE kov_e2e_harness GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE KOV_ISSUE_DIR="${KOV_ISSUE_DIR}"
    KOV_SANITIZED=$<BOOL:${KOV_SANITIZE}>)
  # The whole issue folder: the reader, the picture viewer, the data and the pictures.
  add_dependencies(${exe} kov_issue)
endforeach()
gtest_discover_tests(kov_faults_e2e_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
gtest_discover_tests(kov_soak_e2e_tests DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 300 LABELS soak)
