#!/usr/bin/env bash
# How light the program is beside a bare Qt window doing the same visible work, under Xvfb with
# a tray host. Runs the program and the two reference programs interleaved, several rounds, and
# prints medians and ratios:
#   - start to window mapped (exec to the X MapNotify of the first window of 100 x 64 or more),
#     over six starts of each program in each round (three with --quick), the programs taking turns
#   - RSS and PSS at 10 s (ready) and while counting (at 60 s; --quick: at the end of counting),
#     and the font files each has mapped
#   - CPU (time run by every thread, ms) and wakeups (voluntary + involuntary context switches of
#     every thread) per minute, ready with the window focused, and while a work period counts
#   - the program only: how late a 1-minute work period's end shows (the progress bar empties),
#     each time on a first start with a fresh home folder (cold caches)
#
#   bench/light/run.sh [--quick] [--rounds N] [--program PATH] [--build DIR] [--no-sound]
#
# A private PulseAudio server with a null sink stands in for the sound card (unless --no-sound or
# PulseAudio is not installed), so the program's sounds really play, as on a desktop.
#
# References (built with the benchmarks, in BUILD/bench/light): bare_window, a 400 x 500 window with
# a tray icon whose 1 s timer (started by a click, as a period is) rewrites a caption label and a
# progress bar; bare_window_texts, the same showing the program's Chinese texts in its faces.
set -u

HERE="$(cd "$(dirname "$0")" && pwd)"
SOURCE_DIR="$(cd "$HERE/../.." && pwd)"
BUILD_DIR="$SOURCE_DIR/build"
PROGRAM=""
ROUNDS=3
MEASURE=30    # seconds of each CPU and wakeup window
STARTS=5      # extra starts per program and round: a start varies by a third from one to the next
QUICK=0
SOUND=1
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1; ROUNDS=1; MEASURE=10; STARTS=2 ;;
    --rounds) ROUNDS="$2"; shift ;;
    --program) PROGRAM="$2"; shift ;;
    --build) BUILD_DIR="$2"; shift ;;
    --no-sound) SOUND=0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
: "${PROGRAM:=$BUILD_DIR/app/duty_pause}"
TOOLS="$BUILD_DIR/bench/light"
for f in "$PROGRAM" "$TOOLS/bare_window" "$TOOLS/bare_window_texts" "$TOOLS/x_watch"; do
  [ -x "$f" ] || { echo "missing $f (build duty_pause bare_window bare_window_texts x_watch)" >&2; exit 2; }
done
for tool in Xvfb trayer xdotool iconv; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh)" >&2; exit 2; }
done

TMP="$(mktemp -d "${TMPDIR:-/tmp}/bench-light.XXXXXX")"
PIDS=()
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null; done
  sleep 0.2
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log() { printf '[light] %s\n' "$*" >&2; }

# --- The screen and the tray host ----------------------------------------------------------------
mkfifo "$TMP/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$TMP/display" >"$TMP/xvfb.log" 2>&1 &
PIDS+=("$!")
read -r -t 15 number <"$TMP/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
export XDG_RUNTIME_DIR="$TMP/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb BROWSER=true
if [ "$SOUND" = 1 ] && command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  mkdir -p "$XDG_RUNTIME_DIR/pulse" "$TMP/pulse-home"
  HOME="$TMP/pulse-home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --disable-shm=yes \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
    --load="module-null-sink sink_name=bench_sink" --load="module-always-sink" \
    >"$TMP/pulse.log" 2>&1 &
  PIDS+=("$!")
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  for _ in $(seq 1 100); do pactl set-default-sink bench_sink >/dev/null 2>&1 && break; sleep 0.1; done
  SOUND_NOTE="a PulseAudio null sink"
else
  SOUND=0
  SOUND_NOTE="no sound server"
fi
trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
  --transparent false --tint 0x303030 >"$TMP/trayer.log" 2>&1 &
PIDS+=("$!")
for _ in $(seq 1 50); do xdotool search --classname trayer >/dev/null 2>&1 && break; sleep 0.1; done

# The home folder of the measured rounds; warmed by one untimed start of each program, so the
# rounds see the caches a user's second start sees. The period-end runs get a fresh one each.
export HOME="$TMP/home"
mkdir -p "$HOME"

settings() {  # settings DIR [WORK_MINUTES]: skip the introduction; optionally a work length
  local text='[基本设置]\r\n软件主旨不再提示=真\r\n'
  [ -n "${2:-}" ] && text="$text工作时间=$2\r\n"
  printf "$text" | iconv -f UTF-8 -t GBK >"$1/澄枫·劳逸钟.ini"
}

