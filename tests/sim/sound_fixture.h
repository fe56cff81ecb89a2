// The sound output on the small line with a recording kit: each entry point keeps what a kit
// would hold per slot (wave, playing, loop, volume, frequency) and the stream, and logs its call,
// so a test sees what the output asked of the kit. The plain player is recorded the same way.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "model/temp_folder.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "scripted_shell.h"
#include "services/busy_lock.h"
#include "services/message_list.h"
#include "sim/sim_line_fixture.h"
#include "sim/sound_output.h"

namespace soundsim {

struct KitSlot {
    std::string wave;  // path given to LoadWave; empty: no wave
    bool playing = false;
    bool loop = false;
    int volume = 0;
    int frequency = 0;
};

struct FakeKit {
    bool present = true;  // the library can be loaded
    int initResult = 1;
    int focusResult = 1;
    int waveRate = 11025;  // the frequency every loaded wave starts with
    std::map<int, KitSlot> slots;
    std::string stream;  // open stream file; empty: none
    bool streamPlaying = false;
    bool streamLoop = false;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, unsigned>> plain;  // path ("" stops) and flags
    void* initWindow = nullptr;
    int initArgs[4] = {};
};
inline FakeKit g_kit;
inline int g_kitModule;

inline void Log(const std::string& s) { g_kit.calls.push_back(s); }
inline std::string Num(int v) { return std::to_string(v); }

extern "C" {
inline int KitInit(void* window, int rate, int bits, int channels, int slots) {
    Log("Init");
    g_kit.initWindow = window;
    g_kit.initArgs[0] = rate;
    g_kit.initArgs[1] = bits;
    g_kit.initArgs[2] = channels;
    g_kit.initArgs[3] = slots;
    return g_kit.initResult;
}
inline int KitRelease() {
    Log("Release");
    g_kit.slots.clear();
    return 1;
}
inline int KitLoadWave(int slot, const char* path) {
    Log("LoadWave " + Num(slot) + " " + path);
    KitSlot s;
    s.wave = path;
    s.frequency = g_kit.waveRate + slot;  // distinct per slot, so a mix-up shows
    g_kit.slots[slot] = s;
    return 1;
}
inline int KitDeleteWave(int slot) {
    Log("DeleteWave " + Num(slot));
    g_kit.slots.erase(slot);
    return 1;
}
inline int KitDeleteWaveAll() {
    Log("DeleteWaveAll");
    g_kit.slots.clear();
    return 1;
}
inline int KitOpenStream(const char* path, int bufferMs) {
    Log("OpenStream " + std::string(path) + " " + Num(bufferMs));
    g_kit.stream = path;
    g_kit.streamPlaying = false;
    return 1;
}
inline int KitCloseStream() {
    Log("CloseStream");
    g_kit.stream.clear();
    g_kit.streamPlaying = false;
    return 1;
}
inline int KitPlay(int slot, int loop) {
    Log("Play " + Num(slot) + " " + Num(loop));
    KitSlot& s = g_kit.slots[slot];
    s.playing = true;
    s.loop = loop != 0;
    return 1;
}
inline int KitStop(int slot) {
    Log("Stop " + Num(slot));
    g_kit.slots[slot].playing = false;
    return 1;
}
inline int KitPlayStream(int loop) {
    Log("PlayStream " + Num(loop));
    g_kit.streamPlaying = !g_kit.stream.empty();
    g_kit.streamLoop = loop != 0;
    return 1;
}
inline int KitStopStream() {
    Log("StopStream");
    g_kit.streamPlaying = false;
    return 1;
}
inline int KitGetFrequency(int slot) {
    auto it = g_kit.slots.find(slot);
    return it == g_kit.slots.end() ? 0 : it->second.frequency;
}
inline int KitSetFrequency(int slot, int hz) {
    Log("SetFrequency " + Num(slot) + " " + Num(hz));
    g_kit.slots[slot].frequency = hz;
    return 1;
}
inline int KitSetVolume(int slot, int volume) {
    Log("SetVolume " + Num(slot) + " " + Num(volume));
    g_kit.slots[slot].volume = volume;
    return 1;
}
inline int KitSetGlobalFocus(int on) {
    Log("SetGlobalFocus " + Num(on));
    return g_kit.focusResult;
}
}

// Only the entries the output uses; the others stay null, so a call of one would crash.
inline void* LoadKit(const char* name, EZS_FunctionTable* t) {
    Log(std::string("LoadKit ") + name);
    if (!g_kit.present) return nullptr;
    *t = EZS_FunctionTable{};
    t->Init = KitInit;
    t->Release = KitRelease;
    t->LoadWave = KitLoadWave;
    t->DeleteWave = KitDeleteWave;
    t->DeleteWaveAll = KitDeleteWaveAll;
    t->OpenStream = KitOpenStream;
    t->CloseStream = KitCloseStream;
    t->Play = KitPlay;
    t->Stop = KitStop;
    t->PlayStream = KitPlayStream;
    t->StopStream = KitStopStream;
    t->GetFrequency = KitGetFrequency;
    t->SetFrequency = KitSetFrequency;
    t->SetVolume = KitSetVolume;
    t->SetGlobalFocus = KitSetGlobalFocus;
    return &g_kitModule;
}
inline void FreeKit(void* module) { Log(module == &g_kitModule ? "FreeKit" : "FreeKit <other>"); }
inline bool PlayPlain(const char* path, unsigned flags) {
    g_kit.plain.emplace_back(path ? path : "", flags);
    return true;
}

// Installs the recording kit and the recording plain player as the sound platform while it lives.
class FakeSoundPlatform {
public:
    FakeSoundPlatform() {
        g_kit = FakeKit{};
        SoundPlatform p;
        p.loadKit = LoadKit;
        p.freeKit = FreeKit;
        p.playPlain = PlayPlain;
        saved_ = SetSoundPlatform(p);
    }
    ~FakeSoundPlatform() { SetSoundPlatform(saved_); }
    FakeSoundPlatform(const FakeSoundPlatform&) = delete;
    FakeSoundPlatform& operator=(const FakeSoundPlatform&) = delete;

private:
    SoundPlatform saved_;
};

// A train file's motor table section: n rows of no sound ("-1,0,0") with the given rows set.
inline std::string MotorSection(const char* name, int n, const std::map<int, std::string>& rows = {}) {
    std::string s = std::string("#") + name + "\n";
    for (int i = 0; i < n; ++i) {
        auto it = rows.find(i);
        s += (it == rows.end() ? std::string("-1,0,0") : it->second) + "\n";
    }
    return s;
}

// A train file: a header line, then the four motor tables of n rows with the rows given per table.
inline std::string TrainFile(int n, const std::map<int, std::string> (&rows)[kMotorTableCount] = {}) {
    std::string s = "velmora train sound test\n";
    for (int k = 0; k < kMotorTableCount; ++k) s += MotorSection(kMotorTableNames[k], n, rows[k]);
    return s;
}

// The small line with two trains at the first two platforms, sound folders in a scratch folder,
// a main window whose file dialog the test answers, and the recording kit installed.
class SoundTest : public simtest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        for (int i = 0; i < kFolderSlots; ++i) savedFolders_.push_back(g_folderTable[i]);
        const struct {
            int slot;
            const char* sub;
        } folders[] = {{kFolderSystemTemp, "temp\\"},   {kFolderSoundOpen, "open\\"},
                       {kFolderSoundClose, "close\\"}, {kFolderSoundAtc, "atc\\"},
                       {kFolderSoundStation, "station\\"}};
        for (const auto& f : folders) {
            plat::CopyText(g_folderTable[f.slot], kFolderPathSize, temp_.In(f.sub));
            plat::CreateFolders(g_folderTable[f.slot]);
        }
        g_busyLock = &lock_;
        g_soundManager = &sound_;  // the train step and the state changes call it

