/*
 * Plays the sounds of one followed train, through the kit's wave slots and stream while the kit
 * runs and through plain wave files otherwise. Methods ask Kit() at the moment of use, so a kit
 * that is started or stopped changes the route at the next call. LoadTrainSounds chooses the
 * train, and door, chime and melody requests for other trains are dropped by PlaysFor.
 * UpdateRunningSound, called again as the sub-ticks advance, bends the running and motor waves to
 * the speed. It stays idle until LoadBveSoundSet has read all four motor tables, and it needs the
 * kit as well, since the plain player has no part in these sounds.
 */
#include "sim/sound_output.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/series.h"
#include "model/station.h"
#include "model/train.h"
#include "platform/fs/path.h"
#include "platform/text/cp932.h"
#include "services/busy_lock.h"
#include "services/child_windows.h"
#include "services/message_list.h"
#include "services/run_state.h"
#include "services/shell_settings.h"
#include "sim/rail_access.h"
#include "sim/sim_records.h"
#include "sim/simulation_tick.h"
#include "sim/train_sound_file.h"
#include "sim/train_state.h"

SoundManager* g_soundManager = nullptr;
// The order must match MotorTableId, because the enum value is the index both here and in
// g_motorTables.
const char* const kMotorTableNames[kMotorTableCount] = {"MOTOR_P1", "MOTOR_P2", "MOTOR_B1", "MOTOR_B2"};
std::vector<MotorRow> g_motorTables[kMotorTableCount];
void* g_ezsModule = nullptr;
EZS_FunctionTable g_ezsTable{};

