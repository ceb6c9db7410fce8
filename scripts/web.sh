#!/usr/bin/env bash
# Builds ru99 for the browser (WebAssembly, with the forged data packed beside it) into
# build-web/page and serves the page on http://localhost:PORT/ (default 8099).
# usage: scripts/web.sh [--build-only | --test] [--port N]
#   --test  builds the page, then drives it in headless Chromium (web/test/page.test.mjs) and
#           compares its fixed-rate pictures with the native program's (build/ru99)
# The native build's forge makes the data (build/data); everything else is under build-web.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${RU99_WEB_BUILD:-$root/build-web}
serve=1
test=0
port=8099
while [ $# -gt 0 ]; do
  case $1 in
    --build-only) serve=0 ;;
    --test) serve=0; test=1 ;;
    --port) port=$2; shift ;;
    *) echo "usage: scripts/web.sh [--build-only | --test] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

# One line per stage, with the time since the script began.
began=$SECONDS
stage() { printf 'web: [%3d s] %s\n' "$((SECONDS - began))" "$*"; }

stage "setting up (emscripten, Chromium, the libraries' source packages)"
bash scripts/setup-web.sh
# The data: forged by the native build's forge (only the targets needed, not the whole build);
# the test also needs the native program.
native_targets=()
[ -f build/data/zrq.dat ] && [ -f build/data/kx2.xm ] || native_targets+=(data)
[ "$test" = 0 ] || [ -x build/ru99 ] || native_targets+=(ru99)
if [ ${#native_targets[@]} -gt 0 ]; then
  stage "building the native ${native_targets[*]} (the data forge)"
  bash scripts/setup.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target "${native_targets[@]}" -j2
fi

# Emscripten's JavaScript tools need Debian's node modules (acorn, ...).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
stage "compiling to WebAssembly (the last step, linking, runs a minute or more without a word)"
emcmake cmake -S web -B "$out/wasm" -DCMAKE_BUILD_TYPE=Release \
  -DRU99_SOURCES_DIR="$out/src" -DRU99_WEB_DATA="$root/build/data" >/dev/null
cmake --build "$out/wasm" -j2 --target ru99

page=$out/page
mkdir -p "$page"
cp web/index.html web/page.js web/audio-worklet.js "$page/"
cp "$out/wasm/ru99.js" "$out/wasm/ru99.wasm" "$out/wasm/ru99.data" "$page/"
# Precompressed copies beside each file, served in their place to a browser that accepts gzip
# (web/test/serve.mjs; a real host should do the same, or compress on the fly).
stage "compressing"
for f in "$page"/*.html "$page"/*.js "$page"/*.wasm "$page"/*.data; do
  gzip -9 -n -k -f "$f"
done
stage "the page is in $page ($(du -sh --exclude='*.gz' "$page" | cut -f1), $(du -ch "$page"/*.gz | tail -1 | cut -f1) compressed)"
if [ "$test" = 1 ]; then
  stage "testing in headless Chromium"
  (cd web/test && npm ci --no-audit --no-fund --silent)
  RU99_WEB_PAGE=$page RU99_WEB_SHOTS=$out/shots node --test web/test/page.test.mjs
  echo "web: screenshots in $out/shots"
  exit 0
fi
if [ "$serve" = 1 ]; then
  stage "serving http://localhost:$port/ (Ctrl+C stops)"
  exec node web/test/serve.mjs "$page" "$port"
fi
