#!/usr/bin/env bash
# The built-in sounds, synthesised from scratch with SoX (and LAME for the ringtones).
#
# Every note is a sum of sine partials, each with its own exponential decay (higher partials die
# sooner, as on a struck bar or a small bell). Notes are laid on a time line, mixed in floating
# point, given a little room reverberation, normalised to a fixed peak and only then turned into
# the delivered sample format, so no file clips and every file starts and ends in silence.
#
# Usage: sounds.sh OUT_DIR   (needs sox, soxi, lame and awk)
set -euo pipefail
export LC_ALL=C     # decimal points in the numbers handed to sox, whatever the locale

OUT=${1:?usage: sounds.sh OUT_DIR}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

SOX=(sox -R -V1)   # repeatable (fixed dither seed), quiet
RATE=44100         # every sound is made at this rate and resampled at the end when needed
FLOAT=(-r "$RATE" -b 32 -e floating-point)

# SoX's logarithmic fade falls by about 100 dB over its length, i.e. an exponential with a time
# constant of length / 11.5; a fade of 11.5 * tau gives the decay e^(-t/tau).
decay_len() { awk -v t="$1" 'BEGIN { printf "%.4f", t * 11.5 }'; }

# Note frequency from a name such as C5, F#4, Bb5 (A4 = 440 Hz, equal temperament).
freq() {
  awk -v n="$1" 'BEGIN {
    split("C D E F G A B", names, " "); split("0 2 4 5 7 9 11", semis, " ")
    letter = substr(n, 1, 1); rest = substr(n, 2); acc = 0
    if (substr(rest, 1, 1) == "#") { acc = 1; rest = substr(rest, 2) }
    else if (substr(rest, 1, 1) == "b") { acc = -1; rest = substr(rest, 2) }
    for (i = 1; i <= 7; i++) if (names[i] == letter) s = semis[i]
    midi = (rest + 1) * 12 + s + acc
    printf "%.3f", 440 * 2 ^ ((midi - 69) / 12)
  }'
}

# note OUT NAME LENGTH TIMBRE: one struck note, mono, float, LENGTH seconds.
# A timbre is a list of "ratio:amplitude:tau" partials; ATTACK is the strike's rise time.
ATTACK=0.004
note() {
  local out=$1 f len=$3 parts=() i=0 p ratio amp tau dl
  f=$(freq "$2")
  for p in $4; do
    IFS=: read -r ratio amp tau <<<"$p"
    dl=$(decay_len "$tau")
    # A partial is made longer than the note so that its decay curve is not cut short, then trimmed.
    "${SOX[@]}" -n "${FLOAT[@]}" -c 1 "$WORK/part$i.wav" \
      synth "$dl" sine "$(awk -v f="$f" -v r="$ratio" 'BEGIN { printf "%.3f", f * r }')" \
      fade l 0 "$dl" "$dl" trim 0 "$len"
    parts+=(-v "$amp" "$WORK/part$i.wav")
    i=$((i + 1))
  done
  # The note's end is faded (a damped bar), never cut: a cut would click.
  local damp
  damp=$(awk -v l="$len" 'BEGIN { d = l / 3; if (d > 0.15) d = 0.15; printf "%.4f", d }')
  if [ $i -eq 1 ]; then
    "${SOX[@]}" "${parts[@]}" "$out" fade q "$ATTACK" "$len" "$damp"
  else
    "${SOX[@]}" -m "${parts[@]}" "$out" fade q "$ATTACK" "$len" "$damp"
  fi
}

# melody OUT TOTAL TIMBRE "onset:name:length:volume[:pan]"... : the notes mixed on a time line,
# stereo, pan from -1 (left) to 1 (right).
melody() {
  local out=$1 total=$2 timbre=$3 inputs=() k=0 ev onset name len vol pan l r
  shift 3
  for ev in "$@"; do
    IFS=: read -r onset name len vol pan <<<"$ev"
    pan=${pan:-0}
    note "$WORK/note.wav" "$name" "$len" "$timbre"
    read -r l r < <(awk -v p="$pan" 'BEGIN { printf "%.3f %.3f\n", sqrt((1 - p) / 2) * 1.414, sqrt((1 + p) / 2) * 1.414 }')
    "${SOX[@]}" "$WORK/note.wav" "$WORK/ev$k.wav" remix "1v$l" "1v$r" pad "$onset"
    inputs+=(-v "$vol" "$WORK/ev$k.wav")
    k=$((k + 1))
  done
  # A silent bed fixes the total length whatever the last note's length is.
  "${SOX[@]}" -n "${FLOAT[@]}" -c 2 "$WORK/bed.wav" trim 0 "$total"
  "${SOX[@]}" -m -v 1 "$WORK/bed.wav" "${inputs[@]}" "$out" trim 0 "$total"
}