# launch NAME BINARY: a fresh folder with a copy of the binary; sets APP_PID, MAP_MS, WINDOW.
launch() {
  local dir="$TMP/run-$1-$RANDOM"
  mkdir -p "$dir"
  cp "$2" "$dir/$1"
  [ "$1" = program ] && settings "$dir" "${3:-}"
  LAUNCHED_AT=$(date +%s%3N)
  read -r APP_PID MAP_MS WINDOW < <("$TOOLS/x_watch" launch "$dir" "$dir/$1")
  [ "$MAP_MS" -ge 0 ] 2>/dev/null || { log "$1 did not map a window"; cat "$dir/program.log" >&2; exit 1; }
}

stop_app() {
  kill "$APP_PID" 2>/dev/null
  for _ in $(seq 1 30); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$APP_PID" 2>/dev/null
  APP_PID=""
}

sleep_until() {  # sleep_until SECONDS: since the launch
  local left=$(( ($1 * 1000) - ($(date +%s%3N) - LAUNCHED_AT) ))
  [ "$left" -gt 0 ] && sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
  return 0
}

# FILE: "TID SWITCHES RUN_NS" of every live thread: voluntary + involuntary context switches, and
# the time it ran in ns (from schedstat: the tick-counted utime + stime come in 10-20 ms steps,
# as coarse as a whole minute of an idle window's CPU).
thread_counts() {
  local task
  for task in /proc/"$APP_PID"/task/*; do
    awk -v tid="${task##*/}" -v schedstat="$task/schedstat" \
      '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 }
       END { if (n == "") exit; getline line < schedstat; split(line, f, " "); print tid, n, f[1] + 0 }' \
      "$task/status" 2>/dev/null
  done >"$1"
}

# BEFORE AFTER: "SWITCHES CPU_MS" of the threads alive at the end, since the start (or since the
# thread started).
counts_between() {
  awk 'NR == FNR { sw[$1] = $2; ns[$1] = $3; next }
       { w += $2 - sw[$1]; c += $3 - ns[$1] }
       END { printf "%d %.3f\n", w, c / 1e6 }' "$1" "$2"
}

memory() {  # "RSS PSS" in MiB
  awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } END { printf "%.1f %.1f\n", r / 1024, p / 1024 }' \
    "/proc/$APP_PID/smaps_rollup"
}

# window_span SECONDS: CPU ms and wakeups per minute over the next SECONDS.
# (Threads that end within the span take their switches and time with them; threads that start
# count from their start.)
window_span() {
  local w c
  thread_counts "$TMP/threads-before"
  sleep "$1"
  thread_counts "$TMP/threads-after"
  read -r w c < <(counts_between "$TMP/threads-before" "$TMP/threads-after")
  awk -v c="$c" -v w="$w" -v s="$1" 'BEGIN { printf "%.1f %.0f\n", c * 60 / s, w * 60 / s }'
}

faces() {  # the font files the process has mapped, by name
  grep -o '[^/]*\.\(ttf\|ttc\|otf\|otc\|pfb\)$' "/proc/$APP_PID/maps" 2>/dev/null | sort -u | tr '\n' ' '
}

declare -A FACES
RESULTS="$TMP/results"
: >"$RESULTS"
record() { echo "$1 $2 $3" >>"$RESULTS"; }  # record PROGRAM METRIC VALUE

binary_of() {
  case "$1" in
    program) echo "$PROGRAM" ;;
    bare) echo "$TOOLS/bare_window" ;;
    texts) echo "$TOOLS/bare_window_texts" ;;
  esac
}

# STARTS short starts of each of NAMES..., taking turns: the machine's pace drifts over minutes,
# and starts of one program bunched together would take a different pace from the next's.
short_starts() {
  local i name
  for ((i = 0; i < STARTS; i++)); do
    for name in "$@"; do
      launch "$name" "$(binary_of "$name")"
      record "$name" start_ms "$MAP_MS"
      sleep 0.7
      stop_app
    done
  done
}

