# cmake -DFROM=DATA_DIR -DTO=WEB_DIR -DPYTHON=python3 -DCOMPRESS=compress.py
#   -DSTAMP=FILE -P pictures.cmake:
# the issue's data files other than KOV1.DAT (its pictures) beside the page,
# each with its compressed copies, so that the page fetches a picture when
# it is first shown rather than before the opening. KOV1.DAT is packed
# with the program.
file(GLOB files RELATIVE ${FROM} ${FROM}/*)
list(REMOVE_ITEM files KOV1.DAT)
set(copied)
foreach(f ${files})
  if(NOT IS_DIRECTORY ${FROM}/${f})
    file(COPY_FILE ${FROM}/${f} ${TO}/${f} ONLY_IF_DIFFERENT)
    list(APPEND copied ${TO}/${f})
  endif()
endforeach()
if(copied)
  execute_process(COMMAND ${PYTHON} ${COMPRESS} ${copied} COMMAND_ERROR_IS_FATAL ANY)
endif()
list(JOIN files "\n" names)
file(WRITE ${STAMP} "${names}\n")
