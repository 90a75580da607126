#!/usr/bin/env bash
# The run command: installs what is missing, builds, stages the program folder and starts the
# main program from it. Without a desktop (no DISPLAY) it starts one of its own under Xvfb.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" win64
stage=$root/build/win64/stage
echo "== program folder: $stage"
ls -1 "$stage" 2>/dev/null | sed 's/^/   /'

if [ -z "${DISPLAY:-}" ] && [ -f "$stage/velmor.exe" ]; then
  exec 8< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
  read -r -t 20 disp <&8
  export DISPLAY=:$disp
  echo "== no desktop: started Xvfb on $DISPLAY"
fi

cd "$stage"
if [ ! -f velmor.exe ]; then
  echo "== built; velmor.exe is missing from the program folder" >&2
  exit 1
fi
echo "== starting velmor (quit from its menu, or Ctrl+C here)"
exec "$root/tools/wine-run.sh" velmor.exe "$@"
