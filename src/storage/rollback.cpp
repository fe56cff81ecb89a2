#include "storage/rollback.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "model/operation.h"
#include "model/rail.h"
#include "services/shell_settings.h"
#include "model/target.h"
#include "model/train.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sys/message_box.h"
#include "platform/sys/profile.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "services/message_list.h"
#include "services/run_state.h"

RollbackStack* g_rollbackStack = nullptr;
const char* (*g_backupSettingsFileHook)() = nullptr;
void (*g_rollbackWriteStartHook)() = nullptr;

namespace {

constexpr std::uint64_t kMegabyte = 1048576;

void ClearRunTotals() {
    if (!g_rollbackStack) return;
    g_rollbackStack->signalStopSeconds = 0;
    g_rollbackStack->terminalDelaySeconds = 0;
}

void Settle();  // the background write of the last arrival points (below)

bool ValidEntry(const RollbackStack* stack, int i) { return stack && stack->entries && i >= 0 && i < stack->count; }

void AddMessage(const char* text) {
    if (g_messageList) g_messageList->AddMessage(text);
}

void ShowWriteBox(void* owner, const char* format, const char* path) {
    if (!owner) return;
    char text[600];
    plat::FormatText(text, sizeof text, format, plat::PathForDisplay(path ? path : "").c_str());
    plat::MessageBox(owner, text, "ファイル書き込みエラー", plat::MB_OK);
}

// "%s編成 %s到着時": the train's display name and the name of the target under its head.
void ArrivalLabel(int train, char* out, std::size_t size) {
    const char* trainName = "";
    const char* targetName = "";
    if (IsTrainIndex(train)) {
        const Train& t = g_trains[train];
        trainName = t.displayName;
        const int rail = t.headRail;
        if (IsRailIndex(rail)) {
            const int target = g_rails[rail].target;
            if (IsTargetIndex(target))
                targetName = g_targets[target].name;
        }
    }
    plat::FormatText(out, size, "%s編成 %s到着時", trainName, targetName);
}

// The snapshot of the last point written to its file, kept to be filled by the next capture
// instead of making every array anew (a capture sets every part a new snapshot would hold), and
// the text of that file, most of which the next point's file repeats. Both go with the stack's
// entries and with the data they were taken from.
Snapshot* g_spareSnapshot = nullptr;
SnapshotTextCache* g_rollbackText = nullptr;

// The second snapshot and its text cache: they take the points of a second that comes while the
// spare's file is still being written, so that the simulation need not wait for that write. Each
// cache writes only its own snapshot, whose marks are against that cache's last write.
Snapshot* g_overflowSnapshot = nullptr;
SnapshotTextCache* g_overflowText = nullptr;

// The spare snapshot and its cache, or the second ones.
Snapshot*& KeptSnapshot(bool spare) { return spare ? g_spareSnapshot : g_overflowSnapshot; }
SnapshotTextCache*& KeptText(bool spare) { return spare ? g_rollbackText : g_overflowText; }

Snapshot* TakeKeptSnapshot(bool spare) {
    Snapshot*& kept = KeptSnapshot(spare);
    Snapshot* s = kept;
    kept = nullptr;
    if (s && s->withRunRecords && s->dataStamp == CurrentSnapshotDataStamp()) return s;
    DestroySnapshot(s);
    return NewSnapshot(1);
}
Snapshot* TakeSpareSnapshot() { return TakeKeptSnapshot(true); }

void PutSnapshotAside(Snapshot* s, bool spare = true) {
    Snapshot*& kept = KeptSnapshot(spare);
    DestroySnapshot(kept);
    kept = s;
}

void ForgetSpares() {
    for (const bool spare : {true, false}) {
        PutSnapshotAside(nullptr, spare);
        delete KeptText(spare);
        KeptText(spare) = nullptr;
    }
}

// The crash backup's key "stack": the settings file is rewritten whole by every key, so a value
// it holds already (as this program wrote it last, the file untouched since) is not written again.
// Written by the background write or, once that is settled, by a save of the stack's own.
struct BackupKeyWritten {
    std::string ini;
    std::string value;
    plat::FileStamp stamp;
};
BackupKeyWritten g_backupKey;

// The settings file of the crash backup, or null while it is off.
const char* BackupSettingsFile() { return g_backupSettingsFileHook ? g_backupSettingsFileHook() : nullptr; }

void RecordBackupStackIn(const char* ini, const char* path) {
    if (!ini) return;
    plat::FileStamp now;
    if (g_backupKey.ini == ini && g_backupKey.value == path && plat::GetFileStamp(ini, &now) && now == g_backupKey.stamp)
        return;
    g_backupKey.ini.clear();
    if (!plat::WritePrivateProfileString("BackupFile", "stack", path, ini) || !plat::GetFileStamp(ini, &now)) return;
    g_backupKey = BackupKeyWritten{ini, path, now};
}

void RecordBackupStack(const char* path) { RecordBackupStackIn(BackupSettingsFile(), path); }

// Step 4 of taking a point: what the entry says of it.
void DescribePoint(RollbackEntry& e, int kind, int subject, const char* label) {
    e.kind = kind;
    e.subject = kind == kRollbackArrival ? subject : 0;
    e.time = g_simTime;
    e.rollbacksSince = 0;
    if (kind == kRollbackManual)
        plat::CopyText(e.label, "手動ロールバック");
    else if (kind == kRollbackFastSimulation)
        plat::CopyText(e.label, "高速シミュレート開始時");
    else if (label)
        plat::CopyText(e.label, label);
    else
        ArrivalLabel(subject, e.label, sizeof e.label);
}

// Steps 3 to 5 of taking a point, on an entry already chosen.
void TakePoint(RollbackStack* stack, int i, int kind, int subject, const char* label = nullptr) {
    Settle();
    RollbackEntry& e = stack->entries[i];
    DestroySnapshot(e.snapshot);
    e.snapshot = TakeSpareSnapshot();
    CaptureSnapshot(e.snapshot);
    e.fileName[0] = '\0';
    e.fileStamp = plat::FileStamp();
    DescribePoint(e, kind, subject, label);
    if (stack->RollBackFile) SaveRollbackFile(stack, i, nullptr);
}

// "roll_back_<i>.csv" of the temp folder; false when it does not fit an entry's file name.
bool RollbackFilePath(int i, char (&path)[kRollbackTextSize], std::string* wanted) {
    *wanted = plat::Format("%sroll_back_%d.csv", g_folderTable[kFolderSystemTemp], i);
    if (wanted->size() >= sizeof path) return false;
    plat::CopyText(path, wanted->c_str());
    return true;
}

// One file target of a background write: the entry, its file, and what became of it.
struct FileTarget {
    int entry = 0;
    char path[kRollbackTextSize] = {};
    bool written = false;
    plat::FileStamp stamp;
};

// Writes s into the target's file through the spare of its folder, with the text cache.
enum class WriteResult { kWritten, kNotOpened, kNotClosed };
WriteResult WriteTarget(const Snapshot* s, FileTarget& t, SnapshotTextCache* cache) {
    plat::ReusedAtomicFile file(".roll_back.spare");
    std::FILE* f = file.Open(t.path);
    if (!f) return WriteResult::kNotOpened;
    // Temp data: a crash of the program keeps it, a crash of the system need not, so no sync.
    if (!WriteSnapshotFile(f, s, true, cache) || !file.Commit()) return WriteResult::kNotClosed;
    t.stamp = file.committed();
    // The file the next save writes over may be this one: what it holds need not be written again.
    if (cache) cache->FileSaved(t.stamp);
    t.written = true;
    return WriteResult::kWritten;
}

// The points of one state, handed to the writer: the first target is written, each other becomes
// a second name of it (written whole where that cannot be).
struct WriteJob {
    RollbackStack* stack = nullptr;
    Snapshot* snapshot = nullptr;
    bool spare = true;  // the spare snapshot and its text cache; else the second ones
    std::vector<FileTarget> targets;
    std::string backupIni;  // taken when the write starts: the option may change meanwhile
    bool done = false;
};

// The files of the arrival points, written by one worker thread while the simulation goes on, in
// the order they were handed over; at most two writes wait or run (one of each snapshot). Only the
// worker touches a job's snapshot, the text cache and the folder's spare until the job is done;
// the entries are settled on the simulation's thread, in the same order.
class BackgroundWrite {
public:
    ~BackgroundWrite() {  // the writes still waiting at exit end whole
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void Start(RollbackStack* stack, Snapshot* s, bool spare, std::vector<FileTarget> targets) {
        WriteJob job;
        job.stack = stack;
        job.snapshot = s;
        job.spare = spare;
        job.targets = std::move(targets);
        const char* ini = BackupSettingsFile();
        job.backupIni = ini ? ini : "";
        SnapshotTextCache*& cache = KeptText(spare);
        if (!cache) cache = new SnapshotTextCache;
        if (!worker_.joinable()) {
            try {
                // One thread for the run's writes: a thread per point costs more than a small
                // line's write.
                worker_ = std::thread([this] { Work(); });
            } catch (const std::system_error&) {
                // No thread to be had: written here and now.
                Key key;
                WriteAll(job, &key);
                if (!key.ini.empty()) RecordBackupStackIn(key.ini.c_str(), key.path.c_str());
                job.done = true;
                std::lock_guard<std::mutex> lock(mutex_);
                jobs_.push_back(std::move(job));
                return;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    // Settles the writes done so far, from the first; true when one is still waiting or running.
    bool SettleDone() {
        for (;;) {
            WriteJob job;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (jobs_.empty()) return false;
                if (!jobs_.front().done) return true;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            SettleJob(job);
        }
    }

    // Whether a write of the spare snapshot (or of the second one) waits or runs.
    bool Holds(bool spare) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const WriteJob& j : jobs_)
            if (j.spare == spare) return true;
        return false;
    }

    // Waits for the first write handed over and settles it (and any done after it); whether that
    // was the spare snapshot's.
    bool SettleFirst() {
        bool spare = true;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (jobs_.empty()) return true;
            wake_.wait(lock, [this] { return jobs_.front().done; });
            spare = jobs_.front().spare;
        }
        SettleDone();
        return spare;
    }

    // Waits for every write and gives each entry what it became.
    void Settle() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Written in the order handed over: the last one done, all are.
            wake_.wait(lock, [this] { return jobs_.empty() || jobs_.back().done; });
        }
        SettleDone();
    }

private:
    // Each entry gets its file, or (the first whose file could not be written) the snapshot, which
    // then stays in memory as a failed save leaves it. An earlier write's snapshot that an entry
    // holds goes: this later point of the entry replaces it.
    static void SettleJob(WriteJob& job) {
        Snapshot* s = job.snapshot;
        for (FileTarget& t : job.targets) {
            if (!ValidEntry(job.stack, t.entry)) continue;
            RollbackEntry& e = job.stack->entries[t.entry];
            DestroySnapshot(e.snapshot);
            e.snapshot = nullptr;
            if (t.written) {
                plat::CopyText(e.fileName, t.path);
                e.fileStamp = t.stamp;
                continue;
            }
            e.fileName[0] = '\0';
            if (s) {
                e.snapshot = s;
                s = nullptr;
            }
        }
        if (s) PutSnapshotAside(s, job.spare);
    }

    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            WriteJob* job = nullptr;
            wake_.wait(lock, [this, &job] {
                for (WriteJob& j : jobs_)
                    if (!j.done) {
                        job = &j;
                        return true;
                    }
                return quit_;
            });
            if (!job) return;  // quit with nothing left to write
            // The simulation's thread adds behind it and takes away only jobs done: the job stays.
            lock.unlock();
            if (g_rollbackWriteStartHook) g_rollbackWriteStartHook();
            // A key for another settings file is not left to this job.
            if (!key_.ini.empty() && key_.ini != job->backupIni) WriteKey();
            WriteAll(*job, &key_);
            lock.lock();
            // The crash backup's key names the last file written. The settings file is written whole
            // for it, so while a later write waits the key is left to that one, which names a later
            // file moments on (or, writing none, this one): a job is done with its key written.
            if (!key_.ini.empty() && !WaitingAfter(job)) {
                lock.unlock();
                WriteKey();
                lock.lock();
            }
            job->done = true;
            wake_.notify_all();
        }
    }
    // The crash backup's key of the last file a job wrote, not yet in its settings file.
    struct Key {
        std::string ini;
        std::string path;
    };
    void WriteKey() {
        RecordBackupStackIn(key_.ini.c_str(), key_.path.c_str());
        key_ = Key{};
    }
    // Whether a job handed over after this one still waits to be written (under the lock).
    bool WaitingAfter(const WriteJob* job) const {
        bool after = false;
        for (const WriteJob& j : jobs_) {
            if (&j == job) after = true;
            else if (after && !j.done) return true;
        }
        return false;
    }
    // Writes the job's files (each point in one second as when they were written one by one) and
    // sets the key to its last file.
    static void WriteAll(WriteJob& job, Key* key) {
        const FileTarget* source = nullptr;
        const FileTarget* last = nullptr;
        SnapshotTextCache* cache = KeptText(job.spare);
        for (FileTarget& t : job.targets) {
            if (source && plat::LinkAtomically(source->path, t.path, &t.stamp))
                t.written = true;
            else if (WriteTarget(job.snapshot, t, cache) == WriteResult::kWritten && !source)
                source = &t;
            if (t.written) last = &t;
        }
        if (last && !job.backupIni.empty()) *key = Key{job.backupIni, last->path};
    }

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Key key_;  // the worker's own
    bool quit_ = false;
    std::deque<WriteJob> jobs_;  // in the order handed over; a deque keeps the one being written in place
};
BackgroundWrite g_backgroundWrite;

