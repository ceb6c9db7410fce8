#!/usr/bin/env bash
# Installs what the browser build needs (Debian's emscripten, headless Chromium, dpkg-dev for
# unpacking source packages) and fetches the Debian source packages of zlib, libpng and libxmp
# into build-web/src. The source packages come through a private deb-src list and private apt
# state under build-web/apt: the machine's own apt sources are never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${RU99_WEB_BUILD:-$root/build-web}

# node and npm may come from another node distribution (whose nodejs conflicts with Debian's npm):
# only a missing node brings in Debian's.
packages=(emscripten chromium dpkg-dev xz-utils zlib1g-dev libpng-dev libxmp-dev)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
bash "$root/scripts/install-packages.sh" setup-web "${packages[@]}"

# The source packages: the same versions as the native build's libraries, so both builds
# inflate, play and write pictures with the same code.
apt_dir=$out/apt
src=$out/src
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root")

fetch() {  # source package, installed binary package whose version to match
  local name=$1 binary=$2
  if compgen -G "$src/$name-*/" >/dev/null; then return; fi
  local version
  version=$(dpkg-query -W -f='${source:Version}' "$binary")
  [ -f "$apt_dir/updated" ] || { apt-get "${apt_opts[@]}" update -qq && touch "$apt_dir/updated"; }
  # An installed version that the archive no longer carries (superseded by an update): the
  # newest source of the same upstream release that can be fetched. One line says which.
  local v
  for v in "$version" $(apt-cache "${apt_opts[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -rV); do
    [ "${v%-*}" = "${version%-*}" ] || continue
    if (cd "$src" && apt-get "${apt_opts[@]}" source -qq "$name=$v" >/dev/null 2>&1); then
      if [ "$v" = "$version" ]; then
        echo "setup-web: fetched the source of $name $v (the installed version)"
      else
        echo "setup-web: fetched the source of $name $v: the installed $version is no longer in the archive, and $v is the newest fetchable source of the same upstream release"
      fi
      return
    fi
  done
  echo "setup-web: could not fetch the source of $name" >&2
  return 1
}
fetch zlib zlib1g-dev
fetch libpng1.6 libpng-dev
fetch libxmp libxmp-dev
