#!/bin/sh
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; then builds the tests labelled "tsan" under
# ThreadSanitizer and runs those again.
set -eu
cd "$(dirname "$0")/.."
jobs="$(nproc)"

scripts/build.sh build-test address
(cd build-test && ctest -j "$jobs" --output-on-failure)

scripts/build.sh build-tsan thread tsan_tests
(cd build-tsan && ctest -j "$jobs" --output-on-failure -L tsan --no-tests=ignore)
