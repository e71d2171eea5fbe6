#!/usr/bin/env bash
# Shared by ./run and ./test: install the Debian packages of packages.txt that
# are missing, then configure and build a preset incrementally.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The list read is packages.txt, or PC_PACKAGES when set (the browser build's list).
pc_install_packages() {
  local list=${PC_PACKAGES:-$root/packages.txt}
  local missing=()
  local pkg
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done <"$list"
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 2
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# pc_build PRESET [TARGET...]
pc_build() {
  local preset=$1
  shift
  local dir="$root/build/$preset"
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake --preset "$preset" -S "$root" >/dev/null
  fi
  # PC_JOBS caps the parallel compile jobs (several builds sharing a machine).
  local jobs=()
  [[ -n "${PC_JOBS:-}" ]] && jobs=(-j "$PC_JOBS")
  if (($# > 0)); then
    cmake --build "$dir" "${jobs[@]}" --target "$@"
  else
    cmake --build "$dir" "${jobs[@]}"
  fi
}
