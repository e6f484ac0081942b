# cmake -P check of the layers: every #include "folder/file" of the tree's
# own code points into its own layer or one below it.
#   dos/                                  the emulated PC: itself only
#   term/                                 the terminal platform: dos/
#   screen/                               the program's screens: dos/
#   driver/ menu/ reader/ art/ mouse/     the program: dos/ and screen/
# Beside them, the picture viewer builds on the terminal platform, the web
# edition on all of them, and the content tools on the emulated PC's CP437
# table and the data file's layout; the author's preview on the program,
# the terminal platform and the content tools. The kov executable's main, where the
# program and the terminal backend meet, and the scripted test backend,
# which presents frames and takes standard output as the terminal backend
# does, may reach term/ as well.
# Tests and benchmarks include what they test.
#   MODE=check: checks SOURCE; fails naming every include that points up.
#   MODE=upward: checks a copy of SOURCE's code in WORK with one include
#   into the program added to dos/, and fails unless that check fails and
#   names the file.
cmake_minimum_required(VERSION 3.25)

set(program driver menu reader art mouse)
set(allowed_dos dos)
set(allowed_term dos term)
set(allowed_screen dos screen)
foreach(dir ${program})
  set(allowed_${dir} dos screen ${program})
endforeach()
set(allowed_picview dos term picview)
set(allowed_web dos term screen ${program} picview web)
set(allowed_tools dos reader tools)
set(allowed_preview dos term screen ${program} tools preview)
set(folders dos term screen ${program} picview web tools preview)
set(exceptions
  # file                   may include also
  driver/main.cpp          term
  dos/test_backend.h       term
  dos/test_backend.cpp     term)

# The includes of `root` that point up, one "file:line: include" each.
function(upward_includes root out)
  set(found)
  foreach(dir ${folders})
    file(GLOB_RECURSE sources RELATIVE ${root} ${root}/${dir}/*.h ${root}/${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/node_modules/")
    foreach(src ${sources})
      set(allowed ${allowed_${dir}})
      set(rest ${exceptions})
      while(rest)
        list(POP_FRONT rest file extra)
        if(file STREQUAL src)
          list(APPEND allowed ${extra})
        endif()
      endwhile()
      file(STRINGS ${root}/${src} lines)
      set(n 0)
      foreach(line IN LISTS lines)
        math(EXPR n "${n} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/")
          set(target ${CMAKE_MATCH_1})
          if(target IN_LIST folders AND NOT target IN_LIST allowed)
            list(APPEND found "${src}:${n}: ${line}")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "check")
  upward_includes(${SOURCE} found)
  if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "includes that point up a layer:\n  ${text}")
  endif()
elseif(MODE STREQUAL "upward")
  file(REMOVE_RECURSE ${WORK})
  foreach(dir ${folders})
    file(COPY ${SOURCE}/${dir} DESTINATION ${WORK} PATTERN node_modules EXCLUDE)
  endforeach()
  file(READ ${WORK}/dos/textscreen.cpp text)
  file(WRITE ${WORK}/dos/textscreen.cpp "#include \"menu/menus.h\"\n${text}")
  upward_includes(${WORK} found)
  if(NOT found MATCHES "^dos/textscreen.cpp:1: #include \"menu/menus.h\"$")
    message(FATAL_ERROR "an include from dos/ into the program was not found: '${found}'")
  endif()
else()
  message(FATAL_ERROR "MODE must be check or upward")
endif()
