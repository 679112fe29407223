#!/bin/sh
# Builds the suite and starts the plotter on virtual CAN net 42 at
# 500 kbit/s, acquiring at once: one curve of the first data byte of
# identifier 0x123. Opening the net starts the driver host when none runs.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh build none
project="$(pwd)/build/net42.gfnprj"
cat > "$project" <<'PROJECT'
<Grafon filever="552960">
 <Graph0 color="#ff0000" name="Byte1" net="0" baud="2" id="0x123" Id29Bit="0" pos="1" datatype="1" mask="" intmot="0" axis="0" scale="0.7843137254901961" offset="-100" unit="" raw_value_min="0" raw_value_max="255" value_min="-100" value_max="100" netstr="42: VIRTUAL" enable="1" style="0" baud-name="500.0"/>
</Grafon>
PROJECT
exec build/bin/Grafon -start "$project" "$@"
