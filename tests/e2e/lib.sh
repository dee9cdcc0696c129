# End-to-end harness: the real program on a virtual X screen, with a tray host, clicked with
# xdotool and photographed with ImageMagick. Source it from a test script:
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_init my_test                 # temp folder, artifacts folder, clean-up on exit
#   e2e_start_display                # Xvfb on a free display; exports DISPLAY
#   e2e_start_tray                   # trayer, so the tray icon docks
#   e2e_start_program                # a temp copy of the program, run from its own folder
#   e2e_wait_window                  # sets E2E_WINDOW (fails the test after a timeout)
#   e2e_click 360 250                # a left click at a point of the window
#   e2e_screenshot start             # prints the PNG's path (build/artifacts/<test>-start.png)
#   e2e_assert_not_blank "$png"
#
# Everything started here is stopped when the script exits, whatever the outcome. A test fails by
# calling e2e_fail (exit 1); e2e_skip exits with 77, which ctest reports as skipped.
#
# Environment: E2E_PROGRAM (the program to copy; default build/app/duty_pause), E2E_ARTIFACTS
# (default build/artifacts), E2E_TIMEOUT (seconds to wait for a window; default 20).

set -u

E2E_LIB_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
E2E_SOURCE_DIR="$(cd "$E2E_LIB_DIR/../.." && pwd)"
: "${E2E_BUILD_DIR:=$E2E_SOURCE_DIR/build}"
: "${E2E_PROGRAM:=$E2E_BUILD_DIR/app/duty_pause}"
: "${E2E_ARTIFACTS:=$E2E_BUILD_DIR/artifacts}"
: "${E2E_TIMEOUT:=20}"
: "${E2E_CLASS:=duty_pause}"  # the X window class of the program under test

E2E_NAME=""
E2E_TMP=""
E2E_PIDS=()
E2E_XVFB_PID=""
E2E_APP_PID=""
E2E_APP_DIR=""
E2E_WINDOW=""
E2E_REGION=""  # the part of the window e2e_remember_region took a picture of

e2e_log() { printf '[%s] %s\n' "$E2E_NAME" "$*" >&2; }

e2e_fail() {
  e2e_log "FAIL: $*"
  if [ -n "$E2E_APP_DIR" ] && [ -s "$E2E_APP_DIR/program.log" ]; then
    e2e_log "program output:"
    sed 's/^/    /' "$E2E_APP_DIR/program.log" >&2
  fi
  exit 1
}

e2e_skip() {
  e2e_log "SKIP: $*"
  exit 77
}

e2e_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || e2e_skip "required tool '$tool' is not installed (scripts/setup.sh installs it)"
  done
}

e2e_cleanup() {
  local pid i
  # The program first (it may want the display to close cleanly), then the helpers, newest first.
  if [ -n "$E2E_APP_PID" ] && kill -0 "$E2E_APP_PID" 2>/dev/null; then
    kill "$E2E_APP_PID" 2>/dev/null
  fi
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${E2E_PIDS[$i]}"
    kill "$pid" 2>/dev/null
  done
  for pid in "$E2E_APP_PID" "${E2E_PIDS[@]}"; do
    [ -n "$pid" ] || continue
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
  done
  [ -n "$E2E_TMP" ] && rm -rf "$E2E_TMP"
  return 0
}

# e2e_init NAME: a private temp folder (E2E_TMP), the artifacts folder, clean-up on exit.
e2e_init() {
  E2E_NAME="$1"
  e2e_require Xvfb xdotool import convert
  E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/e2e-$E2E_NAME.XXXXXX")"
  mkdir -p "$E2E_ARTIFACTS"
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # The program must not reach a desktop session or a browser of the machine running the tests.
  unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  export QT_QPA_PLATFORM=xcb
  export BROWSER=true
}

# e2e_start_display [WxHxD]: Xvfb on a display number it picks itself; exports DISPLAY.
# The runtime probe (tests/qt/runtime_probe), which drives the runtime's services without the
# program: E2E_PROBE names it. With --windows, the windows looked for are the probe's.
e2e_require_probe() {
  : "${E2E_PROBE:=$E2E_BUILD_DIR/tests/qt/runtime_probe}"
  [ -x "$E2E_PROBE" ] || e2e_fail "no runtime probe at $E2E_PROBE (build first)"
  if [ "${1:-}" = --windows ]; then
    E2E_CLASS=runtime_probe
    E2E_WINDOW=""
  fi
}

