#!/bin/sh
# Builds the suite. Usage: scripts/build.sh [build-folder] [sanitizer: none|address|thread] [targets...]
# ORVEK_WERROR=ON in the environment makes warnings errors (as CI does).
set -eu
cd "$(dirname "$0")/.."
folder="${1:-build}"
sanitize="${2:-none}"
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S . -B "$folder" -G Ninja -DORVEK_SANITIZE="$sanitize" -DORVEK_WERROR="${ORVEK_WERROR:-OFF}" $launcher >/dev/null
cmake --build "$folder" -- "$@"
