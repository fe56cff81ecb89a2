// The rollback stack: taking points (by hand, at a fast-simulation start, at arrivals), the
// memory test, rollback files, rolling back, and the settings keys.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "model/operation.h"
#include "platform/sys/profile.h"
#include "platform/sys/system.h"
#include "run_state_fixture.h"
#include "services/run_state.h"
#include "shown_path.h"

namespace {

using snaptest::StateText;

class RollbackTest : public snaptest::RunStateTest {
protected:
    void SetUp() override {
        RunStateTest::SetUp();
        ResetRollbackStack(&stack_, 3);
        stack_.RollBackFile = 0;
    }
    std::string FileName(int i) const { return "roll_back_" + std::to_string(i) + ".csv"; }
    std::string Message(int back) const { return messages_.GetMessage(back); }
};

TEST_F(RollbackTest, ShortMemoryRefusesEveryPointWithTheMessage) {
    stack_.MinAvailPhys = UINT64_MAX;
    EXPECT_EQ(0, HasRollbackMemory(&stack_));
    EXPECT_EQ(-1, AddManualRollbackPoint(&stack_));
    EXPECT_EQ(-1, AddFastSimulationRollbackPoint(&stack_));
    EXPECT_EQ(-1, AddArrivalRollbackPoint(&stack_, 1));
    EXPECT_EQ(0, stack_.count);
    for (int back = 0; back < 3; ++back)
        EXPECT_EQ("メモリ不足のためロールバックデータは保存されませんでした。", Message(back)) << back;

    stack_.MinAvailPhys = 0;
    stack_.MinAvailPageFile = UINT64_MAX;
    EXPECT_EQ(-1, AddRollbackEntry(&stack_));
    stack_.MinAvailPageFile = 0;
    EXPECT_EQ(1, HasRollbackMemory(&stack_));
}

TEST_F(RollbackTest, FastSimulationPointsShareOneEntry) {
    EXPECT_EQ(0, AddFastSimulationRollbackPoint(&stack_));  // count 0: index 0
    EXPECT_EQ(1, AddManualRollbackPoint(&stack_));
    g_simTime = 30500;
    EXPECT_EQ(0, AddFastSimulationRollbackPoint(&stack_));
    EXPECT_EQ(2, stack_.count);
    const RollbackEntry& e = stack_.entries[0];
    EXPECT_EQ(kRollbackFastSimulation, e.kind);
    EXPECT_EQ(30500, e.time);
    EXPECT_EQ(30500, e.snapshot->time);
    EXPECT_STREQ("高速シミュレート開始時", e.label);
    EXPECT_STREQ("手動ロールバック", stack_.entries[1].label);

    stack_.RollBackFast = 0;
    EXPECT_EQ(-1, AddFastSimulationRollbackPoint(&stack_));
    EXPECT_EQ(30500, stack_.entries[0].time);
}

TEST_F(RollbackTest, ArrivalPointsKeepOneEntryPerTrain) {
    ASSERT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
    EXPECT_STREQ("1編成 中町到着時", stack_.entries[0].label);  // head rail 3 lies at 中町
    EXPECT_EQ(1, stack_.entries[0].subject);
    g_simTime = 30900;
    g_trains[1].headRail = 5;
    stack_.entries[0].rollbacksSince = 2;
    EXPECT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
    EXPECT_EQ(1, AddArrivalRollbackPoint(&stack_, 2));
    EXPECT_EQ(2, stack_.count);
    EXPECT_EQ(30900, stack_.entries[0].snapshot->time);
    EXPECT_EQ(0, stack_.entries[0].rollbacksSince);
    EXPECT_STREQ("1編成 西町到着時", stack_.entries[0].label);
    EXPECT_STREQ("2+3編成 西町到着時", stack_.entries[1].label);

    stack_.RollBackTrain = 0;
    EXPECT_EQ(-1, AddArrivalRollbackPoint(&stack_, 3));
    EXPECT_EQ(2, stack_.count);
}

TEST_F(RollbackTest, StackGrowsPastItsFirstSizeKeepingEverySnapshot) {
    ResetRollbackStack(&stack_, 0);
    for (int i = 0; i < 5; ++i) {
        g_simTime = 30000 + i;
        ASSERT_EQ(i, AddManualRollbackPoint(&stack_));
    }
    EXPECT_GE(stack_.capacity, 6);
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(nullptr, stack_.entries[i].snapshot);
        EXPECT_EQ(30000 + i, stack_.entries[i].snapshot->time);
    }
}

