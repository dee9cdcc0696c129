#!/usr/bin/env bash
# Sound really reaches the audio output, judged by what a private PulseAudio server's null sink
# received (its monitor recorded), never by the player's state. The built-in WAV from memory and
# an MP3 played three times in a row are heard; stopping all sound cuts the MP3 short; a program
# killed outright leaves no sound playing; the real program plays its welcome sound at start, a
# chosen ringtone once at the end of work and the built-in rest-end ringtone five times in a row at
# the end of a rest; with no audio server at all nothing hangs. The periods last 6 s (the program reads the minutes as a number: "0.1").
set -u
. "$(dirname "$0")/lib.sh"

e2e_init audio
e2e_require sox
e2e_require_probe
mp3="$E2E_SOURCE_DIR/resources/made/ringtone_rest_end_default.mp3"
[ -f "$mp3" ] || e2e_fail "no MP3 at $mp3"

# What one play of the MP3 gives at the sink: its length, and how long it is audible (its tail
# fades below the level), from the file decoded into the recording's format.
LEVEL=50
sox "$mp3" -t raw -r 8000 -c 1 -e signed -b 16 "$E2E_TMP/reference.raw" ||
  e2e_fail "sox cannot decode $mp3"
length="$(awk -v b="$(e2e_record_bytes "$E2E_TMP/reference.raw")" 'BEGIN { printf "%.2f", b / 16000 }')"
one_play="$(e2e_audio_seconds "$E2E_TMP/reference.raw" $LEVEL)"
e2e_log "the MP3 lasts $length s, audible for $one_play s"
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }
times() { awk -v a="$1" -v b="$2" -v d="${4:-1}" 'BEGIN { printf "%.2f", a * b / d }'; }

# Plays of the MP3 heard in a recording from byte OFFSET on: its audible time and its span, checked
# against COUNT plays. Prints what it found.
expect_plays() {
  local file="$1" offset="$2" count="$3" what="$4" audible span
  audible="$(e2e_audio_seconds "$file" $LEVEL "$offset")"
  span="$(e2e_audio_span "$file" $LEVEL "$offset")"
  e2e_log "$what: audible $audible s over $span s (one play: $one_play s of $length s)"
  if [ "$count" -eq 1 ]; then
    at_least "$audible" "$(times "$one_play" 0.7)" || e2e_fail "$what: less than one play heard"
    at_least "$(times "$one_play" 1.5)" "$audible" || e2e_fail "$what: more than one play heard"
  else
    # Every play but the last lasts the whole file; the last one at least its audible part.
    at_least "$audible" "$(times "$one_play" $((count * 10 - 5)) / 10)" ||
      e2e_fail "$what: $audible s audible, not $count plays"
    at_least "$span" "$(times "$length" $((count * 10 - 5)) / 10)" ||
      e2e_fail "$what: heard over $span s, not $count plays in a row"
  fi
}

probe() { QT_QPA_PLATFORM=offscreen timeout 60 "$E2E_PROBE" "$@" 2>>"$E2E_TMP/probe.log"; }

e2e_start_pulse

# WAV data from memory.
e2e_record_start "$E2E_TMP/wav.raw"
out="$(probe wav)" || e2e_fail "runtime probe failed: $out"
e2e_record_stop
grep -q "audio output: yes" <<<"$out" || e2e_fail "no audio output seen: $out"
peak="$(e2e_audio_peak "$E2E_TMP/wav.raw")"
e2e_log "WAV: peak $peak, $(e2e_audio_seconds "$E2E_TMP/wav.raw") s audible"
[ "$peak" -gt 2000 ] || e2e_fail "the WAV sound was silent at the output (peak $peak)"

# An MP3 file three times in a row.
e2e_record_start "$E2E_TMP/mp3.raw"
out="$(probe mp3 "$mp3" 3)" || e2e_fail "runtime probe failed: $out"
e2e_record_stop
expect_plays "$E2E_TMP/mp3.raw" 0 3 "MP3 x3"

# Stopping all sound ends the MP3 at once (1 s after it began, of a 3 s file).
e2e_record_start "$E2E_TMP/stop.raw"
out="$(probe stop "$mp3")" || e2e_fail "runtime probe failed: $out"
e2e_record_stop
heard="$(e2e_audio_seconds "$E2E_TMP/stop.raw" $LEVEL)"
e2e_log "MP3 stopped: audible $heard s"
at_least "$heard" 0.1 || e2e_fail "the MP3 to be stopped was never heard"
at_least 1.8 "$heard" || e2e_fail "stopping all sound did not end the MP3 ($heard s heard)"

