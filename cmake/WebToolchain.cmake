# The browser build (the "web" preset): Debian's emscripten, with the libraries
# scripts/web.sh built for WebAssembly into build/web-deps/prefix.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
get_filename_component(PC_WEB_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/web-deps/prefix" ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH "${PC_WEB_PREFIX}")
