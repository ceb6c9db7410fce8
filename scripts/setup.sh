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
  dpkg-dev lintian man-db
)

bash "$(dirname "${BASH_SOURCE[0]}")/install-packages.sh" setup "${packages[@]}"