void Settle() { g_backgroundWrite.Settle(); }

}  // namespace

// ---- the stack ----

void InitRollbackEntry(RollbackEntry* entry) {
    if (!entry) return;
    entry->snapshot = nullptr;
    entry->fileName[0] = '\0';
    entry->kind = 0;
    entry->subject = 0;
    entry->time = g_simTime;
    entry->rollbacksSince = 0;
    entry->label[0] = '\0';
    entry->fileStamp = plat::FileStamp();
}

void CopyRollbackEntry(RollbackEntry* dst, const RollbackEntry* src) {
    if (!dst || !src || dst == src) return;
    *dst = *src;
}

void InitRollbackStack(RollbackStack* stack) {
    if (!stack) return;
    stack->entries = nullptr;
    stack->count = 0;
    stack->capacity = 0;
    stack->RollBackFile = 1;
    stack->RollBackTrain = 1;
    stack->RollBackFast = 1;
    stack->MinAvailPhys = 0;
    plat::MemoryStatus m;
    stack->MinAvailPageFile = plat::GetMemoryStatus(&m) ? m.totalPageFile / 10 : 0;
    stack->signalStopSeconds = 0;
    stack->terminalDelaySeconds = 0;
    g_resetRunTotalsHook = ClearRunTotals;
}

