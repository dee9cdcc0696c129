#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test, and only what is missing.
# Safe to run again; runs non-interactively as root (or through sudo when it is there).
set -euo pipefail

PACKAGES=(
  # build and tests
  build-essential cmake pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
  # text, checksums, monitor power
  libc6-dev zlib1g-dev libxxhash-dev libxext-dev libx11-dev
  # the real window: Qt 6 widgets and multimedia with GStreamer's decoders
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6multimedia6
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav libgstreamer1.0-dev
  qt6-qpa-plugins libgl-dev
  # the Chinese wording of Qt's own buttons and dialogs (确定, 取消, 打开)
  qt6-translations-l10n
  # Chinese text on screen
  fonts-noto-cjk
  # end-to-end tests: a virtual screen, a tray host, clicks, screenshots, an audio sink
  xvfb xauth x11-utils xdotool imagemagick trayer pulseaudio pulseaudio-utils
  # a Wayland session: a compositor with its X server beside it, and Qt's Wayland platform
  weston xwayland qt6-wayland
  # the settings store's side-by-side benchmark: GKeyFile, Boost property_tree, SimpleIni and inih
  # (QSettings is above)
  libglib2.0-dev libboost-dev libsimpleini-dev libinih-dev
  # the stress run: every core kept busy while the suite runs (scripts/stress_test.sh)
  stress-ng
  # remaking the built-in media
  sox libsox-fmt-mp3 lame librsvg2-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
