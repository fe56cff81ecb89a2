// The sound output of the running trains: door, melody and cab-signal sounds of the followed
// train and the running sound.
//
// NOT BUILT YET: only the calls the state changes, the train step and the tick make are here,
// and every one of them plays nothing. The kit output, the plain player, the followed train and
// the detailed sound mode come with the sound output itself.
#pragma once

class SoundManager {
public:
    void PlayDoorOpenSound(int train);
    void PlayDoorCloseSound(int train);
    void PlayDepartureMelody(int train);
    void StopTrainSound(int train);
    void PlayAtcSound(int train);
    void StopAll();
    void UpdateRunningSound();
    // Sixteen timer firings per simulated second while set; never set yet.
    bool IsDetailedSound() const { return false; }
};

// The program's one sound output, made by the main window; null plays nothing.
extern SoundManager* g_soundManager;
