# Sourced: starts an Xvfb display of our own (found by its process id, so other displays on the
# machine are left alone), exports DISPLAY, warms the wine server for it, and at exit ends the
# prefix's wine server and the display. Needs $root.
xvfb_pid=""
display_cleanup() {
  WINEPREFIX=$root/build/wineprefix wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap display_cleanup EXIT
exec 8< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 20 disp <&8 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$disp
"$root/tools/wine-run.sh" || { echo "wine did not start"; exit 1; }
