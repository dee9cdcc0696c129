#!/usr/bin/env bash
# Sound really reaches the audio output: a private PulseAudio server with a null sink, whose
# monitor is recorded. The built-in WAV from memory and an MP3 file (played twice in a row) are
# heard; stopping all sound cuts the MP3 short; the real program plays its welcome sound when it
# starts; and with no audio server at all nothing hangs.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init audio
: "${E2E_PROBE:=$E2E_BUILD_DIR/tests/qt/runtime_probe}"
[ -x "$E2E_PROBE" ] || e2e_fail "no runtime probe at $E2E_PROBE (build first)"
mp3="$E2E_SOURCE_DIR/resources/made/ringtone_rest_end_default.mp3"  # about 3.1 s
[ -f "$mp3" ] || e2e_fail "no MP3 at $mp3"

probe() { QT_QPA_PLATFORM=offscreen timeout 30 "$E2E_PROBE" "$@" 2>>"$E2E_TMP/probe.log"; }
elapsed_ms() { sed -n 's/^played: [a-z]*, \([0-9]*\) ms$/\1/p' <<<"$1"; }

e2e_start_pulse

# WAV data from memory.
e2e_record_start "$E2E_TMP/wav.raw"
out="$(probe wav)" || e2e_fail "runtime probe failed: $out"
e2e_record_stop
grep -q "audio output: yes" <<<"$out" || e2e_fail "no audio output seen: $out"
peak="$(e2e_audio_peak "$E2E_TMP/wav.raw")"
e2e_log "WAV: peak $peak, $(e2e_audio_seconds "$E2E_TMP/wav.raw") s audible"
[ "$peak" -gt 2000 ] || e2e_fail "the WAV sound was silent at the output (peak $peak)"

# An MP3 file two times in a row.
e2e_record_start "$E2E_TMP/mp3.raw"
out="$(probe mp3 "$mp3" 2)" || e2e_fail "runtime probe failed: $out"
e2e_record_stop
peak="$(e2e_audio_peak "$E2E_TMP/mp3.raw")"
ms="$(elapsed_ms "$out")"
e2e_log "MP3 x2: peak $peak, played for $ms ms"
[ "$peak" -gt 2000 ] || e2e_fail "the MP3 was silent at the output (peak $peak)"
[ "${ms:-0}" -gt 5500 ] || e2e_fail "the MP3 did not play twice in a row ($ms ms)"

# Stopping all sound ends the MP3 at once.
out="$(probe stop "$mp3")" || e2e_fail "runtime probe failed: $out"
ms="$(elapsed_ms "$out")"
e2e_log "MP3 stopped after $ms ms"
[ "${ms:-99999}" -lt 2500 ] || e2e_fail "stopping all sound did not end the MP3 ($ms ms)"

# The real program plays its welcome sound at start (the introduction is skipped here).
e2e_start_display
E2E_APP_DIR="$E2E_TMP/app"
mkdir -p "$E2E_APP_DIR"
printf '[基本设置]\r\n软件主旨不再提示=真\r\n' | iconv -f UTF-8 -t GBK >"$(e2e_settings_file)"
e2e_record_start "$E2E_TMP/program.raw"
e2e_start_program
e2e_wait_window
sleep 2.5
e2e_record_stop
peak="$(e2e_audio_peak "$E2E_TMP/program.raw")"
e2e_log "program's welcome sound: peak $peak"
[ "$peak" -gt 2000 ] || e2e_fail "the program's welcome sound was not heard (peak $peak)"

# Without any audio server: silence, and everything returns promptly.
e2e_stop_pulse
start=$SECONDS
out="$(probe wav)" || e2e_fail "runtime probe failed without a server: $out"
out2="$(probe mp3 "$mp3" 3)" || e2e_fail "runtime probe failed without a server: $out2"
grep -q "audio output: no" <<<"$out" || e2e_fail "an audio output was reported without a server"
[ $((SECONDS - start)) -lt 15 ] || e2e_fail "playing without a server took $((SECONDS - start)) s"
e2e_log "ok"
