#!/usr/bin/env bash
# Builds everything, forges the data and plays the show. Options go to ru99 (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
exec ./build/ru99 "$@"