e2e_start_display() {
  local screen="${1:-1280x800x24}" fifo="$E2E_TMP/display" number=""
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  E2E_PIDS+=("$E2E_XVFB_PID")
  read -r -t 15 number <"$fifo" || true
  [ -n "$number" ] || e2e_fail "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
  export DISPLAY=":$number"
  e2e_log "display $DISPLAY"
}

# e2e_start_tray: a tray host on the display, so the program's tray icon docks and can be clicked.
e2e_start_tray() {
  e2e_require trayer
  trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
    --transparent false --tint 0x303030 >"$E2E_TMP/trayer.log" 2>&1 &
  E2E_PIDS+=("$!")
  local i
  for i in $(seq 1 50); do
    xdotool search --classname trayer >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  e2e_fail "trayer did not start: $(cat "$E2E_TMP/trayer.log")"
}

# e2e_start_program [ARGS...]: copies the program into a folder of its own and runs it from there,
# so the settings file and the ringtone files it writes beside itself stay in the temp folder.
# E2E_APP_DIR is that folder (put a settings file there first to start from it).
e2e_start_program() {
  [ -x "$E2E_PROGRAM" ] || e2e_fail "no program at $E2E_PROGRAM (build first)"
  E2E_APP_DIR="${E2E_APP_DIR:-$E2E_TMP/app}"
  mkdir -p "$E2E_APP_DIR"
  cp "$E2E_PROGRAM" "$E2E_APP_DIR/duty_pause"
  (cd "$E2E_APP_DIR" && exec ./duty_pause "$@" >"$E2E_APP_DIR/program.log" 2>&1) &
  E2E_APP_PID=$!
  e2e_log "program pid $E2E_APP_PID in $E2E_APP_DIR"
}

# e2e_program_windows [all]: the program's visible windows (all of them with "all"), one
# "ID X Y WIDTH HEIGHT" line each. The tray icon is a small window of the program's own too.
e2e_program_windows() {
  local id X Y WIDTH HEIGHT SCREEN WINDOW visible=--onlyvisible
  [ "${1:-}" = all ] && visible=""
  for id in $(xdotool search $visible --classname "$E2E_CLASS" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
    echo "$id $X $Y $WIDTH $HEIGHT"
  done
}

# e2e_main_window: the id of the program's shown main window (larger than a tray icon), or "".
e2e_main_window() {
  e2e_program_windows | awk '$4 > 96 && $5 > 64 { print $1; exit }'
}

# e2e_tray_icon: the id of the program's docked tray icon, or "".
e2e_tray_icon() {
  e2e_program_windows | awk '$4 <= 64 && $5 <= 64 && $4 > 1 { print $1; exit }'
}

# e2e_wait_window [TIMEOUT]: waits for the program's main window to show; sets E2E_WINDOW.
e2e_wait_window() {
  local timeout="${1:-$E2E_TIMEOUT}" end found=""
  end=$((SECONDS + timeout))
  while [ -z "$found" ] && [ "$SECONDS" -le "$end" ]; do
    e2e_program_running || e2e_fail "the program ended before its window appeared"
    found="$(e2e_main_window)"
    [ -n "$found" ] || sleep 0.05
  done
  [ -n "$found" ] || e2e_fail "the window did not appear within ${timeout}s"
  E2E_WINDOW="$found"
  e2e_log "window $E2E_WINDOW"
}

# e2e_wait_window_hidden [TIMEOUT]: waits until the main window is no longer shown.
e2e_wait_window_hidden() {
  local timeout="${1:-$E2E_TIMEOUT}" end
  end=$((SECONDS + timeout))
  while [ -n "$(e2e_main_window)" ]; do
    [ "$SECONDS" -le "$end" ] || e2e_fail "the window is still shown after ${timeout}s"
    sleep 0.05
  done
}

# e2e_wait_tray_icon [TIMEOUT]: waits for the tray icon to dock; sets E2E_TRAY_ICON.
e2e_wait_tray_icon() {
  local timeout="${1:-$E2E_TIMEOUT}" end found=""
  end=$((SECONDS + timeout))
  while [ -z "$found" ] && [ "$SECONDS" -le "$end" ]; do
    found="$(e2e_tray_icon)"
    [ -n "$found" ] || sleep 0.05
  done
  [ -n "$found" ] || e2e_fail "the tray icon did not dock within ${timeout}s"
  E2E_TRAY_ICON="$found"
}

# e2e_click_tray [BUTTON]: clicks the middle of the docked tray icon.
e2e_click_tray() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  [ -n "${E2E_TRAY_ICON:-}" ] || e2e_wait_tray_icon
  eval "$(xdotool getwindowgeometry --shell "$E2E_TRAY_ICON")"
  xdotool mousemove --window "$E2E_TRAY_ICON" $((WIDTH / 2)) $((HEIGHT / 2)) sleep 0.05 \
    click "${1:-1}" || e2e_fail "could not click the tray icon"
}