# finish IN OUT PEAK_DB FADE_OUT FORMAT...: room, gentle top cut, peak level, end fade, format.
finish() {
  local in=$1 out=$2 peak=$3 fade=$4 len
  shift 4
  len=$(soxi -D "$in")
  "${SOX[@]}" "$in" "$WORK/fin.wav" highpass 60 lowpass 7000 reverb 25 60 40 80 0 -10 \
    trim 0 "$len" fade q 0.003 "$len" "$fade" norm "$peak"
  "${SOX[@]}" "$WORK/fin.wav" "$@" "$out"
}

# Timbres. Bell: almost harmonic, bright at the strike, mellow in the tail. Marimba: the bar's
# fundamental with its 4th partial (about 3.9x) dying fast. Soft: a round cue for short prompts.
BELL="1:1:0.55 2:0.28:0.22 3:0.10:0.10 4.2:0.05:0.05 5.4:0.02:0.03"
MARIMBA="1:1:0.30 3.93:0.22:0.04 9.2:0.03:0.015"
SOFT="1:1:0.16 2:0.15:0.06 3:0.04:0.03"

# Welcome: a rising C major arpeggio that settles on a soft chord, spread across the stereo field.
melody "$WORK/welcome.wav" 2.0 "$BELL" \
  0.00:C5:2.0:0.55:-0.45 0.14:E5:1.86:0.50:-0.15 0.28:G5:1.72:0.48:0.15 0.42:C6:1.58:0.50:0.45 \
  0.42:C4:1.58:0.25:0
finish "$WORK/welcome.wav" "$OUT/sound_welcome.wav" -3 0.35 -r 44100 -c 2 -b 16 -e signed-integer

# Period start: two soft notes a fourth apart, rising, with a rounded attack.
ATTACK=0.012 melody "$WORK/start.wav" 0.5 "$SOFT" 0.00:G5:0.5:0.8 0.13:C6:0.37:0.9
finish "$WORK/start.wav" "$OUT/sound_period_start.wav" -4 0.08 -c 1 -r 8000 -b 16 -e signed-integer

# Confirm: a short rising "question" of two marimba notes.
melody "$WORK/confirm.wav" 0.35 "$MARIMBA" 0.00:A5:0.35:0.8 0.10:E6:0.25:0.9
finish "$WORK/confirm.wav" "$OUT/sound_confirm.wav" -3 0.06 -c 1 -r 22050 -b 8 -e unsigned-integer

# Ringtone at the end of work: an unhurried descending bell phrase that resolves, time to rest.
melody "$WORK/work_end.wav" 4.6 "$BELL" \
  0.00:E5:1.0:0.55:-0.2 0.30:G5:1.0:0.50:0.2 0.60:A5:1.0:0.50:0.2 0.90:G5:1.2:0.55:-0.1 \
  1.50:E5:1.0:0.50:-0.2 1.80:D5:1.2:0.50:0.1 2.10:C5:2.5:0.60:0 2.10:G4:2.5:0.25:-0.3 \
  2.10:E5:2.5:0.20:0.3
finish "$WORK/work_end.wav" "$WORK/work_end_16.wav" -2 0.5 -r 44100 -c 1 -b 16 -e signed-integer
lame --quiet --noreplaygain -b 64 -m m "$WORK/work_end_16.wav" "$OUT/ringtone_work_end_default.mp3"

# Ringtone at the end of a rest (played five times in a row): a bright marimba call, rising, with a
# short breath at the end so that the repeats stay apart.
melody "$WORK/rest_end.wav" 3.0 "$MARIMBA" \
  0.00:C5:0.6:0.60:-0.2 0.20:E5:0.6:0.55:0 0.40:G5:0.6:0.55:0.2 0.70:E5:0.6:0.50:0 \
  0.90:G5:0.6:0.55:0.2 1.10:C6:1.6:0.60:0 1.10:G5:1.6:0.25:0 1.10:E5:1.6:0.20:0
finish "$WORK/rest_end.wav" "$WORK/rest_end_16.wav" -2 0.6 -r 44100 -c 1 -b 16 -e signed-integer
lame --quiet --noreplaygain -b 64 -m m "$WORK/rest_end_16.wav" "$OUT/ringtone_rest_end_default.mp3"
