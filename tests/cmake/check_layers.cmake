# cmake -P check of the layers: every #include of the tree's own code,
# "..." or <...>, with `../` or without, points into its own layer or one
# below it; one that climbs out of the tree counts as pointing up.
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
#   MODE=upward: checks a copy of SOURCE's code in WORK with includes
#   into the program, written each way, added to dos/, and fails unless
#   that check fails and names every one.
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
        # "path" is looked for beside the including file first, then, as
        # <path> is, from the tree's root (which is on the include path);
        # either way the path is resolved, `../` and all, and its first
        # folder is the layer it reaches.
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
          set(path ${CMAKE_MATCH_2})
          get_filename_component(here ${src} DIRECTORY)
          set(resolved ${path})
          if(CMAKE_MATCH_1 STREQUAL "\"" AND EXISTS ${root}/${here}/${path})
            set(resolved ${here}/${path})
          endif()
          cmake_path(NORMAL_PATH resolved)
          if(resolved MATCHES "^\\.\\./")
            list(APPEND found "${src}:${n}: ${line}")
          elseif(resolved MATCHES "^([A-Za-z0-9_]+)/")
            set(target ${CMAKE_MATCH_1})
            if(target IN_LIST folders AND NOT target IN_LIST allowed)
              list(APPEND found "${src}:${n}: ${line}")
            endif()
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
  # The same header reached four ways; each line must be named.
  set(forms
    "#include \"menu/menus.h\""
    "#include <menu/menus.h>"
    "#include \"../menu/menus.h\""
    "#  include \"./../dos/../menu/menus.h\"")
  list(JOIN forms "\n" lines)
  file(READ ${WORK}/dos/textscreen.cpp text)
  file(WRITE ${WORK}/dos/textscreen.cpp "${lines}\n${text}")
  upward_includes(${WORK} found)
  set(expected)
  set(n 0)
  foreach(form IN LISTS forms)
    math(EXPR n "${n} + 1")
    list(APPEND expected "dos/textscreen.cpp:${n}: ${form}")
  endforeach()
  if(NOT found STREQUAL expected)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "includes from dos/ into the program were not all found:\n  ${text}")
  endif()
else()
  message(FATAL_ERROR "MODE must be check or upward")
endif()