TEST_F(RollbackTest, PointsGoToFilesAndRecordTheCrashBackup) {
    static std::string ini;
    ini = Path("qvex.ini");
    g_backupSettingsFileHook = [] { return ini.c_str(); };
    stack_.RollBackFile = 1;
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    const RollbackEntry& e = stack_.entries[0];
    EXPECT_EQ(nullptr, e.snapshot);
    EXPECT_EQ(Path(FileName(0)), e.fileName);
    EXPECT_EQ(storage_test::Crlf(StateText()), ReadRaw(FileName(0)));
    EXPECT_EQ(Path(FileName(0)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    EXPECT_TRUE(Boxes().empty());

    // With the backup option off nothing is recorded.
    g_backupSettingsFileHook = [] { return static_cast<const char*>(nullptr); };
    ASSERT_EQ(1, AddManualRollbackPoint(&stack_));
    EXPECT_EQ(Path(FileName(0)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    EXPECT_TRUE(Exists(FileName(1)));
}

// The settings file is rewritten whole by every key: a point written over the file the key
// already names leaves it alone, unless someone else wrote the settings since.
TEST_F(RollbackTest, TheCrashBackupKeyIsWrittenOnlyWhenItsValueChanges) {
    static std::string ini;
    ini = Path("qvex.ini");
    g_backupSettingsFileHook = [] { return ini.c_str(); };
    stack_.RollBackFile = 1;
    auto stamp = [] {
        plat::FileStamp s;
        EXPECT_TRUE(plat::GetFileStamp(ini.c_str(), &s));
        return s;
    };
    ASSERT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
    EXPECT_EQ(Path(FileName(0)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    const plat::FileStamp first = stamp();
    ASSERT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
    EXPECT_EQ(first, stamp()) << "the same value is not written again";
    ASSERT_EQ(1, AddArrivalRollbackPoint(&stack_, 2));
    EXPECT_EQ(Path(FileName(1)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    EXPECT_NE(first, stamp());

    // A write by anyone else: the key is written again even with the value it had.
    ASSERT_TRUE(plat::WritePrivateProfileString("BackupFile", "stack", "", ini.c_str()));
    ASSERT_EQ(1, AddArrivalRollbackPoint(&stack_, 2));
    EXPECT_EQ(Path(FileName(1)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    g_backupSettingsFileHook = nullptr;
}

// Points written again over their files: each file holds its latest point whole, the one a
// point replaced waits as the one spare of the folder to be written over by the next, and the
// spare goes with the stack (the files stay for the crash backup).
TEST_F(RollbackTest, PointsWrittenAgainReplaceTheirFilesAndTheSpareGoesWithTheStack) {
    stack_.RollBackFile = 1;
    ASSERT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
    ASSERT_EQ(1, AddArrivalRollbackPoint(&stack_, 2));
    const std::string second = StateText();
    snaptest::ChangeEverything();
    const std::string latest = StateText();
    ASSERT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
    EXPECT_TRUE(Exists(".roll_back.spare"));
    ASSERT_EQ(1, AddArrivalRollbackPoint(&stack_, 2));
    EXPECT_EQ(storage_test::Crlf(latest), ReadRaw(FileName(0)));
    EXPECT_EQ(storage_test::Crlf(latest), ReadRaw(FileName(1)));
    EXPECT_NE(second, latest);
    g_simTime = 40000;
    ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
    EXPECT_EQ(latest, StateText());
    FreeRollbackStack(&stack_);
    EXPECT_FALSE(Exists(".roll_back.spare"));
    EXPECT_EQ(storage_test::Crlf(latest), ReadRaw(FileName(0)));
}

// Arrivals of one second hold one state: one file is written (while the run goes on), the other
// points' files are more names of it. A later point of one of them writes its own file and leaves
// the others whole.
TEST_F(RollbackTest, ArrivalsOfOneSecondShareOneFileThatLaterPointsLeaveWhole) {
    stack_.RollBackFile = 1;
    const std::string arrived = StateText();
    const ArrivalPoint points[] = {{1, "1編成 A到着時"}, {2, "2編成 B到着時"}, {3, "3編成 C到着時"}};
    AddArrivalRollbackPoints(&stack_, points, 3);
    ASSERT_EQ(3, stack_.count);
    SettleRollbackWrites();
    for (int i = 0; i < 3; ++i) {
        const RollbackEntry& e = stack_.entries[i];
        EXPECT_EQ(nullptr, e.snapshot) << i;
        EXPECT_EQ(Path(FileName(i)), e.fileName) << i;
        EXPECT_EQ(kRollbackArrival, e.kind) << i;
        EXPECT_EQ(i + 1, e.subject) << i;
        EXPECT_STREQ(points[i].label, e.label) << i;
        EXPECT_EQ(storage_test::Crlf(arrived), ReadRaw(FileName(i))) << i;
    }

    snaptest::ChangeEverything();
    const std::string later = StateText();
    ASSERT_NE(arrived, later);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0, AddArrivalRollbackPoint(&stack_, 1));
        ASSERT_EQ(1, AddArrivalRollbackPoint(&stack_, 2));
    }
    EXPECT_EQ(storage_test::Crlf(later), ReadRaw(FileName(0)));
    EXPECT_EQ(storage_test::Crlf(later), ReadRaw(FileName(1)));
    EXPECT_EQ(storage_test::Crlf(arrived), ReadRaw(FileName(2)));
    ASSERT_EQ(1, RollBackToEntry(&stack_, 2, this));
    EXPECT_EQ(arrived, StateText());
    ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
    EXPECT_EQ(later, StateText());
}

// The files of arrival points are written while the run goes on; the stack waits for them before
// it is used: a file that could not be written leaves the state in memory, and the crash backup's
// key names the last file once it is there.
TEST_F(RollbackTest, ArrivalFilesWrittenInTheBackgroundSettleBeforeTheStackIsUsed) {
    static std::string ini;
    ini = Path("qvex.ini");
    g_backupSettingsFileHook = [] { return ini.c_str(); };
    stack_.RollBackFile = 1;
    const std::string arrived = StateText();
    const ArrivalPoint two[] = {{1, nullptr}, {2, nullptr}};
    AddArrivalRollbackPoints(&stack_, two, 2);
    snaptest::ChangeEverything();  // the run goes on while the files are written
    EXPECT_EQ(Path(FileName(1)), stack_.entries[1].fileName);
    ASSERT_EQ(1, RollBackToEntry(&stack_, 1, this));
    EXPECT_EQ(arrived, StateText());
    EXPECT_EQ(Path(FileName(1)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));

    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, (dir_ + "missing\\").c_str());
    snaptest::ChangeEverything();
    const std::string unwritten = StateText();
    const ArrivalPoint one[] = {{3, nullptr}};
    AddArrivalRollbackPoints(&stack_, one, 1);
    SettleRollbackWrites();
    const RollbackEntry& e = stack_.entries[2];
    EXPECT_STREQ("", e.fileName);
    ASSERT_NE(nullptr, e.snapshot);
    EXPECT_TRUE(Boxes().empty()) << "automatic points are silent";
    snaptest::ChangeEverything();
    ASSERT_EQ(1, RollBackToEntry(&stack_, 2, this));
    EXPECT_EQ(unwritten, StateText());
    EXPECT_EQ(Path(FileName(1)), plat::ReadProfileString("BackupFile", "stack", "", ini.c_str()));
    g_backupSettingsFileHook = nullptr;
}

// The writer held at the start of each write until the test opens it. A guard opens it in the end
// if the test never does (a point that waited for the held write), so that such a fault fails the
// test instead of hanging it.
class HeldWrites {
public:
    HeldWrites() {
        held_ = this;
        g_rollbackWriteStartHook = [] { held_->Wait(); };
        guard_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; })) timedOut_ = true;
            open_ = true;
            changed_.notify_all();
        });
    }
    ~HeldWrites() {
        Open();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        guard_.join();
        g_rollbackWriteStartHook = nullptr;
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool timedOut() {
        std::lock_guard<std::mutex> lock(mutex_);
        return timedOut_;
    }

private:
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    static inline HeldWrites* held_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false, done_ = false, timedOut_ = false;
    std::thread guard_;
};

// A second's points that come while the last second's file is still being written are taken at
// once, into the second snapshot; the next ones wait for the first write only. Whichever snapshot
// and text cache a point went through, each file holds its own second's state, and an entry
// written again after a write that failed holds its new file and no snapshot.
TEST_F(RollbackTest, PointsTakenWhileTheLastFileIsBeingWrittenDoNotWaitForIt) {
    stack_.RollBackFile = 1;
    HeldWrites writes;
    std::string states[4];
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writes.Close();
        for (int k = 0; k < 2; ++k) {
            snaptest::ChangeEverything();
            states[k] = StateText();
            const ArrivalPoint point[] = {{1 + (round + k) % 3, nullptr}};
            AddArrivalRollbackPoints(&stack_, point, 1);  // the first write is held
        }
        ASSERT_FALSE(writes.timedOut()) << "the second point waited for the first write";
        snaptest::ChangeEverything();
        states[2] = StateText();
        const ArrivalPoint third[] = {{1 + (round + 2) % 3, nullptr}};
        writes.Open();
        AddArrivalRollbackPoints(&stack_, third, 1);
        SettleRollbackWrites();
        for (int k = 0; k < 3; ++k) {
            const int i = (round + k) % 3;
            EXPECT_EQ(nullptr, stack_.entries[i].snapshot) << k;
            EXPECT_EQ(Path(FileName(i)), stack_.entries[i].fileName) << k;
            EXPECT_EQ(storage_test::Crlf(states[k]), ReadRaw(FileName(i))) << k;
        }
    }
    ASSERT_EQ(1, RollBackToEntry(&stack_, 1, this));
    EXPECT_EQ(states[2], StateText());

    const std::string temp = g_folderTable[kFolderSystemTemp];
    writes.Close();
    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, (dir_ + "missing\\").c_str());
    const ArrivalPoint first[] = {{1, nullptr}};
    AddArrivalRollbackPoints(&stack_, first, 1);  // cannot be written
    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp.c_str());
    snaptest::ChangeEverything();
    states[3] = StateText();
    AddArrivalRollbackPoints(&stack_, first, 1);
    writes.Open();
    SettleRollbackWrites();
    ASSERT_FALSE(writes.timedOut());
    const RollbackEntry& e = stack_.entries[0];
    EXPECT_EQ(nullptr, e.snapshot);
    EXPECT_EQ(Path(FileName(0)), e.fileName);
    snaptest::ChangeEverything();
    ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
    EXPECT_EQ(states[3], StateText());
}

