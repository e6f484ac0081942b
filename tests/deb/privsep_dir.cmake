# sshd run as root wants its privilege separation folder, which a machine
# whose sshd never started lacks. MODE=make creates it with a mark file
# inside; MODE=remove takes away a folder that holds the mark once no sshd
# runs, so that whichever build tree's door tests end last tidies up.
set(dir /run/sshd)
set(mark ${dir}/.made-by-kov-tests)
if(MODE STREQUAL "make")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(uid STREQUAL "0" AND NOT IS_DIRECTORY ${dir})
    file(MAKE_DIRECTORY ${dir})
    file(CHMOD ${dir} DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(WRITE ${mark} "")
  endif()
elseif(MODE STREQUAL "remove")
  execute_process(COMMAND sh -c
    "for p in /proc/[0-9]*; do [ \"$(readlink $p/exe)\" = /usr/sbin/sshd ] && exit 0; done; exit 1"
    RESULT_VARIABLE sshd_running)
  if(EXISTS ${mark} AND NOT sshd_running EQUAL 0)
    file(REMOVE ${mark})
    execute_process(COMMAND rmdir ${dir})
  endif()
else()
  message(FATAL_ERROR "privsep_dir.cmake: MODE is make or remove")
endif()