# e2e_window_geometry: prints "X Y WIDTH HEIGHT" of E2E_WINDOW.
e2e_window_geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# e2e_wait_window_height MIN [TIMEOUT]: waits until the window is at least MIN pixels high.
e2e_wait_window_height() {
  local min="$1" timeout="${2:-$E2E_TIMEOUT}" end geometry
  end=$((SECONDS + timeout))
  while [ "$SECONDS" -le "$end" ]; do
    geometry=($(e2e_window_geometry))
    [ "${geometry[3]:-0}" -ge "$min" ] && return 0
    sleep 0.1
  done
  e2e_fail "the window did not reach a height of $min within ${timeout}s (${geometry[*]:-})"
}

# e2e_click X Y [BUTTON]: clicks at a point of the window (window coordinates).
e2e_click() {
  xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" sleep 0.05 click "${3:-1}" ||
    e2e_fail "could not click at $1,$2"
}

# e2e_hover X Y: moves the pointer to a point of the window.
e2e_hover() {
  xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" || e2e_fail "could not move to $1,$2"
}

# e2e_screenshot LABEL: the whole screen into the artifacts folder; prints the file's path.
e2e_screenshot() {
  local file="$E2E_ARTIFACTS/$E2E_NAME-$1.png"
  import -window root "$file" 2>/dev/null || e2e_fail "screenshot failed"
  echo "$file"
}

# e2e_crop_window PNG LABEL: the window's part of a screenshot; prints the new file's path.
e2e_crop_window() {
  local geometry file="$E2E_ARTIFACTS/$E2E_NAME-$2.png"
  geometry=($(e2e_window_geometry))
  convert "$1" -crop "${geometry[2]}x${geometry[3]}+${geometry[0]}+${geometry[1]}" +repage \
    "$file" || e2e_fail "crop failed"
  echo "$file"
}

# e2e_assert_not_blank PNG [MIN_DEVIATION]: fails when the picture is (nearly) one colour.
e2e_assert_not_blank() {
  local deviation
  deviation="$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null)"
  [ -n "$deviation" ] || e2e_fail "cannot read $1"
  awk -v d="$deviation" -v m="${2:-0.02}" 'BEGIN { exit !(d > m) }' ||
    e2e_fail "$1 is blank (standard deviation $deviation)"
  e2e_log "$(basename "$1"): standard deviation $deviation"
}

# e2e_wait_drawn LABEL [WINDOW] [MIN_DEVIATION] [TIMEOUT]: waits until a picture of the window is
# not blank (it has been drawn), like e2e_assert_not_blank after e2e_grab_window; prints its path.
e2e_wait_drawn() {
  local window="${2:-$E2E_WINDOW}" min="${3:-0.02}" timeout="${4:-$E2E_TIMEOUT}" end file deviation
  end=$((SECONDS + timeout))
  while true; do
    file="$E2E_ARTIFACTS/$E2E_NAME-$1.png"
    import -window "$window" "$file" 2>/dev/null
    deviation="$(convert "$file" -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null)"
    awk -v d="${deviation:-0}" -v m="$min" 'BEGIN { exit !(d > m) }' && break
    [ "$SECONDS" -le "$end" ] || e2e_fail "$file is still blank after ${timeout}s (deviation $deviation)"
    sleep 0.1
  done
  e2e_log "$(basename "$file"): standard deviation $deviation"
  echo "$file"
}