// The crash backup's key is written into the settings file whole, so while a later point's write
// waits the key is left to that one: two points written back to back write the settings file
// once, naming the later file. A later write that writes no file, or one for another settings
// file, leaves the earlier key written first.
TEST_F(RollbackTest, TheCrashBackupKeyIsLeftToALaterWriteThatWaits) {
    static std::string ini;
    g_backupSettingsFileHook = [] { return ini.c_str(); };
    stack_.RollBackFile = 1;
    const std::string temp = g_folderTable[kFolderSystemTemp];
    struct Case {
        const char* name;
        bool laterWritten;
        bool laterOwnSettings;
        int writes;         // of the first settings file
        int namedInFirst;   // the entry whose file it names
    };
    const Case cases[] = {
        {"both written", true, false, 1, 1},
        {"the later one not written", false, false, 1, 0},
        {"the later one for another settings file", true, true, 1, 0},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = "first" + std::to_string(round) + ".ini";
        const std::string second = "second" + std::to_string(round) + ".ini";
        ++round;
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, osDir_.c_str(), IN_MOVED_TO), 0);
        ini = Path(first);
        {
            HeldWrites writes;
            writes.Close();
            const ArrivalPoint one[] = {{1, nullptr}};
            AddArrivalRollbackPoints(&stack_, one, 1);  // held
            if (!c.laterWritten) plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, (dir_ + "missing\\").c_str());
            if (c.laterOwnSettings) ini = Path(second);
            snaptest::ChangeEverything();
            const ArrivalPoint two[] = {{2, nullptr}};
            AddArrivalRollbackPoints(&stack_, two, 1);  // waits behind it
            plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp.c_str());
            writes.Open();
            SettleRollbackWrites();
            ASSERT_FALSE(writes.timedOut());
        }
        int written = 0;
        alignas(inotify_event) char events[8192];
        for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
            for (char* p = events; p < events + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len && (e->mask & IN_MOVED_TO) && first == e->name) ++written;
                p += sizeof(inotify_event) + e->len;
            }
        close(watch);
        EXPECT_EQ(c.writes, written);
        EXPECT_EQ(Path(FileName(c.namedInFirst)), plat::ReadProfileString("BackupFile", "stack", "", Path(first).c_str()));
        if (c.laterOwnSettings) {
            EXPECT_EQ(Path(FileName(1)), plat::ReadProfileString("BackupFile", "stack", "", Path(second).c_str()));
        }
    }
}

