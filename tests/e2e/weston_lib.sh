# The Wayland tests' harness, beside lib.sh: weston inside a virtual X screen that stands for the
# monitor and its mouse.
#
# weston runs nested (its X11 backend) rather than headless: its headless backend has no seat, so
# nothing there can press, drag or click, and XWayland on it ends at the first made-up pointer event.

SCREEN_W=1280
SCREEN_H=800

# weston_start [--xwayland]: starts the virtual screen and weston on it, with WAYLAND_DISPLAY
# exported; OUTER is the virtual screen, and with --xwayland XW is weston's XWayland display.
weston_start() {
  # The virtual screen is a little wider than weston's output: the pointer leaves the output
  # there. weston's X11 backend takes pointer motion as steps from the last place it saw, and
  # takes the place itself only when the pointer enters its window, so every move to a place
  # enters anew.
  e2e_start_display "$((SCREEN_W + 40))x${SCREEN_H}x24"
  OUTER="$DISPLAY"
  export WAYLAND_DISPLAY="e2e-wayland-$$"
  weston --backend=x11-backend.so --use-pixman --width="$SCREEN_W" --height="$SCREEN_H" \
    --socket="$WAYLAND_DISPLAY" "$@" --idle-time=0 --no-config >"$E2E_TMP/weston.log" 2>&1 &
  E2E_PIDS+=("$!")
  XW=""
  local end=$((SECONDS + 30))
  while true; do
    if [ "${1:-}" = "--xwayland" ]; then
      XW="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_TMP/weston.log" |
        head -1)"
      [ -n "$XW" ] && break
    elif [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && grep -q 'desktop-shell' "$E2E_TMP/weston.log"; then
      sleep 1 # the shell's panel and background come up
      break
    fi
    [ "$SECONDS" -le "$end" ] || e2e_fail "weston did not start: $(cat "$E2E_TMP/weston.log")"
    sleep 0.1
  done
  e2e_log "weston on $OUTER${XW:+, its XWayland on $XW}"
}

# point X Y [BUTTON-ACTION...]: the pointer to a place of the output, entering it from outside.
point() {
  local x="$1" y="$2"
  shift 2
  DISPLAY="$OUTER" xdotool mousemove $((SCREEN_W + 20)) 10 sleep 0.1 mousemove "$x" "$y" sleep 0.1 "$@" ||
    e2e_fail "could not move the pointer to $x,$y"
}

# snap LABEL: what the compositor shows, into the artifacts folder.
snap() {
  DISPLAY="$OUTER" import -window root "$E2E_ARTIFACTS/$E2E_NAME-$1.png" 2>/dev/null ||
    e2e_fail "screenshot failed"
}
