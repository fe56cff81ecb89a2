// The sound output of the running trains: door, melody and cab-signal sounds of the train the
// board window follows, the running and motor sounds of a train-sound set, and the wave files of
// the warnings. Sound goes through the sound kit while it is in use, else through the plain wave
// player; the core reaches both through SoundPlatform, which the program installs
// (views/common/sound_platform.h).
#pragma once

#include <vector>

#include "../../soundkit/ezsound.h"

class MainWindowBase;

// What the output needs of the sound layer, with the layer's meaning (sound_kit.h, sound.h).
// A hook left null plays nothing.
struct SoundPlatform {
    void* (*loadKit)(const char* name, EZS_FunctionTable* table) = nullptr;
    void (*freeKit)(void* module) = nullptr;
    bool (*playPlain)(const char* path, unsigned flags) = nullptr;
};
// Returns the hooks installed before.
SoundPlatform SetSoundPlatform(const SoundPlatform& platform);

// Flags of the plain player, with their Windows values.
constexpr unsigned kPlainAsync = 0x0001;
constexpr unsigned kPlainNoDefault = 0x0002;

// Wave slots of the kit.
constexpr int kMotorSlotCount = 8;  // slots 1..8: "Motor0.wav" .. "Motor7.wav"
constexpr int kRunSlot = 10;        // slots 10..12: "Run0.wav" .. "Run2.wav"; only 10 plays
constexpr int kRunSlotCount = 3;
constexpr int kDoorOpenSlot = 13;
constexpr int kDoorCloseSlot = 14;
constexpr int kAtcSlot = 15;

// Below this timer interval (ms) no sound plays.
constexpr int kSlowestSoundInterval = 100;

// One row of a motor table per 0.2 km/h.
struct MotorRow {
    int slot;    // the file's sound index + 1; 1..8 name a motor slot, anything else none
    int pitch;   // percent of the wave's own frequency
    int volume;  // 1/32 of full volume
};
constexpr int kMotorRows = 800;  // 0 .. 159.8 km/h
enum MotorTableId { kMotorP1, kMotorP2, kMotorB1, kMotorB2, kMotorTableCount };
// The section names of the train file, in table order.
extern const char* const kMotorTableNames[kMotorTableCount];

// Owned by the output: kMotorRows rows each while allocated, empty when freed.
extern std::vector<MotorRow> g_motorTables[kMotorTableCount];
// The loaded kit and its entry points; null and empty while the kit is not in use.
extern void* g_ezsModule;
extern EZS_FunctionTable g_ezsTable;

class SoundManager {
public:
    explicit SoundManager(MainWindowBase* mainWindow = nullptr);
    // Stops the kit if it is still in use.
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void StartDirectSound();
    void StopDirectSound();
    // Asks for a train file and loads its motor and running sounds and its motor tables.
    void LoadBveSoundSet();
    void LoadTrainSounds(int train);

    void SetTimerInterval(int ms);
    void SetSound(int on);
    int IsSoundOn() const { return soundOn_; }
    void SetDetailedSound(int on);
    // Sixteen timer firings per simulated second while set.
    bool IsDetailedSound() const { return detailed_ != 0; }
    bool CanPlay() const;

    void PlayDoorOpenSound(int train);
    void PlayDoorCloseSound(int train);
    void PlayAtcSound(int train);
    void PlayDepartureMelody(int train);
    void StopTrainSound(int train);
    // Also stops the running and motor sounds, whether or not sound may play now.
    void StopAll();
    void PlayWaveFile(const char* path);
    // Stops a wave PlayWaveFile started (the kit's stream, or the plain player).
    void StopWaveFile();
    void UpdateRunningSound();

    bool IsDirectSound() const { return directSound_ != 0; }
    bool IsBveSoundSetLoaded() const { return setLoaded_ != 0; }
    int FollowedTrain() const { return followedTrain_; }
    int TimerInterval() const { return interval_; }
    // The kit's frequency of motor slot 1..8 and of the running sound right after loading.
    int MotorBaseFrequency(int slot) const;
    int RunBaseFrequency() const { return runBase_; }

private:
    const EZS_FunctionTable* Kit() const;
    void* WindowHandle() const;
    bool PlaysFor(int train) const;
    // Stops the stream (closes it with closeStream) or the plain sound.
    void StopOutput(bool closeStream);
    void StopRunningSound();
    // A cab sound of the followed train: the kit's slot, or the series' file on the plain player.
    void PlayTrainSound(int train, int slot);
    // The train's door and chime waves into their kit slots (a name left empty keeps the slot).
    void LoadCabSounds(int train);

    MainWindowBase* mainWindow_;
    int followedTrain_ = 0;
    int interval_ = 1000;
    int motorBase_[kMotorSlotCount] = {};
    int runBase_ = 0;
    int soundOn_ = 0;
    int directSound_ = 0;
    int setLoaded_ = 0;
    int detailed_ = 0;
};

// The program's one sound output, made by the main window; null plays nothing.
extern SoundManager* g_soundManager;