TEST_F(RollbackTest, AFileThatCannotBeWrittenKeepsThePointInMemory) {
    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, (dir_ + "missing\\").c_str());
    stack_.RollBackFile = 1;
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));  // automatic points are silent
    EXPECT_TRUE(Boxes().empty());
    RollbackEntry& e = stack_.entries[0];
    ASSERT_NE(nullptr, e.snapshot);
    EXPECT_STREQ("", e.fileName);

    EXPECT_EQ(0, SaveRollbackFile(&stack_, 0, this));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル'" + testpaths::Shown(dir_) + "missing/roll_back_0.csv'は開けませんでした。\n", Boxes()[0].text);
    EXPECT_EQ("ファイル書き込みエラー", Boxes()[0].caption);
    ASSERT_NE(nullptr, e.snapshot);

    const std::string before = StateText();
    snaptest::ChangeEverything();
    EXPECT_EQ(1, RollBackToEntry(&stack_, 0, this));
    EXPECT_EQ(before, StateText());
}

TEST_F(RollbackTest, RollingBackRestoresFromTheFileAndCountsInEveryEntry) {
    stack_.RollBackFile = 1;
    const std::string before = StateText();
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    g_simTime = 30700;
    ASSERT_EQ(1, AddFastSimulationRollbackPoint(&stack_));
    snaptest::ChangeEverything();

    ASSERT_EQ(1, RollBackToEntry(&stack_, 0, this));
    EXPECT_EQ(before, StateText());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(1, stack_.entries[0].rollbacksSince);
    EXPECT_EQ(1, stack_.entries[1].rollbacksSince);
    // Read back for the rollback only: the file keeps it.
    EXPECT_EQ(nullptr, stack_.entries[0].snapshot);
    EXPECT_TRUE(Exists(FileName(0)));

    ASSERT_EQ(1, RollBackToEntry(&stack_, 1, this));
    EXPECT_EQ(30700, g_simTime);
    EXPECT_EQ(2, stack_.entries[0].rollbacksSince);
}

