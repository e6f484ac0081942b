# mkpics paints issue Seven's two pictures, the dusk (320x200) and the
# aurora (640x480), at build time; its manifest names them painted/dusk.gif
# and painted/aurora.gif, and mkissue takes them from here like any other
# picture. They are never kept in the repository.
add_executable(mkpics ${CMAKE_CURRENT_LIST_DIR}/mkpics.cpp)
target_link_libraries(mkpics PRIVATE GIF::GIF)
# The painting is heavy on floating point: keep it quick in Debug builds too.
target_compile_options(mkpics PRIVATE -O2)