void FreeRollbackStack(RollbackStack* stack) {
    if (!stack) return;
    Settle();
    for (int i = 0; stack->entries && i < stack->capacity; ++i) {
        DestroySnapshot(stack->entries[i].snapshot);
        stack->entries[i].snapshot = nullptr;
    }
    delete[] stack->entries;
    stack->entries = nullptr;
    stack->count = 0;
    stack->capacity = 0;
    ForgetSpares();
    plat::ReusedAtomicFile::RemoveSpares();
}

void ResetRollbackStack(RollbackStack* stack, int n) {
    if (!stack) return;
    FreeRollbackStack(stack);
    if (n < 0) n = 0;
    stack->entries = new RollbackEntry[static_cast<std::size_t>(n) + 1];
    stack->capacity = n + 1;
    for (int i = 0; i < stack->capacity; ++i) InitRollbackEntry(&stack->entries[i]);
    stack->count = 0;
}

void GrowRollbackStack(RollbackStack* stack, int n) {
    if (!stack || n < 0 || (stack->entries && stack->capacity >= n + 1)) return;
    auto* fresh = new RollbackEntry[static_cast<std::size_t>(n) + 1];
    for (int i = 0; i <= n; ++i) InitRollbackEntry(&fresh[i]);
    for (int i = 0; stack->entries && i < stack->capacity; ++i) CopyRollbackEntry(&fresh[i], &stack->entries[i]);
    delete[] stack->entries;  // the snapshots moved with their entries
    stack->entries = fresh;
    stack->capacity = n + 1;
}