TEST_F(RollbackTest, AFileDeletedFromTheTempFolderRestoresNothingAndSaysSo) {
    stack_.RollBackFile = 1;
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    snaptest::ChangeEverything();
    const std::string changed = StateText();
    ASSERT_EQ(0, std::remove(OsPath(FileName(0)).c_str()));

    EXPECT_EQ(0, RollBackToEntry(&stack_, 0, this));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル'" + testpaths::Shown(Path(FileName(0))) + "'は開けませんでした。\n", Boxes()[0].text);
    EXPECT_EQ("ファイル書き込みエラー", Boxes()[0].caption);
    EXPECT_EQ(changed, StateText());
    EXPECT_EQ(nullptr, stack_.entries[0].snapshot);
    EXPECT_EQ(0, stack_.entries[0].rollbacksSince);

    // A damaged file the same way, with its own text.
    WriteRaw(FileName(0), "30000,\r\n\r\n");
    EXPECT_EQ(0, LoadRollbackEntry(&stack_, 0, this));
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_NE(std::string::npos, Boxes()[1].text.find("壊れている"));
    EXPECT_EQ(changed, StateText());
    EXPECT_EQ(nullptr, stack_.entries[0].snapshot);
}

// A second program on the same temp folder numbers its points as this one does: its file in
// place of this run's (by its own save, or written over in place) must not become this run's
// state, even though it reads well.
TEST_F(RollbackTest, AFileAnotherRunWroteInPlaceOfAPointRestoresNothingAndSaysSo) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written over in place" : "saved by another stack");
        snaptest::FreeRunningLine();
        snaptest::BuildRunningLine();
        ResetRollbackStack(&stack_, 3);
        stack_.RollBackFile = 1;
        boxes_.Clear();
        ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
        const std::string ours = ReadRaw(FileName(0));
        snaptest::ChangeEverything();
        const std::string theirs = StateText();
        RollbackStack other{};
        InitRollbackStack(&other);
        other.MinAvailPhys = other.MinAvailPageFile = 0;
        ResetRollbackStack(&other, 1);
        other.RollBackFile = 1;
        std::string written;
        {
            g_rollbackStack = &other;
            ASSERT_EQ(0, AddManualRollbackPoint(&other));
            written = ReadRaw(FileName(0));
            g_rollbackStack = &stack_;
        }
        FreeRollbackStack(&other);
        ASSERT_NE(ours, written);
        if (inPlace) {
            // The other run's text over this run's file: the same file, written again.
            std::FILE* f = std::fopen(OsPath(FileName(0)).c_str(), "wb");
            ASSERT_NE(nullptr, f);
            ASSERT_EQ(written.size(), std::fwrite(written.data(), 1, written.size(), f));
            std::fclose(f);
        }
        g_simTime = 40000;
        g_trains[1].headRail = 5;
        const std::string now = StateText();
        ASSERT_NE(theirs, now);

        EXPECT_EQ(0, RollBackToEntry(&stack_, 0, this));
        EXPECT_EQ(now, StateText());
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ("このロールバックデータは現在のデータのものではないため、復元できませんでした。\n", Boxes()[0].text);
        EXPECT_EQ("データエラー", Boxes()[0].caption);
        EXPECT_EQ(nullptr, stack_.entries[0].snapshot);
        EXPECT_EQ(0, stack_.entries[0].rollbacksSince);

        // A point this run writes now is its own again.
        ASSERT_EQ(1, AddManualRollbackPoint(&stack_));
        snaptest::ChangeEverything();
        ASSERT_EQ(1, RollBackToEntry(&stack_, 1, this));
        EXPECT_EQ(now, StateText());
    }
}

