#!/bin/sh
# Builds the suite and starts the monitor on virtual CAN net 42 at
# 500 kbit/s. Net and bit rate come from a profile; opening the net starts
# the driver host when none runs.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh build none
profile="$(pwd)/build/net42.qrmini"
printf '[device]\r\nnet=42\r\nbaud=4\r\n' > "$profile"
exec build/bin/Lumora --start "$profile" "$@"
