#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev qt6-svg-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev bootstrap-icons fonts-dejavu-core)
# The Linux desktop's services, and the X server, bus and sound server their tests start.
packages+=(pkg-config libxcb1-dev libxcb-xkb-dev libpulse-dev xvfb x11-xkb-utils dbus-daemon pulseaudio pulseaudio-utils)
# The window tests on a real X server drive it through its XTEST device.
packages+=(libxcb-xtest0-dev)
# Global input on Linux: event devices and their hot-plugging.
packages+=(libevdev-dev libudev-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y "${missing[@]}"
