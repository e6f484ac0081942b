# sshd run as root wants its privilege separation folder, which a machine
# whose sshd never started lacks. MODE=make creates it and notes that it
# did in MARK; MODE=remove takes away only what MODE=make created.
set(dir /run/sshd)
if(MODE STREQUAL "make")
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(uid STREQUAL "0" AND NOT IS_DIRECTORY ${dir})
    file(MAKE_DIRECTORY ${dir})
    file(CHMOD ${dir} DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(WRITE ${MARK} "made ${dir}\n")
  endif()
elseif(MODE STREQUAL "remove")
  if(EXISTS ${MARK})
    file(REMOVE ${dir})  # an empty folder; sshd leaves nothing in it
    execute_process(COMMAND rmdir ${dir})
    file(REMOVE ${MARK})
  endif()
else()
  message(FATAL_ERROR "privsep_dir.cmake: MODE is make or remove")
endif()
