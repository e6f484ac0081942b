# cmake -DIN=index.html -DOUT=FILE -DTITLE="NAME Magazine, issue N" -P page_title.cmake:
# the web page with the issue it shows in its title, heading and frame label
# (or the web app manifest with it as its name), where
# the page names issue Seven.
file(READ ${IN} page)
set(seven "VANTORLIX Magazine, issue Seven")
string(FIND "${page}" "${seven}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${IN} no longer names \"${seven}\"; tools/page_title.cmake must learn where the title stands")
endif()
string(REPLACE "${seven}" "${TITLE}" page "${page}")
file(WRITE ${OUT}.new "${page}")
file(RENAME ${OUT}.new ${OUT})
