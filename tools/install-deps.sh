#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need; does nothing when all are there.
set -eu
pkgs="cmake ninja-build g++ clang g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
      libz-mingw-w64-dev wine wine64 googletest xvfb imagemagick python3 util-linux procps iproute2
      nettle-dev locales chrony dovecot-pop3d jlha-utils openjdk-17-jre-headless fonts-ipafont-gothic"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
sudo_cmd=""
[ "$(id -u)" = 0 ] || sudo_cmd=sudo
export DEBIAN_FRONTEND=noninteractive
if [ -n "$missing" ]; then
  echo "installing:$missing"
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
# wine maps file names through the Unix locale: without ja_JP.UTF-8, Japanese names of character
# packages cannot be created or opened.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "generating the ja_JP.UTF-8 locale"
  $sudo_cmd sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo_cmd tee -a /etc/locale.gen >/dev/null
  $sudo_cmd locale-gen >/dev/null
fi
