#!/usr/bin/env bash
# The browser build, shared by ./run web, ./test and .ci/run: installs Debian's
# emscripten and Chromium (packages-web.txt), fetches the Debian source packages
# of the libraries the game links (SDL2, Bullet, SQLite, Dear ImGui, pugixml),
# builds them for WebAssembly into build/web-deps, then builds the game into
# build/web. Sourced after scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
web_deps="$root/build/web-deps"
web_prefix="$web_deps/prefix"
# Raised when a library's build below changes, so a cache made by an older one is rebuilt.
web_deps_stamp=1

# emcc's own scripts need acorn, which the installed node does not look for in Debian's folder.
pc_web_env() {
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
}

# deb-src lines for the mirrors the machine already uses, so `apt-get source` can fetch.
pc_web_deb_src() {
  local out=/etc/apt/sources.list.d/policecar-deb-src.sources
  [[ -f "$out" ]] && return 0
  grep -rqs '^\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/ && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "No deb-src lines: add them for your mirror (as root), then run again." >&2
    exit 2
  fi
  local f tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb([ \n]|$)/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb \(.*\)$/Types: deb-src\nURIs: \1\n/p' /etc/apt/sources.list | awk '
      /^URIs:/ { n = split(substr($0, 7), w, " "); print "URIs: " w[1]; print "Suites: " w[2];
                 c = ""; for (i = 3; i <= n; i++) c = c " " w[i]; print "Components:" c; next } { print }' >>"$tmp"
  fi
  install -m 644 "$tmp" "$out"
  rm -f "$tmp"
  apt-get update -qq
}

pc_web_install() {
  PC_PACKAGES="$root/packages-web.txt" pc_install_packages
  pc_web_deb_src
}

# pc_web_source NAME: the unpacked Debian source of NAME, fetched once into the cache.
pc_web_source() {
  local name=$1 dir="$web_deps/src"
  mkdir -p "$dir"
  local found
  found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -1)
  if [[ -z "$found" ]]; then
    (cd "$dir" && apt-get source -qq --download-only "$name" >/dev/null &&
      dpkg-source --no-check -x "$(ls -t "$name"_*.dsc | head -1)" >/dev/null)
    found=$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -1)
  fi
  [[ -n "$found" ]] || { echo "web: no source of $name" >&2; exit 1; }
  echo "$found"
}

pc_web_jobs() { echo "${PC_JOBS:-4}" | awk '{ print ($1 > 4 ? 4 : $1) }'; }

pc_web_cmake_dep() {
  local src=$1 build=$2
  shift 2
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$web_prefix" \
    -DCMAKE_C_FLAGS="-pthread" -DCMAKE_CXX_FLAGS="-pthread" "$@" >/dev/null
  cmake --build "$build" -j "$(pc_web_jobs)" >/dev/null
  cmake --install "$build" >/dev/null
}

pc_web_deps() {
  pc_web_env
  [[ -f "$web_prefix/.stamp" && $(cat "$web_prefix/.stamp") == "$web_deps_stamp" ]] && return 0
  echo "web: building SDL2, Bullet, SQLite, Dear ImGui and pugixml for WebAssembly (once)"
  rm -rf "$web_prefix" "$web_deps/build"
  mkdir -p "$web_prefix/include" "$web_prefix/lib" "$web_deps/build"
  local src b="$web_deps/build"

  src=$(pc_web_source libsdl2)
  pc_web_cmake_dep "$src" "$b/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON

  src=$(pc_web_source bullet)
  pc_web_cmake_dep "$src" "$b/bullet" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF

  src=$(pc_web_source pugixml)
  pc_web_cmake_dep "$src" "$b/pugixml" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF

  # SQLite's Debian source is the full tree: its amalgamation is made by its own makefile.
  src=$(pc_web_source sqlite3)
  if [[ ! -f "$b/sqlite/sqlite3.c" ]]; then
    mkdir -p "$b/sqlite"
    (cd "$b/sqlite" && "$src/configure" --quiet >/dev/null && make -s sqlite3.c >/dev/null)
  fi
  emcc -O2 -pthread -c "$b/sqlite/sqlite3.c" -o "$b/sqlite/sqlite3.o" -DSQLITE_THREADSAFE=1 \
    -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_ENABLE_COLUMN_METADATA
  emar rcs "$web_prefix/lib/libsqlite3.a" "$b/sqlite/sqlite3.o"
  cp "$b/sqlite/sqlite3.h" "$b/sqlite/sqlite3ext.h" "$web_prefix/include/"

  # Dear ImGui has no build of its own: its core and the SDL2 + OpenGL3 backends the window uses.
  src=$(pc_web_source imgui)
  mkdir -p "$b/imgui" "$web_prefix/include/imgui/backends"
  local f objs=()
  for f in imgui imgui_draw imgui_tables imgui_widgets backends/imgui_impl_sdl2 backends/imgui_impl_opengl3; do
    [[ -f "$src/$f.cpp" ]] || f=${f/sdl2/sdl}
    em++ -O2 -pthread -c "$src/$f.cpp" -o "$b/imgui/$(basename "$f").o" -I"$src" -I"$web_prefix/include/SDL2"
    objs+=("$b/imgui/$(basename "$f").o")
  done
  emar rcs "$web_prefix/lib/libimgui.a" "${objs[@]}"
  cp "$src"/*.h "$web_prefix/include/imgui/"
  cp "$src"/backends/imgui_impl_sdl*.h "$src"/backends/imgui_impl_opengl3*.h "$web_prefix/include/imgui/backends/"

  # cpp-httplib's upstream single header (Debian installs it split, with a shared library).
  src=$(pc_web_source cpp-httplib)
  cp "$src/httplib.h" "$web_prefix/include/"

  # Header-only libraries come from the native -dev packages of packages.txt: the same versions.
  local h
  for h in nlohmann spdlog fmt CLI glm stb tweeny; do
    [[ -e /usr/include/$h ]] && cp -r "/usr/include/$h" "$web_prefix/include/"
  done
  # stb's PNG writer, which the window's screenshots use.
  mkdir -p "$b/stb"
  printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' >"$b/stb/stb.c"
  emcc -O2 -pthread -c "$b/stb/stb.c" -o "$b/stb/stb.o" -I"$web_prefix/include/stb"
  emar rcs "$web_prefix/lib/libstb.a" "$b/stb/stb.o"
  echo "$web_deps_stamp" >"$web_prefix/.stamp"
}

# pc_web_build [TARGET...]
pc_web_build() {
  pc_web_deps
  local dir="$root/build/web"
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake --preset web -S "$root" >/dev/null
  fi
  cmake --build "$dir" -j "$(pc_web_jobs)" ${1:+--target "$@"}
}

# The browser tests (tests/web): playwright-core from the project's lock file into
# tests/web/node_modules, then node's test runner over the pages in Debian's Chromium.
pc_web_test() {
  local dir="$root/tests/web"
  if [[ ! -d "$dir/node_modules/playwright-core" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
  (cd "$dir" && node --test)
}
