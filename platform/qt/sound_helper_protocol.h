// What the program and its sound helper say to each other. The helper is a small program built
// beside this one; it plays one sound and ends, so the sound stack (Qt Multimedia, the audio
// server's client, the codecs) is never loaded into the program itself.
//
//   duty_pause_sound wav PARENT          plays the WAV data open on its standard input, once
//   duty_pause_sound mp3 PARENT FILE N   plays FILE N times in a row
//   duty_pause_sound probe PARENT        only looks for an audio output
//
// PARENT is the program's process id: the helper ends at once when it is not (or no longer) its
// parent. The helper reports on descriptor REPORT_FD, one word a line, and ends when its sound is
// over (or cannot play), with one of the exit statuses below.
#pragma once

namespace platform::qt {

inline constexpr int SOUND_REPORT_FD = 3;

inline constexpr char SOUND_MODE_WAV[] = "wav";
inline constexpr char SOUND_MODE_MP3[] = "mp3";
inline constexpr char SOUND_MODE_PROBE[] = "probe";

// "output 1" or "output 0": whether there is an audio output (the first report, always).
inline constexpr char SOUND_REPORT_OUTPUT[] = "output";
// An MP3 play has started from the beginning of the file (once per play).
inline constexpr char SOUND_REPORT_BEGUN[] = "begun";

// The sound was played whole, or there was nothing to play it on (see "output 0").
inline constexpr int SOUND_EXIT_PLAYED = 0;
// The sound cannot be played: data that is not a whole sound, a file that cannot be decoded, an
// audio stack that fails or never finishes.
inline constexpr int SOUND_EXIT_CANNOT_PLAY = 1;
// Not started as described above.
inline constexpr int SOUND_EXIT_USAGE = 2;

}  // namespace platform::qt