TEST_F(RollbackTest, PointsOfOldDataAreDroppedWhenOtherDataComes) {
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    Snapshot* undo = NewSnapshot(1);
    CaptureSnapshot(undo);
    DiscardRunStateOfOldData();
    EXPECT_EQ(0, stack_.count);
    EXPECT_EQ(nullptr, stack_.entries);
    EXPECT_EQ(0, RollBackToEntry(&stack_, 0, this));

    // A snapshot kept elsewhere is refused now, and a rollback to it says why.
    snaptest::ChangeEverything();
    const std::string changed = StateText();
    EXPECT_EQ(0, RestoreSnapshot(undo));
    ResetRollbackStack(&stack_, 1);
    ASSERT_EQ(0, AddRollbackEntry(&stack_));
    stack_.entries[0].snapshot = undo;
    EXPECT_EQ(0, RollBackToEntry(&stack_, 0, this));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("データエラー", Boxes()[0].caption);
    EXPECT_EQ(changed, StateText());
}

TEST_F(RollbackTest, RunTotalsAreClearedByEditsBeforeTheStartOnly) {
    g_simStarted = 0;
    stack_.signalStopSeconds = 40;
    stack_.terminalDelaySeconds = 50;
    MarkDataModified(0);
    EXPECT_EQ(0, stack_.signalStopSeconds);
    EXPECT_EQ(0, stack_.terminalDelaySeconds);
    g_simStarted = 1;
    stack_.signalStopSeconds = 40;
    MarkDataModified(1);
    EXPECT_EQ(40, stack_.signalStopSeconds);
    g_simStarted = 0;
}