namespace {

// The hooks are read at each use, so a kit loaded through one set of hooks is freed through
// whichever set is installed when it stops.
SoundPlatform g_platform;

constexpr int kSilent = EZS_VOLUME_MIN;
constexpr int kStreamBufferMs = 200;

// A null path is how the callers silence the plain player; no separate stop hook exists.
void PlayPlain(const char* path, unsigned flags) {
    if (g_platform.playPlain) g_platform.playPlain(path, flags);
}

void AddMessage(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

// The cab sounds of a train: the kit slot, the sound folder and the series' file name.
struct CabSound {
    int slot;
    int folder;
    // A member pointer lets one row serve any series: series->*name yields that series' own
    // buffer.
    char (Series::*name)[256];
};
// Both LoadCabSounds and the plain branch of PlayTrainSound walk this table, so a slot and its
// file stay paired whichever way the sound goes out.
const CabSound kCabSounds[] = {
    {kDoorOpenSlot, kFolderSoundOpen, &Series::doorOpenSound},
    {kDoorCloseSlot, kFolderSoundClose, &Series::doorCloseSound},
    {kAtcSlot, kFolderSoundAtc, &Series::atcSound},
};

// The series of the train's first unit; null when the train or its unit has none.
const Series* TrainSeries(int train) {
    if (!IsTrainIndex(train)) return nullptr;
    // Each index is checked before it is used, as a train may have no unit and a unit no series.
    const int u = g_trains[train].firstUnit;
    if (!IsUnitIndex(u)) return nullptr;
    const int s = g_units[u].series;
    return s >= 0 && s < kSeriesMax ? &g_series[s] : nullptr;
}

std::string InFolder(int folder, const char* name) { return std::string(g_folderTable[folder]) + name; }

// A sound file named by the data: it lies in its sound folder, so a name that is empty or would
// lead out of that folder (a drive, a root, "..") names no sound.
bool IsSoundName(const char* name) { return plat::IsPlainRelativePath(name); }

// The row of the table that names the slot, or null.
const MotorRow* RowFor(const std::vector<MotorRow>& table, int row, int slot) {
    // Only the upper end is checked; the caller passes a row clamped to 0 or more. An empty table
    // gives null for any row, which leaves the slot silent.
    if (row >= static_cast<int>(table.size())) return nullptr;
    return table[row].slot == slot ? &table[row] : nullptr;
}

}  // namespace

SoundPlatform SetSoundPlatform(const SoundPlatform& platform) {
    SoundPlatform before = g_platform;
    g_platform = platform;
    return before;
}

SoundManager::SoundManager(MainWindowBase* mainWindow) : mainWindow_(mainWindow) {}

SoundManager::~SoundManager() {
    // Motor tables are globals and are released here only when the kit is in use, as part of
    // StopDirectSound.
    if (directSound_) StopDirectSound();
}

// The entry points count as usable only while directSound_ is set; null sends the callers to the
// plain player or makes them do nothing.
const EZS_FunctionTable* SoundManager::Kit() const { return directSound_ ? &g_ezsTable : nullptr; }

void* SoundManager::WindowHandle() const { return mainWindow_ ? mainWindow_->WindowHandle() : nullptr; }

int SoundManager::MotorBaseFrequency(int slot) const {
    // Slots count from 1 and the array from 0, so slot 8 reads motorBase_[7]; any other slot gives
    // 0.
    return slot >= 1 && slot <= kMotorSlotCount ? motorBase_[slot - 1] : 0;
}

void SoundManager::StartDirectSound() {
    if (directSound_) return;
    // Whatever the plain player still sounds is silenced before output moves to the kit.
    PlayPlain(nullptr, kPlainNoDefault);
    directSound_ = 1;
    // The entry points are gathered in a local table and copied to the global one only after the
    // start succeeded, so a failed start leaves g_ezsTable and g_ezsModule as they were.
    EZS_FunctionTable table{};
    void* module = g_platform.loadKit ? g_platform.loadKit("EZSOUND.DLL", &table) : nullptr;
    bool ok = module != nullptr;
    if (ok) {
        const bool started = table.Init(WindowHandle(), 22050, 8, 1, 16) != 0;
        ok = started && table.SetGlobalFocus(1) != 0;
        // Release pairs with an Init that succeeded; it is skipped when Init itself failed.
        if (started && !ok) table.Release();
    }
    if (!ok) {
        // Plain output goes on; a kit that loaded but did not start is unloaded again.
        if (module && g_platform.freeKit) g_platform.freeKit(module);
        directSound_ = 0;
        return;
    }
    g_ezsModule = module;
    g_ezsTable = table;
}

void SoundManager::StopDirectSound() {
    // Swapping with an empty vector gives the memory back, which clear() would not. It comes
    // before the early return, so the tables go even when no kit is in use.
    for (std::vector<MotorRow>& t : g_motorTables) std::vector<MotorRow>().swap(t);
    setLoaded_ = 0;
    if (!directSound_) return;
    // The kit must be released while its module is still loaded, since the entry points lie in
    // that module.
    g_ezsTable.Release();
    if (g_platform.freeKit) g_platform.freeKit(g_ezsModule);
    g_ezsModule = nullptr;
    g_ezsTable = EZS_FunctionTable{};
    directSound_ = 0;
}

void SoundManager::LoadBveSoundSet() {
    if (!mainWindow_) return;
    FileDialogRequest request;
    request.open = true;
    request.defaultExtension = "dat";
    request.fileName = "C:\\Program Files\\BVE\\Train\\E217\\Train.dat";
    request.filter = "BVE車両データ(*.dat)|*.dat||";
    request.owner = WindowHandle();
    std::string path;
    {
        // The braces end the hold as soon as the dialog is done, so the files are read without it.
        BusyHold hold(g_busyLock, kKindMainWindow);
        // Cancelling leaves the set loaded before, and its sounds, untouched.
        if (!mainWindow_->FileDialog(request, &path) || path.empty()) return;
    }
    void* owner = WindowHandle();
    if (!SplitTrainSoundFile(path.c_str(), owner)) {
        // Without a set nothing updates or stops the sounds of the one before: they stop here.
        StopRunningSound();
        setLoaded_ = 0;
        return;
    }
    // The waves live beside the train file. Without the kit there is nothing to load them into;
    // the tables are read all the same.
    const char* slash = plat::FindLastBackslash(path.c_str());
    // The trailing backslash is kept, so "D:\T\Train.dat" gives "D:\T\" and the wave names can be
    // appended directly.
    const std::string folder = slash ? path.substr(0, static_cast<std::size_t>(slash - path.c_str()) + 1) : "";
    if (const EZS_FunctionTable* kit = Kit()) {
        kit->DeleteWaveAll();
        for (int k = 0; k < kMotorSlotCount; ++k)
            kit->LoadWave(1 + k, plat::Format("%sMotor%d.wav", folder.c_str(), k).c_str());
        for (int k = 0; k < kRunSlotCount; ++k)
            kit->LoadWave(kRunSlot + k, plat::Format("%sRun%d.wav", folder.c_str(), k).c_str());
        // The frequencies are taken before UpdateRunningSound changes them. Later pitches are
        // scaled from these values, not from the current ones, so the scaling does not build up
        // from call to call.
        for (int k = 0; k < kMotorSlotCount; ++k) motorBase_[k] = kit->GetFrequency(1 + k);
        runBase_ = kit->GetFrequency(kRunSlot);
        // Clearing every slot took the door and chime waves of the train being ridden too; the
        // board window loads them only when it shows another train.
        LoadCabSounds(followedTrain_);
    }
    for (int k = 0; k < kMotorTableCount; ++k) {
        const std::string file = MotorTablePath(MotorTableId(k));
        if (!ReadMotorTable(file.c_str(), &g_motorTables[k], owner)) {
            // Some tables may already hold the new file's rows, so the whole set counts as not
            // loaded and UpdateRunningSound leaves them alone.
            setLoaded_ = 0;
            return;
        }
    }
    setLoaded_ = 1;
}

void SoundManager::LoadTrainSounds(int train) {
    // The index is stored even when it names no train; PlaysFor and UpdateRunningSound check it
    // again before use.
    followedTrain_ = train;
    const EZS_FunctionTable* kit = Kit();
    if (!kit) {
        PlayPlain(nullptr, 0);
        return;
    }
    if (!IsTrainIndex(train)) return;
    // A melody still streaming for the train shown before ends here.
    kit->CloseStream();
    LoadCabSounds(train);
}

void SoundManager::LoadCabSounds(int train) {
    const EZS_FunctionTable* kit = Kit();
    const Series* series = TrainSeries(train);
    if (!kit || !series) return;
    for (const CabSound& c : kCabSounds) {
        const char* name = series->*c.name;
        // The test comes before DeleteWave, so a slot is emptied only when there is a file name to
        // fill it from.
        if (!IsSoundName(name)) continue;
        kit->DeleteWave(c.slot);
        kit->LoadWave(c.slot, InFolder(c.folder, name).c_str());
    }
}

void SoundManager::SetTimerInterval(int ms) {
    interval_ = ms;
    // With 100 ms or more nothing needs stopping. Below that CanPlay is already false, but the two
    // stop methods below do not ask it and still work.
    if (!soundOn_ || ms >= kSlowestSoundInterval) return;
    StopOutput(true);
    StopRunningSound();
    AddMessage("この速度の場合、サウンドは鳴りません。");
    AddMessage("");
    // The detailed setting is dropped for good: a return to a slower speed does not bring it back.
    detailed_ = 0;
}

void SoundManager::SetSound(int on) {
    soundOn_ = on;
    if (!on) {
        StopOutput(false);
        StopRunningSound();
        AddMessage("");
        AddMessage("サウンドなしに設定されました。");
        return;
    }
    AddMessage("");
    AddMessage(interval_ >= kSlowestSoundInterval ? "サウンドありに設定されました。"
                                                  : "この速度の場合、サウンドは鳴りません。");
}

void SoundManager::SetDetailedSound(int on) {
    // The choice is kept even without a loaded set; only the messages depend on one.
    detailed_ = on;
    if (!setLoaded_) return;
    AddMessage("");
    if (!on) AddMessage("詳細サウンドなしに設定されました。");
    else if (interval_ >= kSlowestSoundInterval) AddMessage("詳細サウンドありに設定されました。");
    else AddMessage("この速度の場合、詳細サウンドは鳴りません。");
}

bool SoundManager::CanPlay() const {
    return soundOn_ && interval_ >= kSlowestSoundInterval && !IsFastSimulating() && !g_autoMeasuring;
}

bool SoundManager::PlaysFor(int train) const { return CanPlay() && train == followedTrain_ && IsTrainIndex(train); }

void SoundManager::StopOutput(bool closeStream) {
    // The kit and the plain player are alternatives, so just the one in use is stopped. Waves
    // playing in kit slots go on, as only the stream is touched.
    if (const EZS_FunctionTable* kit = Kit()) {
        if (closeStream) kit->CloseStream();
        else kit->StopStream();
    } else {
        PlayPlain(nullptr, 0);
    }
}

void SoundManager::StopRunningSound() {
    const EZS_FunctionTable* kit = Kit();
    if (!kit || !setLoaded_) return;
    for (int s = 1; s <= kMotorSlotCount; ++s) kit->Stop(s);
    // Of the three running slots only this one is ever played, so the other two need no stop.
    kit->Stop(kRunSlot);
}

void SoundManager::PlayTrainSound(int train, int slot) {
    if (!PlaysFor(train)) return;
    if (const EZS_FunctionTable* kit = Kit()) {
        kit->Play(slot, 0);
        return;
    }
    // The door sounds cut what plays; the cab-signal chime only replaces it when there is one, so a
    // series without one leaves a departure melody playing.
    if (slot != kAtcSlot) PlayPlain(nullptr, 0);
    const Series* series = TrainSeries(train);
    for (const CabSound& c : kCabSounds) {
        if (c.slot != slot || !series) continue;
        const char* name = series->*c.name;
        if (IsSoundName(name)) PlayPlain(InFolder(c.folder, name).c_str(), kPlainAsync);
    }
}

void SoundManager::PlayDoorOpenSound(int train) { PlayTrainSound(train, kDoorOpenSlot); }
void SoundManager::PlayDoorCloseSound(int train) { PlayTrainSound(train, kDoorCloseSlot); }
void SoundManager::PlayAtcSound(int train) { PlayTrainSound(train, kAtcSlot); }

void SoundManager::PlayDepartureMelody(int train) {
    if (!PlaysFor(train)) return;
    // The old sound is cut before the station is looked up, so a train at a rail without a station
    // or melody still silences what was playing.
    StopOutput(false);
    const int st = sim::RailStation(g_trains[train].headRail);
    if (!IsStationIndex(st) || !IsSoundName(g_stations[st].melodyFile)) return;
    const std::string path = InFolder(kFolderSoundStation, g_stations[st].melodyFile);
    if (const EZS_FunctionTable* kit = Kit()) {
        kit->OpenStream(path.c_str(), kStreamBufferMs);
        kit->PlayStream(0);
    } else {
        PlayPlain(path.c_str(), kPlainAsync);
    }
}

void SoundManager::StopTrainSound(int train) {
    if (PlaysFor(train)) StopOutput(false);
}

void SoundManager::StopAll() {
    // The stream is left alone while sound may not play, so a wave started by PlayWaveFile under
    // those conditions goes on.
    if (CanPlay()) StopOutput(false);
    StopRunningSound();
}

void SoundManager::PlayWaveFile(const char* path) {
    // Only the sound switch counts here: neither the timer interval nor the followed train holds
    // these waves back.
    if (!soundOn_ || !path) return;
    if (const EZS_FunctionTable* kit = Kit()) {
        kit->CloseStream();
        kit->OpenStream(path, kStreamBufferMs);
        kit->PlayStream(0);
    } else {
        PlayPlain(path, kPlainAsync);
    }
}

void SoundManager::StopWaveFile() { StopOutput(true); }

void SoundManager::UpdateRunningSound() {
    const EZS_FunctionTable* kit = Kit();
    if (!CanPlay() || !setLoaded_ || !kit) return;
    // A coupling can leave the followed index past the trains; such a train stands still.
    const Train* t = IsTrainIndex(followedTrain_) ? &g_trains[followedTrain_] : nullptr;
    // With k = 0 this is last second's speed and with k = 8 the middle: 92160 and 93184 (90 and 91
    // km/h at 1024 per km/h) give 92672, or 90.5 km/h.
    const int k = g_subTickCounter & 15;
    // From last second's speed to this second's over the sixteen sub-ticks.
    const std::int64_t v =
        t ? (std::int64_t(t->prevSpeedFine) * (16 - k) + std::int64_t(t->speedFine) * k) >> 4 : 0;
    if (v == 0) {
        StopRunningSound();
        return;
    }
    kit->SetVolume(kRunSlot, 0);
    kit->Play(kRunSlot, 1);
    // At 90 km/h the running sound plays at its own frequency.
    const std::int64_t run = (v / 90) * runBase_ / 1024;
    // At 45 km/h v is 46080, so a base of 22050 gives 512 * 22050 / 1024 = 11025. Near standstill
    // the division can yield 0, which is raised to 100.
    kit->SetFrequency(kRunSlot, static_cast<int>(std::clamp<std::int64_t>(run, 100, 100000)));

    // Five rows per km/h: 46080 * 5 / 1024 = row 225, which is 45 km/h. Speeds beyond the table
    // stay on its last row, 799.
    const int row = static_cast<int>(std::clamp<std::int64_t>(v * 5 / 1024, 0, kMotorRows - 1));
    const std::vector<MotorRow>* first;
    const std::vector<MotorRow>* second;
    // t is not null here, since a missing train gave v = 0 and returned above.
    if (t->state == kStateAccelerating) {
        first = &g_motorTables[kMotorP1];
        second = &g_motorTables[kMotorP2];
    } else if (t->state == kStateBraking || t->state == kStateSafetyBrake) {
        first = &g_motorTables[kMotorB1];
        second = &g_motorTables[kMotorB2];
    } else {
        // In the other states the motors are muted rather than stopped, while the running sound
        // set above goes on.
        for (int s = 1; s <= kMotorSlotCount; ++s) kit->SetVolume(s, kSilent);
        return;
    }
    for (int s = 1; s <= kMotorSlotCount; ++s) {
        // A row names one slot, so at most two motor waves sound at once, one from each table.
        // When both tables name the same slot, the first table's pitch and volume win.
        const MotorRow* r = RowFor(*first, row, s);
        if (!r) r = RowFor(*second, row, s);
        if (!r) {
            kit->SetVolume(s, kSilent);
            continue;
        }
        kit->Play(s, 1);
        // Volume 32 gives 9984 - 10000 = -16 and volume 0 gives -10000. The product is made in 64
        // bits and clamped, so an outsized value from the file cannot wrap.
        kit->SetVolume(s, simrail::ClampToInt(std::int64_t(r->volume) * 312 - 10000));
        // The pitch is a percentage: 150 on a base of 22050 gives 33075.
        kit->SetFrequency(s, simrail::ClampToInt(std::int64_t(r->pitch) * motorBase_[s - 1] / 100));
    }
}