// ---- settings ----

void ReadRollbackSettings(RollbackStack* stack, const char* iniPath) {
    if (!stack || !iniPath) return;
    stack->RollBackFile = plat::GetPrivateProfileInt("Setting", "RollBackFile", stack->RollBackFile, iniPath) ? 1 : 0;
    stack->RollBackTrain = plat::GetPrivateProfileInt("Setting", "RollBackTrain", stack->RollBackTrain, iniPath) ? 1 : 0;
    stack->RollBackFast = plat::GetPrivateProfileInt("Setting", "RollBackFast", stack->RollBackFast, iniPath) ? 1 : 0;
    // Minimums are whole megabytes, never below 0; a missing key keeps the current value.
    const int phys = plat::GetPrivateProfileInt("Setting", "MinAvailPhys", INT_MIN, iniPath);
    const int page = plat::GetPrivateProfileInt("Setting", "MinAvailPageFile", INT_MIN, iniPath);
    if (phys != INT_MIN) stack->MinAvailPhys = phys > 0 ? static_cast<std::uint64_t>(phys) * kMegabyte : 0;
    if (page != INT_MIN) stack->MinAvailPageFile = page > 0 ? static_cast<std::uint64_t>(page) * kMegabyte : 0;
}

void WriteRollbackSettings(const RollbackStack* stack, const char* iniPath) {
    if (!stack || !iniPath) return;
    auto write = [iniPath](const char* key, long long value) {
        const std::string text = std::to_string(value);
        plat::WritePrivateProfileString("Setting", key, text.c_str(), iniPath);
    };
    write("RollBackFile", stack->RollBackFile ? 1 : 0);
    write("RollBackTrain", stack->RollBackTrain ? 1 : 0);
    write("RollBackFast", stack->RollBackFast ? 1 : 0);
    write("MinAvailPhys", static_cast<long long>(stack->MinAvailPhys / kMegabyte));
    write("MinAvailPageFile", static_cast<long long>(stack->MinAvailPageFile / kMegabyte));
}