TEST_F(RollbackTest, SettingsKeysInMegabytes) {
    const std::string ini = Path("qvex.ini");
    stack_.MinAvailPageFile = 3 * 1048576ULL;
    WriteRaw("qvex.ini", "[Setting]\r\nRollBackFile=0\r\nRollBackFast=0\r\nMinAvailPhys=64\r\n");
    stack_.RollBackFile = 1;
    ReadRollbackSettings(&stack_, ini.c_str());
    EXPECT_EQ(0, stack_.RollBackFile);
    EXPECT_EQ(1, stack_.RollBackTrain);  // missing: kept
    EXPECT_EQ(0, stack_.RollBackFast);
    EXPECT_EQ(67108864u, stack_.MinAvailPhys);
    EXPECT_EQ(3 * 1048576ULL, stack_.MinAvailPageFile);

    // Beyond 32 bits of bytes.
    stack_.MinAvailPageFile = 6000ULL * 1048576ULL;
    WriteRollbackSettings(&stack_, ini.c_str());
    EXPECT_EQ("6000", plat::ReadProfileString("Setting", "MinAvailPageFile", "", ini.c_str()));
    EXPECT_EQ("64", plat::ReadProfileString("Setting", "MinAvailPhys", "", ini.c_str()));
    RollbackStack other{};
    InitRollbackStack(&other);
    ReadRollbackSettings(&other, ini.c_str());
    EXPECT_EQ(6000ULL * 1048576ULL, other.MinAvailPageFile);
    EXPECT_EQ(0, other.RollBackFile);
    WriteRaw("qvex.ini", "[Setting]\r\nMinAvailPhys=-5\r\n");
    ReadRollbackSettings(&other, ini.c_str());
    EXPECT_EQ(0u, other.MinAvailPhys);
}

TEST_F(RollbackTest, NewStackTakesATenthOfThePageFile) {
    RollbackStack s{};
    InitRollbackStack(&s);
    plat::MemoryStatus m;
    ASSERT_TRUE(plat::GetMemoryStatus(&m));
    EXPECT_EQ(m.totalPageFile / 10, s.MinAvailPageFile);
    EXPECT_EQ(0u, s.MinAvailPhys);
    EXPECT_EQ(1, s.RollBackFile);
    EXPECT_EQ(0, s.count);
}

}  // namespace
