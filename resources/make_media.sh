#!/usr/bin/env bash
# Remakes every built-in picture and sound in resources/made/ from the sources in resources/src/.
#
#   pictures: src/pictures/NAME.svg  -> made/NAME.png   (rsvg-convert, from librsvg2-bin)
#   sounds:   src/sounds.sh          -> made/*.wav, made/*.mp3   (sox, libsox-fmt-mp3, lame)
#
# The made files are committed, so building the program needs none of these tools; run this only
# after changing a source, then commit the sources and the made files together. When optipng is
# installed the pictures are also losslessly recompressed (optional; the pixels stay the same).
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
MADE="$HERE/made"
mkdir -p "$MADE"

for tool in rsvg-convert sox soxi lame; do
  command -v "$tool" >/dev/null || {
    echo "make_media.sh: $tool is missing (Debian: librsvg2-bin, sox, libsox-fmt-mp3, lame)" >&2
    exit 1
  }
done

# Pictures: each SVG is drawn at its own declared pixel size.
for svg in "$HERE"/src/pictures/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert --format=png "$svg" -o "$MADE/$name.png"
  if command -v optipng >/dev/null; then
    optipng -quiet -o7 -strip all "$MADE/$name.png"
  fi
done

# Sounds.
bash "$HERE/src/sounds.sh" "$MADE"

echo "made:"
ls -l "$MADE"
