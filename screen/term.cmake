# What every program on the terminal shares, the reader and the picture
# viewer: raw mode, the signal handlers and the restore they run, and the
# input decoder.
add_library(kov_tty STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_decoder.cpp)
target_link_libraries(kov_tty PUBLIC kov_cp437)

# The reader's terminal backend: renderer, viewport, and the backend that
# drives a real terminal with them.
add_library(kov_term STATIC
  ${CMAKE_CURRENT_LIST_DIR}/renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termcaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loop_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp)
target_link_libraries(kov_term PUBLIC kov_tty kov_core)
