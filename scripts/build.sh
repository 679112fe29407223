#!/bin/sh
# Builds the suite. Usage: scripts/build.sh [build-folder] [sanitizer: none|address|thread] [targets...]
set -eu
cd "$(dirname "$0")/.."
folder="${1:-build}"
sanitize="${2:-none}"
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
cmake -S . -B "$folder" -G Ninja -DORVEK_SANITIZE="$sanitize" >/dev/null
cmake --build "$folder" -- "$@"
