// The plain wave player and the system beeps, on SDL2.
//
// One sound plays at a time: a new one replaces the old, none (a null name) stops it. Beeps play
// beside it, one at a time, so a beep never cuts a sound. Output opens at the first sound; when no
// audio device can be opened nothing plays and the calls return false. The player's device runs
// at 44100 Hz, 16-bit stereo.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

// Flags of sndPlaySound, with their Windows values.
constexpr unsigned SND_SYNC = 0x0000;       // return when the sound has ended
constexpr unsigned SND_ASYNC = 0x0001;      // return at once
constexpr unsigned SND_NODEFAULT = 0x0002;  // a missing or unreadable file plays nothing
constexpr unsigned SND_LOOP = 0x0008;       // repeat until stopped (never waits)
constexpr unsigned SND_NOSTOP = 0x0010;     // fail rather than replace a sound still playing

// Plays the wave file at a program path (CP932, '\' separators, case-insensitive lookup); null
// stops the current sound. Any WAVE format SDL reads (PCM, float, ADPCM). A file that cannot be
// played stops the current sound and plays the default beep instead, unless SND_NODEFAULT.
// False when nothing could be played (or SND_NOSTOP found a sound playing).
bool sndPlaySound(const char* sound, unsigned flags);

// Beep kinds, as MessageBeep takes them: 0 default (MB_OK), 0x10 hand, 0x20 question, 0x30
// exclamation, 0x40 asterisk, 0xFFFFFFFF the simple beep. Others play the default beep.
constexpr unsigned kBeepSimple = 0xFFFFFFFFu;

// Plays the beep of the kind asynchronously. This is the sound behind MessageBeep
// (platform/sys/message_box.h): the application installs it as the beep handler.
bool PlayBeep(unsigned type);

// The beep of the kind as a RIFF WAVE file image (22050 Hz, 16-bit, mono), synthesised here.
std::vector<uint8_t> MakeBeepWave(unsigned type);

// Stops every sound and closes the output (at shut-down); the next sound opens it again.
void ShutdownPlainSound();

}  // namespace plat
