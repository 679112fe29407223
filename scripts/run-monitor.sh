#!/bin/sh
# Builds the suite and starts the monitor on virtual CAN net 42 with the
# driver host running.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh build none
if [ ! -x build/bin/Lumora ]; then
    echo "The suite is built in build/; the monitor (Lumora) is not part of it yet, so nothing is started."
    exit 0
fi
exec build/bin/Lumora --interface 42 --start "$@"
