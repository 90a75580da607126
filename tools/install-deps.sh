#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need; does nothing when all are there.
set -eu
pkgs="cmake ninja-build g++ clang g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
      libz-mingw-w64-dev wine wine64 googletest xvfb imagemagick python3 util-linux procps"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=""
[ "$(id -u)" = 0 ] || sudo_cmd=sudo
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends $missing >/dev/null
