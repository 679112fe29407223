#!/bin/sh
# Screenshot of the running monitor with frames in its list, under Xvfb:
# screenshot.sh <build folder> <output.png>. The monitor and the driver host
# run with settings and runtime folders of their own, removed afterwards.
set -eu
build="$(cd "$1" && pwd)"
out="$2"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/settings" "$root/runtime"
chmod 700 "$root/runtime"
export ORVEK_CONFIG_DIR="$root/settings" ORVEK_RUNTIME_DIR="$root/runtime" ORVEK_MESSAGEBOX=stderr
export ASAN_OPTIONS=detect_leaks=0
printf '[device]\r\nnet=42\r\nbaud=4\r\n' > "$root/net42.qrmini"
xvfb-run -a -s "-screen 0 1600x1200x24" sh -c "
  '$build/bin/Lumora' --start '$root/net42.qrmini' &
  monitor=\$!
  sleep 4
  '$build/bin/frame_sender' 42 3000
  sleep 2
  import -window root '$out'
  kill \$monitor; wait \$monitor || true
"