// ---- entries ----

int HasRollbackMemory(const RollbackStack* stack) {
    if (!stack) return 0;
    plat::MemoryStatus m;
    if (!plat::GetMemoryStatus(&m)) return stack->MinAvailPhys == 0 && stack->MinAvailPageFile == 0;
    return m.availPhys >= stack->MinAvailPhys && m.availPageFile >= stack->MinAvailPageFile ? 1 : 0;
}

int AddRollbackEntry(RollbackStack* stack) {
    if (!stack) return -1;
    if (!HasRollbackMemory(stack)) {
        AddMessage("メモリ不足のためロールバックデータは保存されませんでした。");
        return -1;
    }
    const int i = stack->count;
    GrowRollbackStack(stack, stack->count + 1);
    stack->count += 1;
    InitRollbackEntry(&stack->entries[i]);
    return i;
}

int ReuseFastSimulationEntry(RollbackStack* stack) {
    if (!stack) return -1;
    if (!HasRollbackMemory(stack)) {
        AddMessage("メモリ不足のためロールバックデータは保存されませんでした。");
        return -1;
    }
    for (int i = 0; stack->entries && i < stack->count; ++i)
        if (stack->entries[i].kind == kRollbackFastSimulation) return i;
    return AddRollbackEntry(stack);
}

