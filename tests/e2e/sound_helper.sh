#!/usr/bin/env bash
# The sound helper run as the program runs it (a child told its parent's id, the sound on its
# standard input, reports on descriptor 3), against a private PulseAudio server: every built-in
# sound, many times over and several at once, ends with status 0 and not a byte on standard error
# (an abort at exit shows as status 134 and the audio library's message). WAV data it cannot play
# (empty, truncated, a size field larger than the data, not a WAV at all) ends it promptly with
# status 1 instead of leaving it waiting for data that never comes.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init sound_helper
: "${E2E_SOUND_HELPER:=$E2E_BUILD_DIR/app/duty_pause_sound}"
[ -x "$E2E_SOUND_HELPER" ] || e2e_fail "no sound helper at $E2E_SOUND_HELPER (build first)"
made="$E2E_SOURCE_DIR/resources/made"
WAVS=("$made/sound_welcome.wav" "$made/sound_period_start.wav" "$made/sound_confirm.wav")
MP3S=("$made/ringtone_rest_end_default.mp3" "$made/ringtone_work_end_default.mp3")
ROUNDS=70    # each round plays every WAV once: 210 WAV plays
MP3_ROUNDS=4 # and each MP3 this many times
WORKERS=10   # plays at once; one play lasts about 2 s, mostly the null sink's latency
DEADLINE=60  # seconds a single play may take before it counts as hung

# play OUTCOMES MODE FILE: one play as the program makes it, the helper's parent being the process
# whose id it is given (timeout, which ends it should it hang); appends "STATUS STDERR-BYTES FILE"
# to OUTCOMES and keeps a non-empty standard error beside it.
play() {
  local outcomes="$1" mode="$2" file="$3" err status
  err="$(mktemp "$E2E_TMP/err.XXXXXX")"
  if [ "$mode" = wav ]; then
    timeout -s KILL $DEADLINE bash -c 'exec "$0" wav "$PPID"' "$E2E_SOUND_HELPER" \
      <"$file" 3>/dev/null 2>"$err"
  else
    timeout -s KILL $DEADLINE bash -c 'exec "$0" mp3 "$PPID" "$1" 1' "$E2E_SOUND_HELPER" "$file" \
      </dev/null 3>/dev/null 2>"$err"
  fi
  status=$?
  echo "$status $(stat -c %s "$err") $(basename "$file")" >>"$outcomes"
  [ -s "$err" ] || rm -f "$err"
}

e2e_start_pulse

# Every built-in sound, many times, WORKERS plays at a time.
workers=()
for ((w = 0; w < WORKERS; w++)); do
  (
    for ((r = w; r < ROUNDS; r += WORKERS)); do
      for wav in "${WAVS[@]}"; do play "$E2E_TMP/outcomes.$w" wav "$wav"; done
    done
    for ((r = w; r < MP3_ROUNDS * ${#MP3S[@]}; r += WORKERS)); do
      play "$E2E_TMP/outcomes.$w" mp3 "${MP3S[r % ${#MP3S[@]}]}"
    done
  ) &
  workers+=($!)
done
wait "${workers[@]}"
cat "$E2E_TMP"/outcomes.* >"$E2E_TMP/outcomes"
plays="$(wc -l <"$E2E_TMP/outcomes")"
wav_plays="$(grep -c '\.wav$' "$E2E_TMP/outcomes")"
expected=$((ROUNDS * ${#WAVS[@]} + MP3_ROUNDS * ${#MP3S[@]}))
[ "$plays" -eq "$expected" ] || e2e_fail "$plays plays made, not $expected"
abnormal="$(awk '$1 != 0 || $2 != 0' "$E2E_TMP/outcomes")"
if [ -n "$abnormal" ]; then
  e2e_log "plays that ended abnormally (status, bytes on standard error, sound):"
  sed 's/^/    /' <<<"$abnormal" >&2
  for err in $(ls "$E2E_TMP"/err.* 2>/dev/null | head -5); do sed 's/^/    stderr: /' "$err" >&2; done
  e2e_fail "$(wc -l <<<"$abnormal") of $plays plays ($wav_plays of WAV data) ended abnormally"
fi
e2e_log "$plays plays ($wav_plays of WAV data) all ended with status 0 and nothing on standard error"

# WAV data the helper cannot play ends it with status 1. The cases are cut from a real sound:
# its RIFF header is 12 bytes, then "fmt " (size at 16) and "data" (size at 40, samples from 44).
source="$made/sound_confirm.wav"
size="$(stat -c %s "$source")"
bad="$E2E_TMP/bad"
mkdir -p "$bad"
# set_u32 FILE OFFSET VALUE: a copy of the sound with a little-endian field overwritten.
set_u32() {
  cp "$source" "$1"
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $((($3 >> 8) & 255)) \
    $((($3 >> 16) & 255)) $((($3 >> 24) & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
: >"$bad/empty.wav"
head -c 20 "$source" >"$bad/cut_in_header.wav"
head -c 44 "$source" >"$bad/no_samples.wav"
head -c $((size / 2)) "$source" >"$bad/cut_in_samples.wav"
set_u32 "$bad/huge_data_size.wav" 40 $((0x7ffffff0))
set_u32 "$bad/huge_format_size.wav" 16 $((0x7ffffff0))
printf 'not a sound at all %.0s' {1..20} >"$bad/not_a_wav.wav"
for file in "$bad"/*.wav; do
  timeout -s KILL 20 bash -c 'exec "$0" wav "$PPID"' "$E2E_SOUND_HELPER" <"$file" 3>/dev/null \
    2>>"$E2E_TMP/bad.log"
  status=$?
  [ "$status" -eq 1 ] || e2e_fail "$(basename "$file"): status $status, not 1$(
    [ "$status" -eq 137 ] && echo " (still waiting after 20 s)")"
done
e2e_log "WAV data it cannot play ends the helper with status 1 ($(ls "$bad" | wc -l) cases)"
e2e_log ok
