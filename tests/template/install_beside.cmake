# Builds the template issue's package with its tree's CPack configuration
# and installs it with issue Seven's into a fresh root, as dpkg installs
# packages: it refuses a file that another package holds. The root has no
# libraries, so dependencies are not checked; there are no scripts to run.
#   cmake -DTEMPLATE_TREE=... -DSEVEN_DEB_DIR=... -DWORK=... -P install_beside.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND cpack --config ${TEMPLATE_TREE}/CPackConfig.cmake -B ${WORK}/package
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed on the template issue: ${result}")
endif()
file(GLOB packages ${SEVEN_DEB_DIR}/kov_*.deb ${WORK}/package/kov-starter_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "expected issue Seven's package and the template's, found: ${packages}")
endif()
set(root ${WORK}/root)
file(MAKE_DIRECTORY ${root}/var/lib/dpkg/updates ${root}/var/lib/dpkg/info)
file(WRITE ${root}/var/lib/dpkg/status "")
execute_process(
  COMMAND dpkg --root=${root} --force-not-root --force-depends --log=/dev/null --install ${packages}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR err MATCHES "trying to overwrite")
  message(FATAL_ERROR "dpkg could not install both packages: ${result}\n${out}\n${err}")
endif()