# e2e_wait_region_plain X Y W H [TIMEOUT]: waits until a part of the window is (nearly) one colour,
# as where a component has gone away.
e2e_wait_region_plain() {
  local timeout="${5:-$E2E_TIMEOUT}" end now="$E2E_TMP/plain-now.png" deviation
  end=$((SECONDS + timeout))
  while true; do
    import -window "$E2E_WINDOW" -crop "$3x$4+$1+$2" +repage "$now" 2>/dev/null
    deviation="$(convert "$now" -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null)"
    awk -v d="${deviation:-1}" 'BEGIN { exit !(d < 0.01) }' && return 0
    [ "$SECONDS" -le "$end" ] || e2e_fail "the region $3x$4+$1+$2 is not plain after ${timeout}s"
    sleep 0.1
  done
}

# e2e_pixel PNG X Y: prints the colour of one pixel as "R G B" (0..255).
e2e_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# e2e_program_running: true while the program runs.
e2e_program_running() { [ -n "$E2E_APP_PID" ] && kill -0 "$E2E_APP_PID" 2>/dev/null; }

# e2e_wait_program_exit [TIMEOUT]: waits for the program to end; fails after the timeout.
e2e_wait_program_exit() {
  local timeout="${1:-$E2E_TIMEOUT}" end
  end=$((SECONDS + timeout))
  while e2e_program_running; do
    [ "$SECONDS" -le "$end" ] || e2e_fail "the program did not end within ${timeout}s"
    sleep 0.1
  done
  wait "$E2E_APP_PID" 2>/dev/null
  E2E_APP_STATUS=$?
  E2E_APP_PID=""
}

# e2e_settings_file: the settings file the program keeps beside itself (UTF-8 file name).
e2e_settings_file() { echo "$E2E_APP_DIR/澄枫·劳逸钟.ini"; }

# e2e_start_ready_program [KEY=VALUE...]: starts the program from a settings file that skips the
# introduction (and holds the given lines of 基本设置, in UTF-8), and waits until its window has
# grown to its full height.
e2e_start_ready_program() {
  local line
  E2E_APP_DIR="${E2E_APP_DIR:-$E2E_TMP/app}"
  mkdir -p "$E2E_APP_DIR"
  {
    printf '[基本设置]\r\n软件主旨不再提示=真'
    for line in "$@"; do printf '\r\n%s' "$line"; done
  } | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"
  e2e_start_program
  e2e_wait_window
  e2e_wait_window_height 507
}

# e2e_start_pulse: a private PulseAudio server with a null sink "e2e_sink" as the default output;
# its monitor records what was played (e2e_record_start / e2e_record_stop).
e2e_start_pulse() {
  e2e_require pulseaudio pactl parec
  mkdir -p "$XDG_RUNTIME_DIR/pulse" "$E2E_TMP/pulse-home"
  HOME="$E2E_TMP/pulse-home" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --disable-shm=yes \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
    --load="module-null-sink sink_name=e2e_sink" \
    --load="module-always-sink" >"$E2E_TMP/pulse.log" 2>&1 &
  E2E_PULSE_PID=$!
  E2E_PIDS+=("$E2E_PULSE_PID")
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  local i
  for i in $(seq 1 100); do
    if pactl set-default-sink e2e_sink >/dev/null 2>&1; then return 0; fi
    kill -0 "$E2E_PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  e2e_fail "PulseAudio did not start: $(cat "$E2E_TMP/pulse.log")"
}

# e2e_stop_pulse: ends the audio server (afterwards there is none).
e2e_stop_pulse() {
  [ -n "${E2E_PULSE_PID:-}" ] || return 0
  kill "$E2E_PULSE_PID" 2>/dev/null
  wait "$E2E_PULSE_PID" 2>/dev/null
  E2E_PULSE_PID=""
}

