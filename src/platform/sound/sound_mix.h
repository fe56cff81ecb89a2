// The plain player's mix, pulled directly: for tests. The device's callback renders through the
// same function, so what a pull returns is what the device would have played.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

// true: the device stops pulling the mix (it plays silence), so the sound and the beep move only
// by PullPlainSound; false: the device pulls again. Kept across ShutdownPlainSound. Returns the
// previous setting.
bool HoldPlainSoundDevice(bool hold);

// Renders the next frames of the player's output (44100 Hz, 16-bit stereo, interleaved) into out
// and moves the sound and the beep on.
void PullPlainSound(int16_t* out, size_t frames);

}  // namespace plat
