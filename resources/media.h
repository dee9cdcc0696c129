// The program's built-in pictures and sounds, embedded at build time from resources/made/ (see
// resources/README.md for what each one is and how to remake it). Each constant views bytes that
// live for the whole run and are constant-initialised, so they may be used from any thread and
// from other static initialisers. Copy one into a byte set with platform::Bytes(resources::NAME).
#pragma once

#include <string_view>

namespace resources {

// Sounds, played from memory.
extern const std::string_view SOUND_WELCOME;       // WAV, PCM 16-bit stereo, 44,100 Hz, 2 s
extern const std::string_view SOUND_PERIOD_START;  // WAV, PCM 16-bit mono, 8,000 Hz, 0.5 s
extern const std::string_view SOUND_CONFIRM;       // WAV, PCM 8-bit mono, 22,050 Hz, 0.35 s

// Ringtones, written to a file and played from there.
extern const std::string_view RINGTONE_WORK_END_DEFAULT;  // MP3, 44,100 Hz mono, about 4.6 s
extern const std::string_view RINGTONE_REST_END_DEFAULT;  // MP3, 44,100 Hz mono, about 3 s

// Run button pictures by cycle state (PNG with alpha).
extern const std::string_view PICTURE_READY_TO_WORK;  // 39 x 39
extern const std::string_view PICTURE_WORKING;        // 39 x 39
extern const std::string_view PICTURE_READY_TO_REST;  // 39 x 39
extern const std::string_view PICTURE_RESTING;        // 40 x 40

// Main window skins by colour scheme (PNG 233 x 100, opaque; layout in resources/README.md).
extern const std::string_view SKIN_LIGHT_BLUE;
extern const std::string_view SKIN_BRIGHT_PURPLE;

// Confirmation box: its picture (PNG 41 x 40 with alpha) and background swatches by colour scheme
// (PNG 1 x 1, opaque, #E7F3F0 and #EDEDF6).
extern const std::string_view PICTURE_MESSAGE_BOX;
extern const std::string_view SWATCH_LIGHT_BLUE;
extern const std::string_view SWATCH_BRIGHT_PURPLE;

// The window's icon, also the tray icon and the confirmation box's icon (PNG 64 x 64 with alpha).
extern const std::string_view WINDOW_ICON;

// Share strip button pictures (PNG 20 x 20 with alpha).
extern const std::string_view PICTURE_SHARE_HOME;
extern const std::string_view PICTURE_SHARE_QQ;
extern const std::string_view PICTURE_SHARE_WEIBO;
extern const std::string_view PICTURE_SHARE_QZONE;
extern const std::string_view PICTURE_SHARE_DOUBAN;

// Settings panel toggle (PNG 39 x 24 with alpha): shown while the panel is open (chevron up) and
// while it is closed (chevron down).
extern const std::string_view PICTURE_PANEL_TOGGLE_OPEN;
extern const std::string_view PICTURE_PANEL_TOGGLE_CLOSED;

}  // namespace resources