int ReuseArrivalEntry(RollbackStack* stack, int train) {
    if (!stack) return -1;
    if (!HasRollbackMemory(stack)) {
        AddMessage("メモリ不足のためロールバックデータは保存されませんでした。");
        return -1;
    }
    for (int i = 0; stack->entries && i < stack->count; ++i)
        if (stack->entries[i].kind == kRollbackArrival && stack->entries[i].subject == train) return i;
    return AddRollbackEntry(stack);
}

int AddManualRollbackPoint(RollbackStack* stack) {
    const int i = AddRollbackEntry(stack);
    if (i < 0) return -1;
    TakePoint(stack, i, kRollbackManual, 0);
    return i;
}

int AddFastSimulationRollbackPoint(RollbackStack* stack) {
    if (!stack || !stack->RollBackFast) return -1;
    const int i = ReuseFastSimulationEntry(stack);
    if (i < 0) return -1;
    TakePoint(stack, i, kRollbackFastSimulation, 0);
    return i;
}

void AddArrivalRollbackPoints(RollbackStack* stack, const ArrivalPoint* points, std::size_t n) {
    if (!stack || !stack->RollBackTrain || n == 0) return;
    const bool writing = g_backgroundWrite.SettleDone();
    if (!stack->RollBackFile) {
        Settle();
        // Held in memory: each point its own snapshot.
        for (std::size_t k = 0; k < n; ++k) AddArrivalRollbackPoint(stack, points[k].train, points[k].label);
        return;
    }
    std::vector<FileTarget> targets;
    for (std::size_t k = 0; k < n; ++k) {
        const int i = ReuseArrivalEntry(stack, points[k].train);
        if (i < 0) continue;
        FileTarget t;
        t.entry = i;
        std::string wanted;
        if (!RollbackFilePath(i, t.path, &wanted)) {
            TakePoint(stack, i, kRollbackArrival, points[k].train, points[k].label);  // stays in memory
            continue;
        }
        RollbackEntry& e = stack->entries[i];
        DestroySnapshot(e.snapshot);
        e.snapshot = nullptr;
        plat::CopyText(e.fileName, t.path);  // the file it is getting; Settle takes it back on failure
        e.fileStamp = plat::FileStamp();
        DescribePoint(e, kRollbackArrival, points[k].train, points[k].label);
        bool again = false;  // the same train twice in one second: one file
        for (const FileTarget& had : targets) again = again || had.entry == i;
        if (!again) targets.push_back(t);
    }
    if (targets.empty()) return;
    // The spare snapshot when its last file is written; while that write runs the second one, and
    // only when both are still being written does the simulation wait, for the first of them.
    bool spare = true;
    if (writing && g_backgroundWrite.Holds(true)) {
        spare = false;
        if (g_backgroundWrite.Holds(false)) spare = g_backgroundWrite.SettleFirst();
    }
    Snapshot* s = TakeKeptSnapshot(spare);
    CaptureSnapshot(s);
    g_backgroundWrite.Start(stack, s, spare, std::move(targets));
}

int AddArrivalRollbackPoint(RollbackStack* stack, int train, const char* label) {
    if (!stack || !stack->RollBackTrain) return -1;
    const int i = ReuseArrivalEntry(stack, train);
    if (i < 0) return -1;
    TakePoint(stack, i, kRollbackArrival, train, label);
    return i;
}

