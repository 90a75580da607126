#!/usr/bin/env bash
# Fetches the Debian source packages kept in this folder, checks them against the checksums of
# their .dsc files (pinned below), applies Debian's patches and compares the kept files with them.
#   third_party/fetch.sh           compare (exit 1 when a kept file differs or is missing)
#   third_party/fetch.sh --update  copy the Debian files over the kept ones
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mode=${1:-compare}
pool=http://deb.debian.org/debian/pool/main
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fetch() {  # fetch <pool path> <sha256>
  local name; name=$(basename "$1")
  curl -sSf -o "$work/$name" "$pool/$1"
  echo "$2  $work/$name" | sha256sum -c --quiet -
}

# minizip 1.1-8+deb12u1: only the unzip reader and its file layer are kept.
fetch m/minizip/minizip_1.1.orig.tar.xz 7d8da446d3b6799e7851f077a66551a46b80fc3de708549e79dbd3e49e842ba1
fetch m/minizip/minizip_1.1-8+deb12u1.debian.tar.xz 1a6f0cec9d51b9485d7a2f6c6fcf8240ab716854fe4640790838451f9f4b90fa
mkdir -p "$work/minizip"
tar -C "$work/minizip" -xf "$work/minizip_1.1.orig.tar.xz"
tar -C "$work/minizip/minizip" -xf "$work/minizip_1.1-8+deb12u1.debian.tar.xz"
(cd "$work/minizip/minizip" && while read -r p; do
   [ -n "$p" ] && patch -s -p1 < "debian/patches/$p"; done < debian/patches/series)
# lhasa 0.3.1-4 (Debian adds no patches): the library folder.
fetch l/lhasa/lhasa_0.3.1.orig.tar.xz fe7b76fa4359e42c80cb11537f8769da2f5d6c479f41717394d9409d46aa983d
fetch l/lhasa/lhasa_0.3.1-4.debian.tar.xz ae74ca85cc3ff2a55f5fd92458f4890960805b927cf3c8fc23a70e70e424ede5
mkdir -p "$work/lhasa"
tar -C "$work/lhasa" -xf "$work/lhasa_0.3.1.orig.tar.xz"
tar -C "$work/lhasa/lhasa-0.3.1" -xf "$work/lhasa_0.3.1-4.debian.tar.xz"

m=$work/minizip/minizip
l=$work/lhasa/lhasa-0.3.1
pairs=(
  "$m/unzip.c minizip/unzip.c" "$m/unzip.h minizip/unzip.h"
  "$m/ioapi.c minizip/ioapi.c" "$m/ioapi.h minizip/ioapi.h"
  "$m/debian/copyright minizip/copyright"
  "$l/COPYING lhasa/COPYING" "$l/debian/copyright lhasa/copyright"
)
for f in "$l"/lib/*.c "$l"/lib/*.h; do pairs+=("$f lhasa/lib/$(basename "$f")"); done
for f in "$l"/lib/public/*.h; do pairs+=("$f lhasa/lib/public/$(basename "$f")"); done

status=0
for p in "${pairs[@]}"; do
  set -- $p
  if [ "$mode" = --update ]; then
    mkdir -p "$(dirname "$here/$2")"; cp "$1" "$here/$2"
  elif ! cmp -s "$1" "$here/$2"; then
    echo "differs from Debian: $2"; status=1
  fi
done
[ "$mode" = --update ] && echo "updated" || { [ $status -eq 0 ] && echo "all kept files match Debian"; }
exit $status
