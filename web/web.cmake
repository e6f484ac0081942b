# The web edition: build/web/, a folder of static files that any web server
# can serve. The program is the same sources as the terminal build, compiled
# by Emscripten with only the web backend different; the page adds xterm.js
# (from web/node_modules, put there by the set-up's `npm ci`) and the VGA
# fonts, converted at build time from Debian's font packages.
#
# Included by the top-level CMakeLists; the rules are made once every folder
# has been read (a deferred call), since they take the program's sources
# from the targets the folders define.
set(web_src_dir ${CMAKE_CURRENT_LIST_DIR})
set(web_obj_dir ${CMAKE_BINARY_DIR}/web-obj)
file(MAKE_DIRECTORY ${KOV_WEB_DIR} ${web_obj_dir})

find_program(KOV_EMXX em++ REQUIRED)
find_program(KOV_NODE node REQUIRED)
# Debian's python3, which has fontTools and brotli, ahead of any other.
find_program(KOV_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(KOV_PYTHON3 python3 REQUIRED)
execute_process(COMMAND ${KOV_PYTHON3} -c "import fontTools, brotli"
  RESULT_VARIABLE fonttools_missing OUTPUT_QUIET ERROR_QUIET)
if(fonttools_missing)
  message(FATAL_ERROR "web: ${KOV_PYTHON3} lacks fontTools or brotli (the set-up installs them)")
endif()

# What the page serves from elsewhere: the fonts and their licence from
# Debian's packages, and xterm.js, which the set-up's `npm ci` puts into
# web/node_modules (a build without it fails on the first file it copies).
set(xterm_dir ${web_src_dir}/node_modules/@xterm/xterm)
set(font_dir /usr/share/fonts/pc)
set(font_licence /usr/share/doc/fonts-pc/copyright)
foreach(f ${font_dir}/Px_IBM_VGA8.ttf ${font_dir}/Px_IBM_BIOS.ttf ${font_licence})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "web: ${f} is missing (the set-up installs fonts-pc and fonts-pc-extra)")
  endif()
endforeach()

# The page's icon is drawn from the issue's logo by a native tool, which
# writes it with libpng.
pkg_check_modules(KOV_WEB_PNG REQUIRED IMPORTED_TARGET libpng)

# The program's sources: everything in kov_program, the emulated PC and
# the generated content it links, the wait loop, renderer and input decoder
# of the terminal platform, the picture viewer's option parser and picture
# placement, and the web's own files.
function(kov_web_sources_of target out)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(srcs ${target} SOURCES)
  set(result)
  foreach(s ${srcs})
    if(NOT IS_ABSOLUTE ${s})
      set(s ${dir}/${s})
    endif()
    if(s MATCHES "\\.cpp$")
      list(APPEND result ${s})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Emscripten's optimizer finds Debian's acorn through NODE_PATH.
set(emxx ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${KOV_EMXX})
set(web_cxxflags -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror
  -I${CMAKE_SOURCE_DIR} -I${KOV_GEN_DIR})