        simtest::BuildLine();
        Series& s = g_series[1];
        plat::CopyText(s.doorOpenSound, "open1.wav");
        plat::CopyText(s.doorCloseSound, "close1.wav");
        plat::CopyText(s.atcSound, "atc1.wav");
        for (int st = 1; st <= g_stationCount; ++st)
            plat::FormatText(g_stations[st].melodyFile, sizeof g_stations[st].melodyFile, "melody%d.wav", st);
        dia1_ = simtest::AddDiagram("101", {{simtest::PlatformRail(1), 21600, DEV_DEPARTURE},
                                             {simtest::PlatformRail(3), 22200, DEV_ARRIVAL}});
        dia2_ = simtest::AddDiagram("103", {{simtest::PlatformRail(2), 21660, DEV_DEPARTURE},
                                             {simtest::PlatformRail(3), 22200, DEV_ARRIVAL}});
        train1_ = simtest::AddTrain(dia1_, simtest::PlatformRail(1));
        train2_ = simtest::AddTrain(dia2_, simtest::PlatformRail(2));
        simtest::Settle();
        g_simTime = 21000;
        g_subTickCounter = 0;
    }
    void TearDown() override {
        sound_.StopDirectSound();
        g_soundManager = nullptr;
        g_subTickCounter = 0;
        g_busyLock = nullptr;
        for (int i = 0; i < kFolderSlots; ++i) plat::CopyText(g_folderTable[i], kFolderPathSize, savedFolders_[i]);
        SimTest::TearDown();
    }

    // Sound on at the normal pace, following train 1, with or without the kit.
    void Ready(bool kit) {
        sound_.SetSound(1);
        if (kit) sound_.StartDirectSound();
        sound_.LoadTrainSounds(train1_);
        g_kit.calls.clear();
        g_kit.plain.clear();
    }

    // The messages since the list was last cleared, oldest first; an empty line reads "".
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (int back = kMessageLines - 1; back >= 0; --back) {
            const std::string m = messages_.GetMessage(back);
            if (!m.empty()) out.push_back(m == "　" ? "" : m);
        }
        return out;
    }

    std::string Folder(int slot) const { return g_folderTable[slot]; }
    const KitSlot& Slot(int s) { return g_kit.slots[s]; }

    // Writes the train file beside the test's waves and lets the file dialog choose it.
    std::string ChooseTrainFile(const std::string& text, const char* name = "Train.dat") {
        temp_.Write(name, text);
        const std::string path = temp_.In(name);
        shell_.fileDialog = [this, path](const FileDialogRequest& r, std::string* chosen) {
            request_ = r;
            *chosen = path;
            return true;
        };
        return path;
    }
    // Loads a train-sound set of the rows given per table (n rows each).
    void LoadSet(int n, const std::map<int, std::string> (&rows)[kMotorTableCount]) {
        ChooseTrainFile(TrainFile(n, rows));
        sound_.LoadBveSoundSet();
        ASSERT_TRUE(sound_.IsBveSoundSetLoaded());
        g_kit.calls.clear();
    }

    FakeSoundPlatform platform_;
    TempFolder temp_;
    FileDialogRequest request_;
    int shellHandle_ = 0;
    ScriptedShell shell_{&shellHandle_};
    BusyLock lock_{&shellHandle_};
    SoundManager sound_{&shell_};
    int dia1_ = 0, dia2_ = 0, train1_ = 0, train2_ = 0;

private:
    std::vector<std::string> savedFolders_;
};

}  // namespace soundsim
