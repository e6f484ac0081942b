# Builds the package afresh into DEB_DIR with the build tree's CPack
# configuration: cmake -DBUILD_DIR=... -DDEB_DIR=... -P make_package.cmake
file(REMOVE_RECURSE ${DEB_DIR})
execute_process(
  COMMAND cpack --config ${BUILD_DIR}/CPackConfig.cmake -B ${DEB_DIR}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(REMOVE_RECURSE ${DEB_DIR}/_CPack_Packages)
