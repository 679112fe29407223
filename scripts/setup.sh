#!/bin/sh
# Installs the Debian 12 packages the build needs (only those missing).
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config qtbase5-dev qtbase5-dev-tools libqt5xml5 \
libqwt-qt5-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core iproute2 clang-tidy python3"

missing=""
for package in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
