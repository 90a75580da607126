#!/usr/bin/env bash
# Runs a Windows program under wine64 with the project's prefix, keeping one warm wineserver.
#
# The first wine process of a server session starts wineserver and the wine services, which keep
# that process's stdout/stderr open; a test runner waiting for end of output would hang. So the
# server is warmed here once, with its output on /dev/null, under a lock so that parallel tests
# don't race. When DISPLAY changes, the server is restarted (the graphics driver is fixed per
# session); without DISPLAY the prefix uses the null graphics driver (windows exist, nothing drawn).
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8
# LC_ALL too: it outranks LANG, and the system code page (932) follows it. Set through env so
# that this shell does not complain about a locale glibc lacks.
LOCALE_ENV=(env LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8)
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINE:-}" ]; then
  if [ -x /usr/lib/wine/wine64 ]; then WINE=/usr/lib/wine/wine64; else WINE=wine64; fi
fi
mkdir -p "$(dirname "$WINEPREFIX")"

server_running() {
  [ -d "$WINEPREFIX" ] || return 1
  local dir pid
  # The server works in a folder named after the prefix's device and inode.
  dir=$(printf 'server-%x-%x' "$(stat -c '%d' "$WINEPREFIX")" "$(stat -c '%i' "$WINEPREFIX")")
  for pid in $(pgrep -x "wineserver(64)?" 2>/dev/null); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in */"$dir") return 0 ;; esac
  done
  return 1
}

warm() {
  local want="display=${DISPLAY:-}"
  if server_running && [ "$(cat "$WINEPREFIX/.velmor-warm" 2>/dev/null)" = "$want" ]; then
    return 0
  fi
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "${LOCALE_ENV[@]}" "$WINE" wineboot -i </dev/null >/dev/null 2>&1
    "${LOCALE_ENV[@]}" "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  fi
  if [ -z "${DISPLAY:-}" ]; then
    "${LOCALE_ENV[@]}" "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
  else
    "${LOCALE_ENV[@]}" "$WINE" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1
  fi
  wineserver -w >/dev/null 2>&1
  wineserver -p >/dev/null 2>&1 </dev/null
  "${LOCALE_ENV[@]}" "$WINE" wineboot </dev/null >/dev/null 2>&1
  keep_desktop
  echo "$want" > "$WINEPREFIX/.velmor-warm"
}

# With a display, the first program that needs the desktop starts its explorer and waits for it
# no longer than 10 s; on a loaded machine the desktop is then made without a display driver, and
# no program of the session can make a window until the desktop ends (it ends when no program
# uses it, and the next one starts it again, with the same risk). The built keeper holds one
# desktop for the whole session and says whether it could make a window there; when it could not,
# the server is started again (three tries).
keep_desktop() {
  local keeper=$root/build/win64/bin/desktopkeeper.exe try ready pid waited
  [ -n "${DISPLAY:-}" ] && [ -f "$keeper" ] || return 0
  for try in 1 2 3; do
    ready=$(mktemp -u "$WINEPREFIX.keeper.XXXXXX")
    "${LOCALE_ENV[@]}" "$WINE" "$keeper" "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
    pid=$!
    waited=0
    while [ ! -e "$ready" ] && kill -0 "$pid" 2>/dev/null && [ $waited -lt 600 ]; do
      sleep 0.1
      waited=$((waited + 1))
    done
    if [ -e "$ready" ]; then
      rm -f "$ready"
      return 0
    fi
    echo "wine-run: the session's desktop could not make a window (try $try); starting the server again" >&2
    kill "$pid" 2>/dev/null
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    wineserver -p >/dev/null 2>&1 </dev/null
    "${LOCALE_ENV[@]}" "$WINE" wineboot </dev/null >/dev/null 2>&1
  done
  return 0
}

(
  flock 9
  warm 9>&-
) 9>"$WINEPREFIX.lock"

[ $# -gt 0 ] || exit 0
# A run on another system code page names its locale in VELMOR_WINE_LOCALE (en_US.UTF-8 gives
# 1252): the code page is taken per process, so the warmed server and its desktop stay as they are.
if [ -n "${VELMOR_WINE_LOCALE:-}" ]; then
  LOCALE_ENV=(env LC_ALL="$VELMOR_WINE_LOCALE" LANG="$VELMOR_WINE_LOCALE")
fi
# A wine process may start the desktop's explorer (it ends when no program uses the desktop, and
# the next program with a window starts it again), and explorer keeps the standard handles it was
# started with for as long as it lives: a test runner reading this program's output through a pipe
# would wait for explorer. Unless the output is a terminal it goes through files, handed on at the end.
if [ -t 1 ]; then
  exec "${LOCALE_ENV[@]}" "$WINE" "$@"
fi
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"${LOCALE_ENV[@]}" "$WINE" "$@" >"$out" 2>"$err"
rc=$?
cat "$out"
cat "$err" >&2
exit $rc