# e2e_record_start FILE: records the null sink's output (8 kHz, mono, signed 16-bit, so 16000
# bytes a second) into FILE; returns once the recorder delivers (it takes a moment to connect, and
# what plays before that is lost).
e2e_record_start() {
  parec -d e2e_sink.monitor --format=s16le --rate=8000 --channels=1 --latency-msec=20 \
    >"$1" 2>"$E2E_TMP/parec.log" &
  E2E_RECORD_PID=$!
  E2E_PIDS+=("$E2E_RECORD_PID")
  local end=$((SECONDS + 20))
  while [ ! -s "$1" ]; do
    kill -0 "$E2E_RECORD_PID" 2>/dev/null || e2e_fail "parec ended: $(cat "$E2E_TMP/parec.log")"
    [ "$SECONDS" -le "$end" ] || e2e_fail "the recorder delivered nothing within 20 s"
    sleep 0.05
  done
}

e2e_record_stop() {
  sleep 0.3  # the tail of the sound reaches the monitor
  kill "$E2E_RECORD_PID" 2>/dev/null
  wait "$E2E_RECORD_PID" 2>/dev/null
  return 0
}

# e2e_record_bytes FILE: how far the recording has come, in bytes (an offset for the helpers below).
e2e_record_bytes() { stat -c %s "$1"; }

# e2e_audio_steps FILE [OFFSET] [LEVEL]: one line per 50 ms of the recording from byte OFFSET on,
# 1 where it is louder than LEVEL (default 300), else 0.
e2e_audio_steps() {
  tail -c +$((${2:-0} + 1)) "$1" | od -An -v -t d2 -w2 | awk -v level="${3:-300}" '
    { v = $1 < 0 ? -$1 : $1; if (v > peak) peak = v; if (++n == 400) { print (peak > level); n = 0; peak = 0 } }'
}

# e2e_audio_peak FILE: the largest sample magnitude of a recording (0 for silence).
e2e_audio_peak() {
  od -An -v -t d2 -w2 "$1" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}

# e2e_audio_seconds FILE [LEVEL] [OFFSET]: how long the recording is louder than LEVEL (default
# 300), in 50 ms steps.
e2e_audio_seconds() {
  e2e_audio_steps "$1" "${3:-0}" "${2:-300}" | awk '{ loud += $1 } END { printf "%.2f\n", loud * 0.05 }'
}

# e2e_audio_span FILE [LEVEL] [OFFSET]: seconds from the first to the end of the last step louder
# than LEVEL (0 for silence): several plays in a row span their whole length, gaps included.
e2e_audio_span() {
  e2e_audio_steps "$1" "${3:-0}" "${2:-300}" |
    awk '$1 { if (!first) first = NR; last = NR } END { printf "%.2f\n", first ? (last - first + 1) * 0.05 : 0 }'
}

# e2e_wait_sound_over FILE OFFSET QUIET [TIMEOUT] [LEVEL]: waits until the recording, from byte
# OFFSET on, has had sound and then QUIET seconds without any.
e2e_wait_sound_over() {
  local file="$1" offset="$2" quiet="$3" timeout="${4:-$E2E_TIMEOUT}" level="${5:-300}" end
  end=$((SECONDS + timeout))
  while true; do
    e2e_audio_steps "$file" "$offset" "$level" | awk -v q="$quiet" '
      $1 { heard = 1; silent = 0; next } { silent++ } END { exit !(heard && silent * 0.05 >= q) }' &&
      return 0
    [ "$SECONDS" -le "$end" ] || e2e_fail "no sound that ended within ${timeout}s in $(basename "$file")"
    sleep 0.2
  done
}

# e2e_wait_dialog [TIMEOUT]: waits for a window of the program besides the main window and the
# tray icon (a message box); sets E2E_DIALOG.
e2e_wait_dialog() {
  local timeout="${1:-$E2E_TIMEOUT}" end found=""
  end=$((SECONDS + timeout))
  while [ -z "$found" ] && [ "$SECONDS" -le "$end" ]; do
    found="$(e2e_program_windows | awk -v main="$E2E_WINDOW" '$1 != main && $4 > 64 && $5 > 64 { print $1; exit }')"
    [ -n "$found" ] || sleep 0.05
  done
  [ -n "$found" ] || e2e_fail "no dialog appeared within ${timeout}s"
  E2E_DIALOG="$found"
}

# e2e_wait_dialog_gone [TIMEOUT]
e2e_wait_dialog_gone() {
  local timeout="${1:-$E2E_TIMEOUT}" end
  end=$((SECONDS + timeout))
  while e2e_program_windows | awk -v d="$E2E_DIALOG" '$1 == d { found = 1 } END { exit !found }'; do
    [ "$SECONDS" -le "$end" ] || e2e_fail "the dialog is still open after ${timeout}s"
    sleep 0.05
  done
}

