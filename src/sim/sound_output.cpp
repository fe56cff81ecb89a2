#include "sim/sound_output.h"

SoundManager* g_soundManager = nullptr;

// Not built yet: silent.
void SoundManager::PlayDoorOpenSound(int) {}
void SoundManager::PlayDoorCloseSound(int) {}
void SoundManager::PlayDepartureMelody(int) {}
void SoundManager::StopTrainSound(int) {}
void SoundManager::PlayAtcSound(int) {}
void SoundManager::StopAll() {}
void SoundManager::UpdateRunningSound() {}