# A program killed outright takes its sound with it: the helper playing its MP3 (ten plays' worth
# in one file) ends at once, not when the file is over.
for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$mp3"; done >"$E2E_TMP/long.mp3"
QT_QPA_PLATFORM=offscreen "$E2E_PROBE" mp3 "$E2E_TMP/long.mp3" 1 >/dev/null 2>>"$E2E_TMP/probe.log" &
probe_pid=$!
helper=""
for _ in $(seq 1 200); do
  helper="$(cat /proc/$probe_pid/task/*/children 2>/dev/null | tr ' ' '\n' | grep . | head -1)"
  [ -n "$helper" ] && break
  sleep 0.05
done
[ -n "$helper" ] || e2e_fail "the probe started no sound helper"
sleep 1
kill -9 "$probe_pid"
wait "$probe_pid" 2>/dev/null
for _ in $(seq 1 50); do
  state="$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$helper/stat" 2>/dev/null)"
  [ -z "$state" ] || [ "$state" = Z ] && break
  sleep 0.1
done
[ -z "$state" ] || [ "$state" = Z ] || e2e_fail "the sound helper $helper outlived its killed program"
e2e_log "a killed program's sound helper ended with it"

# The real program, on a first start of the sound stack (empty caches): the welcome sound at
# start; work ends with the chosen ringtone, once; a rest ends with the built-in one, five times.
e2e_start_display
export HOME="$E2E_TMP/home" XDG_CACHE_HOME="$E2E_TMP/home/.cache"
mkdir -p "$XDG_CACHE_HOME"
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
cp "$mp3" "$E2E_TMP/chosen.mp3"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n工作时间=0.1\r\n休息时间=0.1\r\n工作结束铃音=%s\r\n' \
  "$E2E_TMP/chosen.mp3" | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"
e2e_record_start "$E2E_TMP/program.raw"
e2e_start_program
e2e_wait_window
e2e_wait_window_height 507
e2e_wait_sound_over "$E2E_TMP/program.raw" 0 1 30
peak="$(e2e_audio_peak "$E2E_TMP/program.raw")"
e2e_log "program's welcome sound: peak $peak"
[ "$peak" -gt 2000 ] || e2e_fail "the program's welcome sound was not heard (peak $peak)"

# run_period LABEL: clicks the run button (24,152 680x240) and waits until the period has begun
# (the button changes) and its start sound is over; OFFSET is where the recording stood then. Then
# waits for the sound that follows, the ringtone at the period's end, to be over.
run_period() {
  local clicked
  e2e_remember_region 24 152 680 240
  clicked="$(e2e_record_bytes "$E2E_TMP/program.raw")"
  e2e_click 364 272
  e2e_wait_region_differs 10
  e2e_wait_sound_over "$E2E_TMP/program.raw" "$clicked" 1 30
  OFFSET="$(e2e_record_bytes "$E2E_TMP/program.raw")"
  e2e_log "$1 began"
  e2e_wait_sound_over "$E2E_TMP/program.raw" "$OFFSET" 2 60 $LEVEL
}
run_period work
expect_plays "$E2E_TMP/program.raw" "$OFFSET" 1 "the chosen work-end ringtone"
run_period rest
expect_plays "$E2E_TMP/program.raw" "$OFFSET" 5 "the built-in rest-end ringtone"
e2e_record_stop

# Without any audio server: silence, and everything returns promptly.
e2e_stop_pulse
start=$SECONDS
out="$(probe wav)" || e2e_fail "runtime probe failed without a server: $out"
out2="$(probe mp3 "$mp3" 3)" || e2e_fail "runtime probe failed without a server: $out2"
grep -q "audio output: no" <<<"$out" || e2e_fail "an audio output was reported without a server"
grep -q "plays begun: 0" <<<"$out2" || e2e_fail "an MP3 began without a server: $out2"
[ $((SECONDS - start)) -lt 15 ] || e2e_fail "playing without a server took $((SECONDS - start)) s"
e2e_log "ok"