# One object for each source, with its header dependencies from em++.
function(kov_web_objects out)
  set(sources)
  foreach(t kov_program kov_dos kov_content)
    kov_web_sources_of(${t} srcs)
    list(APPEND sources ${srcs})
  endforeach()
  list(APPEND sources ${ARGN})

  set(objects)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel MATCHES "^\\.\\.")
      file(RELATIVE_PATH rel ${CMAKE_BINARY_DIR} ${src})
    endif()
    string(REPLACE "/" "_" name ${rel})
    set(obj ${web_obj_dir}/${name}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${emxx} ${web_cxxflags} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "em++ ${rel}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# The web program and the page, once every folder is read.
function(kov_web_rules)
  kov_web_objects(web_objects
    ${CMAKE_SOURCE_DIR}/term/loop_backend.cpp
    ${CMAKE_SOURCE_DIR}/term/renderer.cpp
    ${CMAKE_SOURCE_DIR}/term/input_decoder.cpp
    ${CMAKE_SOURCE_DIR}/picview/options.cpp
    ${CMAKE_SOURCE_DIR}/picview/scale.cpp
    ${web_src_dir}/gif.cpp
    ${web_src_dir}/launch.cpp
    ${web_src_dir}/stdout.cpp
    ${web_src_dir}/web_backend.cpp
    ${web_src_dir}/main.cpp)

  # Every wait of the program yields to the browser through Asyncify; the
  # magazine's data file is packed beside the program and loaded with it,
  # the pictures lie beside the page, fetched when first shown.
  # The heap starts at 2 MB, the stack's 512 KB included: the whole issue,
  # its pictures too, reads in some 1.3 MB. It grows when a picture needs
  # more (a GIF may declare 4096x4096, as the picture viewer accepts: some
  # 50 MB), up to 256 MB; where the browser gives no more, the program
  # stops and the page says so.
  set(web_linkflags -O2 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createKov -sENVIRONMENT=web
    -sINITIAL_MEMORY=2097152 -sTOTAL_STACK=524288 -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=268435456
    -sEXIT_RUNTIME=0 --preload-file ${KOV_DATA_DIR}/KOV1.DAT@/KOV1.DAT)
  # They come with mkissue's stamp; no rule names the files themselves.
  set(data_deps ${KOV_ISSUE_STAMP})
  set(program ${KOV_WEB_DIR}/kov.js ${KOV_WEB_DIR}/kov.wasm ${KOV_WEB_DIR}/kov.data)
  add_custom_command(OUTPUT ${program}
    COMMAND ${emxx} ${web_objects} ${web_linkflags} -o ${KOV_WEB_DIR}/kov.js
    DEPENDS ${web_objects} ${data_deps}
    COMMENT "em++: the web program, build/web/kov.js"
    VERBATIM)

  # The VGA fonts, stretched for the 4:3 screen, as WOFF2.
  set(fonts)
  foreach(pair "Px_IBM_VGA8;kov-vga8x16" "Px_IBM_BIOS;kov-bios8x8")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${KOV_WEB_DIR}/${to}.woff2
      COMMAND ${KOV_PYTHON3} ${web_src_dir}/fonts.py ${font_dir}/${from}.ttf
        ${KOV_WEB_DIR}/${to}.woff2
      DEPENDS ${font_dir}/${from}.ttf ${web_src_dir}/fonts.py
      COMMENT "fonts.py: ${from} -> ${to}.woff2"
      VERBATIM)
    list(APPEND fonts ${KOV_WEB_DIR}/${to}.woff2)
  endforeach()

  # The page's own files and the copies it serves as they are.
  # The page names the issue in its title.
  add_custom_command(OUTPUT ${KOV_WEB_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -DIN=${web_src_dir}/page/index.html -DOUT=${KOV_WEB_DIR}/index.html
      "-DTITLE=${KOV_ISSUE_TITLE}" -P ${CMAKE_SOURCE_DIR}/tools/page_title.cmake
    DEPENDS ${web_src_dir}/page/index.html ${CMAKE_SOURCE_DIR}/tools/page_title.cmake
    VERBATIM)
  set(copies
    # from                          to
    ${web_src_dir}/page/page.js     page.js
    ${web_src_dir}/page/input.js    input.js
    ${web_src_dir}/page/keys.js     keys.js
    ${web_src_dir}/page/layout.js   layout.js
    ${web_src_dir}/page/loading.js  loading.js
    ${web_src_dir}/page/run.js      run.js
    ${web_src_dir}/page/speech.js   speech.js
    ${web_src_dir}/page/touch.js    touch.js
    ${web_src_dir}/page/page.css    page.css
    ${xterm_dir}/lib/xterm.mjs      xterm.mjs
    ${xterm_dir}/css/xterm.css      xterm.css
    ${xterm_dir}/LICENSE            LICENSE-xterm.txt
    ${font_licence}                 LICENSE-fonts.txt)
  set(copied)
  while(copies)
    list(POP_FRONT copies from to)
    add_custom_command(OUTPUT ${KOV_WEB_DIR}/${to}
      COMMAND ${CMAKE_COMMAND} -E copy ${from} ${KOV_WEB_DIR}/${to}
      DEPENDS ${from}
      VERBATIM)
    list(APPEND copied ${KOV_WEB_DIR}/${to})
  endwhile()

  # The web app manifest, which names the issue, for installing the page.
  add_custom_command(OUTPUT ${KOV_WEB_DIR}/manifest.webmanifest
    COMMAND ${CMAKE_COMMAND} -DIN=${web_src_dir}/page/manifest.webmanifest
      -DOUT=${KOV_WEB_DIR}/manifest.webmanifest "-DTITLE=${KOV_ISSUE_TITLE}"
      -P ${CMAKE_SOURCE_DIR}/tools/page_title.cmake
    DEPENDS ${web_src_dir}/page/manifest.webmanifest ${CMAKE_SOURCE_DIR}/tools/page_title.cmake
    VERBATIM)

  # The pictures, whatever mkissue names them, and their copies.
  set(pictures_stamp ${web_obj_dir}/pictures.txt)
  add_custom_command(OUTPUT ${pictures_stamp}
    COMMAND ${CMAKE_COMMAND} -DFROM=${KOV_DATA_DIR} -DTO=${KOV_WEB_DIR} -DPYTHON=${KOV_PYTHON3}
      -DCOMPRESS=${web_src_dir}/compress.py -DSTAMP=${pictures_stamp} -P ${web_src_dir}/pictures.cmake
    DEPENDS ${data_deps} ${web_src_dir}/pictures.cmake ${web_src_dir}/compress.py
    COMMENT "pictures.cmake: the issue's pictures beside the page"
    VERBATIM)

  # The icons, of the sizes the manifest names.
  add_executable(kov_mkicon ${web_src_dir}/mkicon.cpp)
  target_include_directories(kov_mkicon PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(kov_mkicon PRIVATE kov_content PkgConfig::KOV_WEB_PNG)
  set(icons)
  foreach(size 192 512)
    add_custom_command(OUTPUT ${KOV_WEB_DIR}/icon-${size}.png
      COMMAND kov_mkicon ${KOV_WEB_DIR}/icon-${size}.png ${size}
      DEPENDS kov_mkicon
      VERBATIM)
    list(APPEND icons ${KOV_WEB_DIR}/icon-${size}.png)
  endforeach()

  # The service worker keeps every file of the build, by its content.
  set(kept ${program} ${fonts} ${copied} ${icons} ${KOV_WEB_DIR}/index.html
    ${KOV_WEB_DIR}/manifest.webmanifest)
  add_custom_command(OUTPUT ${KOV_WEB_DIR}/sw.js
    COMMAND ${KOV_PYTHON3} ${web_src_dir}/offline.py ${web_src_dir}/page/sw.js ${KOV_WEB_DIR}/sw.js
      ${KOV_WEB_DIR} ${pictures_stamp} ${kept}
    DEPENDS ${web_src_dir}/offline.py ${web_src_dir}/page/sw.js ${pictures_stamp} ${kept}
    COMMENT "offline.py: the service worker, build/web/sw.js"
    VERBATIM)

  # Every file also as .br and .gz beside it, for hosts that send them.
  set(served ${kept} ${KOV_WEB_DIR}/sw.js)
  set(compressed)
  foreach(file ${served})
    add_custom_command(OUTPUT ${file}.br ${file}.gz
      COMMAND ${KOV_PYTHON3} ${web_src_dir}/compress.py ${file}
      DEPENDS ${file} ${web_src_dir}/compress.py
      VERBATIM)
    list(APPEND compressed ${file}.br ${file}.gz)
  endforeach()

  add_custom_target(web ALL DEPENDS ${served} ${compressed} ${pictures_stamp})
  add_dependencies(web kov_content kov_datafile kov_pics)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kov_web_rules)