# One measured run of NAME (program | bare | texts).
measure() {
  local name="$1"
  launch "$name" "$(binary_of "$name")"
  record "$name" start_ms "$MAP_MS"
  sleep_until 10
  read -r rss pss < <(memory)
  record "$name" rss10 "$rss"; record "$name" pss10 "$pss"
  xdotool windowfocus "$WINDOW" 2>/dev/null
  sleep_until 15  # the ready text is typed by then
  read -r cpu wake < <(window_span "$MEASURE")
  record "$name" cpu_ready "$cpu"; record "$name" wake_ready "$wake"
  # The run button's middle (the bare window starts its timer on any click).
  xdotool mousemove --window "$WINDOW" 364 272 sleep 0.05 click 1
  sleep 7  # the period-start text is typed
  local counting_from=$(( ($(date +%s%3N) - LAUNCHED_AT) / 1000 ))
  local memory_at=$((QUICK ? counting_from + MEASURE : 60))
  [ "$memory_at" -lt $((counting_from + 1)) ] && memory_at=$((counting_from + 1))
  read -r cpu wake < <(window_span "$MEASURE")
  record "$name" cpu_counting "$cpu"; record "$name" wake_counting "$wake"
  [ $(( ($(date +%s%3N) - LAUNCHED_AT) / 1000 )) -lt "$memory_at" ] && sleep_until "$memory_at"
  read -r rss pss < <(memory)
  record "$name" rss60 "$rss"; record "$name" pss60 "$pss"
  FACES[$name]="$(faces)"
  stop_app
  log "$name: starts $(grep "^$name start_ms " "$RESULTS" | tail -$((STARTS + 1)) | awk '{ printf "%s ", $3 }')ms; $(grep "^$name " "$RESULTS" | tail -8 | awk '{ printf "%s=%s ", $2, $3 }')"
}

# A 1-minute work period on a first start (fresh home): how late after 60 s its end shows. The
# start is seen as the run button's ready picture giving way, the end as the progress bar's left
# end emptying (it fills at the first tick and empties when the period is over).
period_end() {
  local saved_home="$HOME"
  export HOME="$TMP/cold-home-$RANDOM"
  mkdir -p "$HOME"
  launch program "$PROGRAM" 1
  sleep 3  # grown and ready
  "$TOOLS/x_watch" pixel "$WINDOW" 308 272 1 10000 >"$TMP/started.txt" &
  local start_watch=$!
  "$TOOLS/x_watch" pixel "$WINDOW" 40 428 2 75000 >"$TMP/ended.txt" &
  local end_watch=$!
  sleep 0.3
  xdotool mousemove --window "$WINDOW" 364 272 click 1
  wait "$start_watch" "$end_watch"
  local started ended
  started="$(sed -n 1p "$TMP/started.txt")"
  ended="$(sed -n 2p "$TMP/ended.txt")"
  if [ -n "$started" ] && [ -n "$ended" ]; then
    record program period_end_late_ms "$((ended - started - 60000))"
    log "period end: $((ended - started - 60000)) ms after 60 s"
  else
    log "period end: not seen (start: ${started:-none}; end: ${ended:-none})"
  fi
  stop_app
  export HOME="$saved_home"
}

log "warming the caches (untimed)"
for name in program bare texts; do
  launch "$name" "$(binary_of "$name")"; sleep 2; stop_app
done

orders=("program bare texts" "bare texts program" "texts program bare")
for round in $(seq 1 "$ROUNDS"); do
  log "round $round of $ROUNDS"
  short_starts ${orders[$(((round - 1) % 3))]}
  for name in ${orders[$(((round - 1) % 3))]}; do measure "$name"; done
  period_end
done

# --- Medians and ratios --------------------------------------------------------------------------
median() {  # median PROGRAM METRIC
  awk -v p="$1" -v m="$2" '$1 == p && $2 == m { print $3 }' "$RESULTS" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b + 0 == 0) print "-"; else printf "%.2fx", a / b }'; }

echo
echo "light benchmark: $ROUNDS round(s), ${MEASURE} s windows, medians, $SOUND_NOTE; program = $PROGRAM"
printf '%-34s %10s %10s %10s %12s %12s\n' metric program bare texts "prog/bare" "prog/texts"
for metric in start_ms rss10 pss10 rss60 pss60 cpu_ready wake_ready cpu_counting wake_counting; do
  p=$(median program $metric); b=$(median bare $metric); t=$(median texts $metric)
  case $metric in
    start_ms) label="start to window mapped (ms)" ;;
    rss10) label="RSS at 10 s, ready (MiB)" ;;
    pss10) label="PSS at 10 s, ready (MiB)" ;;
    rss60) label="RSS counting, 60 s (MiB)" ;;
    pss60) label="PSS counting, 60 s (MiB)" ;;
    cpu_ready) label="CPU/min ready, focused (ms)" ;;
    wake_ready) label="wakeups/min ready, focused" ;;
    cpu_counting) label="CPU/min counting (ms)" ;;
    wake_counting) label="wakeups/min counting" ;;
  esac
  printf '%-34s %10s %10s %10s %12s %12s\n' "$label" "$p" "$b" "$t" "$(ratio "$p" "$b")" "$(ratio "$p" "$t")"
done
printf '%-34s %10s   (all: %s)\n' "period end late, cold start (ms)" "$(median program period_end_late_ms)" \
  "$(awk '$2 == "period_end_late_ms" { printf "%s ", $3 }' "$RESULTS")"
for name in program bare texts; do printf 'font files mapped, %-8s %s\n' "$name:" "${FACES[$name]:-}"; done
