#!/bin/sh
# Runs the checks of .clang-tidy over every source of the tree, with the
# compile commands of the test build (built first when missing); every
# finding is an error.
set -eu
cd "$(dirname "$0")/.."
[ -f build-test/compile_commands.json ] || scripts/build.sh build-test address
jobs="${TIDY_JOBS:-$(nproc)}"
run-clang-tidy -j "$jobs" -quiet -p build-test \
    "$(pwd)/(monitor|platform|wdf|winnt|network|plotter|replay|viewer|faultor|scriptrunner|dnet|vylaneth|labview|tests|bench)/"
