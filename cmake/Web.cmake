# The browser build's libraries, under the names the native build finds them
# by: those of build/web-deps/prefix (scripts/web.sh), header-only ones copied
# from the native -dev packages, and the browser's own for the rest.
set(PC_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-deps/prefix")
if(NOT EXISTS "${PC_WEB_PREFIX}/.stamp")
  message(FATAL_ERROR "the browser build's libraries are missing: run scripts/web.sh's pc_web_deps (./run web does)")
endif()
set(PC_WEB_INCLUDE "${PC_WEB_PREFIX}/include")
set(PC_WEB_LIB "${PC_WEB_PREFIX}/lib")

# clang's name for GCC's -Wshadow=local.
get_directory_property(pc_options COMPILE_OPTIONS)
list(TRANSFORM pc_options REPLACE "^-Wshadow=local$" "-Wshadow-uncaptured-local")
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${pc_options}")

# Threads need a cross-origin-isolated page (the server sends COOP and COEP); exceptions are caught.
set(PC_WEB_FLAGS -pthread -fexceptions)
add_compile_options(${PC_WEB_FLAGS})
add_link_options(${PC_WEB_FLAGS})
# libc++ 13's gaps, filled by the project's own small headers (coroutines from std::experimental).
add_compile_options(-Wno-deprecated-experimental-coroutine)
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/src/platform/web/compat")
# wasm-ld finds a symbol in any archive of the link, in any order.
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN "" "")

function(pc_web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;DEFINES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(includes "")
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${PC_WEB_INCLUDE}/${dir}")
  endforeach()
  set(libs "")
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libs "${PC_WEB_LIB}/lib${lib}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}" INTERFACE_LINK_LIBRARIES "${libs};${ARG_OPTIONS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

pc_web_library(SQLite::SQLite3 INCLUDES . LIBS sqlite3)
pc_web_library(nlohmann_json::nlohmann_json INCLUDES .)
# spdlog and fmt header-only: no compiled library of either is built for the browser.
pc_web_library(spdlog::spdlog INCLUDES . DEFINES SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
pc_web_library(CLI11::CLI11 INCLUDES .)
pc_web_library(pugixml::pugixml INCLUDES . LIBS pugixml)
pc_web_library(Threads::Threads)
pc_web_library(PkgConfig::HTTPLIB INCLUDES .)
# HTTP goes through the browser's fetch (HttpClientFetch.cpp) in place of libcurl.
pc_web_library(CURL::libcurl OPTIONS -sFETCH=1)
pc_web_library(PkgConfig::BULLET INCLUDES bullet LIBS BulletDynamics BulletCollision LinearMath)
pc_web_library(PkgConfig::PC_SDL2 INCLUDES SDL2 LIBS SDL2)
pc_web_library(PkgConfig::PC_IMGUI INCLUDES imgui stb LIBS imgui stb)
pc_web_library(OpenGL::GL OPTIONS -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# The page: policecar.js, its .wasm, its worker and the content it reads at start
# (the downloads, replays and the house video, come from the page's own origin).
function(pc_web_page target)
  set(page ${CMAKE_SOURCE_DIR}/src/platform/web/page)
  set(preload "")
  foreach(dir ads cars devices levels remote scenes)
    list(APPEND preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/${dir}@/content/${dir}")
  endforeach()
  # The screens' font, at the path the window looks for it (fonts-dejavu-core).
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  list(APPEND preload "SHELL:--preload-file ${font}@${font}")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE ${preload}
    "SHELL:--pre-js ${page}/pre.js" -lidbfs.js -sFORCE_FILESYSTEM=1
    -sPTHREAD_POOL_SIZE=8 -sINITIAL_MEMORY=268435456 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648
    # SDL2 built outside emscripten's ports calls two JS helpers only the ports pull in.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${page}/sdl_helpers.json
    -sTOTAL_STACK=8388608 -sEXIT_RUNTIME=0 -sENVIRONMENT=web,worker -sEXPORTED_RUNTIME_METHODS=FS,ccall
    -sINVOKE_RUN=1)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page}/pre.js)
  foreach(file index.html page.css)
    configure_file(${page}/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
  endforeach()
endfunction()
