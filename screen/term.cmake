# The terminal backend: renderer, input decoder, viewport, and the backend
# that drives a real terminal with them.
add_library(kov_term STATIC
  ${CMAKE_CURRENT_LIST_DIR}/renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termcaps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp)
target_link_libraries(kov_term PUBLIC kov_core)