# e2e_click_in WINDOW X Y [BUTTON]: clicks at a point of another window (a dialog).
e2e_click_in() {
  xdotool mousemove --window "$1" "$2" "$3" sleep 0.05 click "${4:-1}" ||
    e2e_fail "could not click at $2,$3 of window $1"
}

# e2e_key_in WINDOW KEY...: presses and releases keys in a window (the pointer is moved into it,
# which gives it the keyboard on a screen without a window manager). Real key events: a key sent
# to a window that closes on its press would otherwise stay held down and repeat into the next one.
e2e_key_in() {
  local window="$1"
  shift
  xdotool mousemove --window "$window" 10 40 sleep 0.05 key --delay 30 "$@" ||
    e2e_fail "could not press $* in window $window"
}

# e2e_grab_window LABEL [WINDOW]: a picture of one window only; prints its path.
e2e_grab_window() {
  local file="$E2E_ARTIFACTS/$E2E_NAME-$1.png"
  import -window "${2:-$E2E_WINDOW}" "$file" 2>/dev/null || e2e_fail "window picture failed"
  echo "$file"
}

# e2e_remember_region X Y W H: a picture of a part of the window, for e2e_wait_region_differs.
# Take it before the action whose effect is awaited: a picture taken after the action may already
# show the change, and the wait would then miss it.
e2e_remember_region() {
  E2E_REGION="$3x$4+$1+$2"
  import -window "$E2E_WINDOW" -crop "$E2E_REGION" +repage "$E2E_TMP/region-remembered.png" 2>/dev/null
}

# e2e_wait_region_differs [TIMEOUT]: waits until the remembered part of the window looks different
# from its picture (more than 20 pixels).
e2e_wait_region_differs() {
  local timeout="${1:-$E2E_TIMEOUT}" end now="$E2E_TMP/region-now.png" diff
  [ -n "${E2E_REGION:-}" ] || e2e_fail "e2e_wait_region_differs without e2e_remember_region"
  end=$((SECONDS + timeout))
  while true; do
    import -window "$E2E_WINDOW" -crop "$E2E_REGION" +repage "$now" 2>/dev/null
    diff="$(compare -metric AE "$E2E_TMP/region-remembered.png" "$now" null: 2>&1 || true)"
    [ "${diff%% *}" -gt 20 ] 2>/dev/null && return 0
    [ "$SECONDS" -le "$end" ] || break
    sleep 0.1
  done
  e2e_fail "the region $E2E_REGION did not change within ${timeout}s"
}

# e2e_wait_region_stable X Y W H SECONDS [TIMEOUT] [PIXELS]: waits until a part of the window has
# looked the same for SECONDS (animations and typing have ended), but for at most PIXELS pixels
# (default 0; a text caret that blinks in a focused edit line is some 20).
e2e_wait_region_stable() {
  local quiet="$5" timeout="${6:-$E2E_TIMEOUT}" allowed="${7:-0}" end last="$E2E_TMP/stable-last.png"
  local now="$E2E_TMP/stable-now.png" diff since
  import -window "$E2E_WINDOW" -crop "$3x$4+$1+$2" +repage "$last" 2>/dev/null
  end=$((SECONDS + timeout))
  since=$(date +%s%N)
  while [ "$SECONDS" -le "$end" ]; do
    sleep 0.1
    import -window "$E2E_WINDOW" -crop "$3x$4+$1+$2" +repage "$now" 2>/dev/null
    diff="$(compare -metric AE "$last" "$now" null: 2>&1 || true)"
    if awk -v d="${diff%% *}" -v a="$allowed" 'BEGIN { exit !(d + 0 > a + 0 || d == "") }'; then
      mv "$now" "$last"
      since=$(date +%s%N)
    elif awk -v a="$since" -v b="$(date +%s%N)" -v q="$quiet" 'BEGIN { exit !((b - a) / 1e9 >= q) }'; then
      return 0
    fi
  done
  e2e_fail "the region $3x$4+$1+$2 did not settle within ${timeout}s"
}