void ArrivalRollbackLabel(int train, char* out, std::size_t size) { ArrivalLabel(train, out, size); }

// ---- files ----

int SaveRollbackFile(RollbackStack* stack, int i, void* owner) {
    Settle();
    if (!ValidEntry(stack, i)) return 0;
    RollbackEntry& e = stack->entries[i];
    if (!e.snapshot) return 1;
    FileTarget t;
    t.entry = i;
    std::string wanted;
    if (!RollbackFilePath(i, t.path, &wanted)) {
        ShowWriteBox(owner, "ファイル'%s'は開けませんでした。\n", wanted.c_str());
        return 0;
    }
    if (!g_rollbackText) g_rollbackText = new SnapshotTextCache;
    const WriteResult result = WriteTarget(e.snapshot, t, g_rollbackText);
    if (result == WriteResult::kNotOpened) {
        ShowWriteBox(owner, "ファイル'%s'は開けませんでした。\n", t.path);
        return 0;
    }
    if (result == WriteResult::kNotClosed) {
        // Nothing is lost: the point stays in memory.
        ShowWriteBox(owner, "ファイル'%s'は閉じられませんでした。\n", t.path);
        return 0;
    }
    PutSnapshotAside(e.snapshot);
    e.snapshot = nullptr;
    plat::CopyText(e.fileName, t.path);
    e.fileStamp = t.stamp;
    RecordBackupStack(t.path);
    return 1;
}

void SettleRollbackWrites() { Settle(); }

unsigned long long RollbackBytesLeftInPlace() {
    Settle();
    unsigned long long bytes = 0;
    for (const bool spare : {true, false})
        if (const SnapshotTextCache* cache = KeptText(spare)) bytes += cache->BytesLeftInPlace();
    return bytes;
}

int LoadRollbackEntry(RollbackStack* stack, int i, void* owner) {
    Settle();
    if (!ValidEntry(stack, i)) return 0;
    RollbackEntry& e = stack->entries[i];
    if (e.fileName[0] == '\0') return 1;
    DestroySnapshot(e.snapshot);
    e.snapshot = nullptr;
    // A file that is no longer the one written for the point holds some other run's state: a
    // second program on this temp folder writes points of the same numbers.
    plat::FileStamp now;
    const bool replaced = e.fileStamp.inode != 0 && plat::GetFileStamp(e.fileName, &now) && now != e.fileStamp;
    Snapshot* s = NewSnapshot(1);
    if (!ReadSnapshotFile(s, e.fileName, owner)) {
        DestroySnapshot(s);
        return 0;
    }
    if (replaced) {
        DestroySnapshot(s);
        if (owner)
            plat::MessageBox(owner, "このロールバックデータは現在のデータのものではないため、復元できませんでした。\n",
                             "データエラー", plat::MB_OK);
        return 0;
    }
    e.snapshot = s;
    return 1;
}

int RollBackToEntry(RollbackStack* stack, int i, void* owner) {
    if (!ValidEntry(stack, i)) return 0;
    if (!LoadRollbackEntry(stack, i, owner)) return 0;
    RollbackEntry& e = stack->entries[i];
    if (!e.snapshot) return 0;
    if (!RestoreSnapshot(e.snapshot, owner)) {
        if (owner)
            plat::MessageBox(owner, "このロールバックデータは現在のデータのものではないため、復元できませんでした。\n",
                             "データエラー", plat::MB_OK);
        return 0;
    }
    if (e.fileName[0] != '\0') {
        DestroySnapshot(e.snapshot);
        e.snapshot = nullptr;
    }
    for (int k = 0; k < stack->count; ++k) stack->entries[k].rollbacksSince += 1;
    return 1;
}

void DiscardRunStateOfOldData() {
    AdvanceSnapshotDataStamp();
    FreeRollbackStack(g_rollbackStack);
}
