#!/usr/bin/env bash
# Installs the Debian packages Pelorix builds, runs and tests with, when any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache iproute2
  qt6-base-dev qt6-svg-dev libgl-dev
  libcurl4-openssl-dev libsqlite3-dev libssl-dev libicu-dev nlohmann-json3-dev libblkid-dev
  libnl-genl-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xauth fonts-dejavu-core dbus xdotool imagemagick openbox libxcb1-dev x11-utils python3
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  weston mutter qt6-wayland
  libsystemd-dev systemd
  libecal2.0-dev evolution-data-server
  libgweather-4-common
  at-spi2-core gir1.2-atspi-2.0 python3-gi
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
