#!/usr/bin/env bash
# Installs the Debian packages Corvane needs to build, test and run.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  qt6-base-dev qt6-base-private-dev qt6-svg-dev
  locales fonts-dejavu-core
  clang libclang-rt-14-dev
  dpkg-dev file help2man man-db desktop-file-utils appstream
  libmosquitto-dev mosquitto openssl ca-certificates
  dbus-daemon dbus-bin dunst xvfb
  libcpp-httplib-dev prometheus chromium
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
