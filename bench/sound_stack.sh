#!/usr/bin/env bash
# What the sound stack costs the window, measured on the real program under Xvfb with a tray host
# and a PulseAudio null sink, every run on a first start of the sound stack (a fresh home and cache
# folder, so GStreamer's plugin registry is cold). Programs are interleaved over the rounds.
#
#   bench/sound_stack.sh [ROUNDS] [PROGRAM...]      (default: 3 rounds of build/app/duty_pause)
#
# A PROGRAM given as "PATH,quiet" runs with the work-end ringtone turned off: the same period end
# without any sound work, for comparison.
# Per run: start to main window mapped; RSS once the welcome sound has played; how late the end of a
# 6 s work period is shown beyond its length (the window goes to the tray at the start of work and
# is mapped again at its end, when the work-end ringtone also starts, so the player is set up then);
# RSS after the ringtone. Then the medians per program, and each program's ratio to the first.
# SOUND_BENCH_WARM=1 keeps one home folder for all runs instead (warm caches after the first).
set -u
E2E_BUILD_DIR="${E2E_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}"
. "$(dirname "$0")/../tests/e2e/lib.sh"

rounds="${1:-3}"
shift || true
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$E2E_BUILD_DIR/app/duty_pause")
e2e_init sound_stack
e2e_require xev stdbuf
e2e_start_pulse
e2e_start_display
e2e_start_tray

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$E2E_APP_PID/status"; }

# The time (ms) at which each top-level window is mapped or unmapped, one "TIME map|unmap ID" line
# each.
stdbuf -oL xev -root -event substructure 2>/dev/null |
  while IFS= read -r line; do
    case "$line" in
    MapNotify*) what=map ;;
    UnmapNotify*) what=unmap ;;
    *"window 0x"*) if [ -n "${what:-}" ]; then
      id="${line##*window }"
      echo "$(now_ms) $what $((${id%%,*}))"
      what=""
    fi ;;
    esac
  done >"$E2E_TMP/maps" &
E2E_PIDS+=("$!")
sleep 0.5

# first_after MS map|unmap: when a window larger than a tray icon was first mapped (unmapped)
# after that time.
first_after() {
  local end=$((SECONDS + 30)) t what id X Y WIDTH HEIGHT SCREEN WINDOW
  while [ "$SECONDS" -le "$end" ]; do
    while read -r t what id; do
      [ "$t" -ge "$1" ] && [ "$what" = "$2" ] || continue
      [ "$2" = unmap ] && echo "$t" && return 0
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
      [ "${WIDTH:-0}" -gt 96 ] && echo "$t" && return 0
    done <"$E2E_TMP/maps"
    sleep 0.02
  done
  echo 0
}

run_once() {
  local program="${1%,quiet}" prompt=真 home="$E2E_TMP/home-$RANDOM$RANDOM" started mapped clicked shown rss1 rss2
  # SOUND_BENCH_WARM=1: one home for every run, so the caches are warm after the first.
  [ "${SOUND_BENCH_WARM:-0}" = 1 ] && home="$E2E_TMP/home-warm"
  mkdir -p "$home/.cache"
  E2E_APP_DIR="$home/app"
  mkdir -p "$E2E_APP_DIR"
  [ "$program" = "$1" ] || prompt=假
  printf '[基本设置]\r\n软件主旨不再提示=真\r\n工作时间=0.1\r\n开始工作时缩到托盘=真\r\n工作结束提示=%s\r\n' "$prompt" |
    iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"
  cp "$program" "$E2E_APP_DIR/duty_pause"
  for helper in duty_pause_sound duty_pause_sound.so; do
    [ -f "$(dirname "$program")/$helper" ] && cp "$(dirname "$program")/$helper" "$E2E_APP_DIR/"
  done
  started="$(now_ms)"
  (cd "$E2E_APP_DIR" && HOME="$home" XDG_CACHE_HOME="$home/.cache" exec ./duty_pause >program.log 2>&1) &
  E2E_APP_PID=$!
  mapped="$(first_after "$started" map)"
  e2e_wait_window 2>/dev/null
  e2e_wait_window_height 507
  sleep 3 # the welcome sound has played
  rss1="$(rss_kib)"
  clicked="$(now_ms)"
  e2e_click 364 272
  # Work starts: the window goes to the tray; its end maps it again.
  clicked="$(first_after "$clicked" unmap)"
  shown="$(first_after "$clicked" map)"
  sleep 4 # the ringtone plays
  rss2="$(rss_kib)"
  kill "$E2E_APP_PID" 2>/dev/null
  wait "$E2E_APP_PID" 2>/dev/null
  E2E_APP_PID=""
  [ "${SOUND_BENCH_WARM:-0}" = 1 ] || rm -rf "$home"
  echo "$((mapped - started)) $rss1 $((shown - clicked - 6000)) $rss2"
}

printf '%-4s %-40s %10s %12s %14s %12s\n' round program "mapped ms" "RSS KiB" "end late ms" "RSS KiB"
printf '%-4s %-40s %10s %12s %14s %12s\n' "" "" "at start" "after start" "(cold cache)" "after ring"
: >"$E2E_TMP/results"
for ((r = 1; r <= rounds; r++)); do
  for p in "${programs[@]}"; do
    result="$(run_once "$p")"
    echo "$p $result" >>"$E2E_TMP/results"
    printf '%-4s %-40s %10s %12s %14s %12s\n' "$r" "$(basename "$(dirname "$(dirname "$p")")")/${p##*/}" $result
  done
done
echo "medians (ratio to the first program):"
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
first=""
for p in "${programs[@]}"; do
  line=""
  for column in 2 3 4 5; do
    line+="$(awk -v p="$p" -v c=$column '$1 == p { print $c }' "$E2E_TMP/results" | median) "
  done
  [ -n "$first" ] || first="$line"
  printf '%-45s %10s %12s %14s %12s' "$p" $line
  awk -v a="$line" -v b="$first" 'BEGIN { split(a, x); split(b, y); printf "  (start %.2fx, RSS %.2fx and %.2fx)\n", x[1] / y[1], x[2] / y[2], x[4] / y[4] }'
done
