# The content generators: the .kimg reader and ANSI compiler, mkscreen (screen
# images to C++ sources) and mkdat (the magazine data file and its offset
# table). They run on the build host; issue/CMakeLists.txt runs them.
add_library(kov_kimg STATIC
  ${CMAKE_CURRENT_LIST_DIR}/content_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kimg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ansi_compile.cpp)
target_include_directories(kov_kimg PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kov_kimg PUBLIC kov_dos)

add_library(kov_datfile STATIC ${CMAKE_CURRENT_LIST_DIR}/datfile.cpp)
target_link_libraries(kov_datfile PUBLIC kov_kimg)

add_executable(mkscreen ${CMAKE_CURRENT_LIST_DIR}/mkscreen.cpp)
target_link_libraries(mkscreen PRIVATE kov_kimg)

add_executable(mkdat ${CMAKE_CURRENT_LIST_DIR}/mkdat.cpp)
target_link_libraries(mkdat PRIVATE kov_datfile)
