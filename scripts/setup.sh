#!/usr/bin/env bash
# Installs every Debian package ru99 needs to build, forge its data, play and test.
# Runs apt-get only when something is missing (it needs root, as on a fresh machine).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  zlib1g-dev libpng-dev libsdl2-dev libxmp-dev libfreetype-dev fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang
  xvfb xauth ffmpeg sox tmux imagemagick libosmesa6
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
