// The share strip: five buttons that fold to the home-page button (32 pixels, no caption) a second
// after the pointer has left them and unfold, button by button, when the pointer comes onto the
// home-page button. The animations run on workers and stop when the window is closing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime.h"

namespace assistant {

// How long the pointer may be off the strip before it folds.
inline constexpr int32_t STRIP_GRACE_MS = 1000;
// The home-page button's width when folded: the strip's icon.
inline constexpr int32_t STRIP_HOME_MIN_WIDTH = 32;

// Waits the grace time; unless the pointer came back or the strip is already folded, folds it
// (Douban's button first, the home-page button last) and clears `strip_expanded`.
void collapse_share_strip();
void collapse_share_strip_thread();
// Unfolds the strip: the home-page button from 33 pixels with its caption back, then the others
// from 1 pixel, each to its full width.
void expand_share_strip();
void expand_share_strip_thread();

// Pointer handlers: every button's entry marks the pointer as over the strip (the home-page
// button's also unfolds a folded strip); every button's exit clears it and starts a fold worker.
void on_home_enter(int32_t argument);
void on_qq_enter(int32_t argument);
void on_weibo_enter(int32_t argument);
void on_qzone_enter(int32_t argument);
void on_douban_enter(int32_t argument);
void on_home_leave(int32_t argument);
void on_qq_leave(int32_t argument);
void on_weibo_leave(int32_t argument);
void on_qzone_leave(int32_t argument);
void on_douban_leave(int32_t argument);

// The ten pointer handlers, for the window's load.
std::vector<platform::EventBinding> share_strip_bindings();

}  // namespace assistant
