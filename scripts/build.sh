#!/bin/sh
# Builds the suite. Usage: scripts/build.sh [build-folder] [sanitizer: none|address|thread] [targets...]
set -eu
cd "$(dirname "$0")/.."
folder="${1:-build}"
sanitize="${2:-none}"
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S . -B "$folder" -G Ninja -DORVEK_SANITIZE="$sanitize" $launcher >/dev/null
cmake --build "$folder" -- "$@"
