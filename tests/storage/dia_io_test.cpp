// Opening and saving dia data through the view manager: the forms by extension, the current-file
// state a load or a save leaves, the dialogs, the Retry of the header reader, the running state
// of executed data, and the failures that must leave files and paths alone.
#include <gmock/gmock.h>

#include <initializer_list>
#include <string>

#include "app/app_fakes.h"
#include "dia_io_fixture.h"
#include "storage/container.h"
#include "storage/crew_texts.h"
#include "storage/load_checks.h"
#include "storage/packing.h"
#include "shown_path.h"

namespace {

using diaio_test::DiaIoTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char kOpened[] = "マップデータ「試験線」を開きました。";

// The text of a packed file, in the program's form.
std::string Unpacked(const std::string& packedBytes) { return storage::UnpackNibbles(packedBytes); }

// ---- opening ---------------------------------------------------------------------------------

struct OpenCase {
    const char* saveAs;   // the form written
    const char* openAs;   // the name it is opened under (a copy)
    bool diaPath;         // becomes g_diaFilePath
    bool executedPath;    // becomes g_executedDataPath
    bool textIsFile;      // g_tempTextPath is the file itself, else temp.kqp of the temp folder
};

TEST_F(DiaIoTest, EveryFormOpensAndLeavesItsCurrentFileState) {
    const OpenCase cases[] = {
        {"a.kqb", "line.kqb", true, false, false},  {"a.kqb", "LINE.KQB", true, false, false},
        {"a.kqb", "log.kqw", true, false, false},   {"a.kqb", "run.kqe", false, true, false},
        {"a.kqp", "plain.kqp", false, false, true}, {"a.kqp", "PLAIN.KqP", false, false, true},
    };
    FillLine();
    g_diaSetting.unit = 30;
    plat::CopyText(g_diaSetting.DiaTitle, "平日ダイヤ");
    ASSERT_EQ(1, SaveAs("a.kqb"));
    ASSERT_EQ(1, SaveAs("a.kqp"));
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.openAs);
        WriteRaw(c.openAs, ReadRaw(c.saveAs));
        FreeTables();
        g_diaSetting.unit = 0;
        g_dataModified = 1;
        g_simActive = 0, g_simRunning = 1, g_simStarted = 1, g_simTime = 1;
        plat::CopyText(g_diaFilePath, "old.kqb");
        plat::CopyText(g_executedDataPath, "old.kqe");

        ASSERT_EQ(1, Open(c.openAs));
        EXPECT_EQ(8, g_railCount);
        EXPECT_EQ(2, g_pointCount);
        EXPECT_EQ(30, g_diaSetting.unit);
        EXPECT_EQ(c.diaPath ? Path(c.openAs) : "", g_diaFilePath);
        EXPECT_EQ(c.executedPath ? Path(c.openAs) : "", g_executedDataPath);
        EXPECT_EQ(c.textIsFile ? Path(c.openAs) : Path("temp.kqp"), g_tempTextPath);
        EXPECT_EQ(plat::PathStem(c.openAs), g_diaName);
        EXPECT_EQ(0, g_dataModified);
        EXPECT_EQ(1, g_simActive);
        EXPECT_EQ(0, g_simRunning);
        EXPECT_EQ(0, g_simStarted);
        EXPECT_EQ(1, g_timerEnabled);
        EXPECT_EQ(5 * 3600 + 30 * 60, g_simTime);
        EXPECT_THAT(Messages(), ElementsAre(kOpened, "　"));
        EXPECT_EQ("試験線", Ini(g_diaName, "map_name"));
        EXPECT_EQ("平日ダイヤ", Ini(g_diaName, "DiaTitle"));
    }
    EXPECT_THAT(Boxes(), IsEmpty());
}

// The readers take the sections from memory; the files the open is made of are there all the
// same: the unpacked text and every section, byte for byte.
TEST_F(DiaIoTest, AnOpenLeavesTheTemporaryTextAndEverySectionFile) {
    FillLine();
    ASSERT_EQ(1, SaveAs("a.kqb"));
    FreeTables();
    ASSERT_EQ(1, Open("a.kqb"));
    EXPECT_EQ(8, g_railCount);
    const std::string text = Unpacked(ReadRaw("a.kqb"));
    EXPECT_TRUE(ReadRaw("temp.kqp") == storage_test::Crlf(text));
    const sections_test::SectionedText sections(text);
    ASSERT_GT(sections.order.size(), 30u);
    for (const std::string& name : sections.order) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadRaw(name) == storage_test::Crlf(sections.content.at(name)));
    }
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(DiaIoTest, TheOldHeaderFormReadsItsTablesBesideIt) {
    FillLine();
    ASSERT_EQ(1, SaveAs("a.kqp"));
    ASSERT_TRUE(plat::CreateFolders(Path("old\\").c_str()));
    char header[storage::kPathSize];
    ASSERT_EQ(1, storage::SplitSectionedFileInto(Path("old\\").c_str(), Path("a.kqp").c_str(), header, "kqd",
                                                 nullptr));
    ASSERT_EQ(Path("old\\temp.kqd"), header);
    FreeTables();
    plat::CopyText(g_diaFilePath, "old.kqb");

    ASSERT_EQ(1, Open("old\\temp.kqd"));
    EXPECT_EQ(8, g_railCount);
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_STREQ("", g_executedDataPath);
    EXPECT_EQ(Path("temp.kqp"), g_tempTextPath);
    EXPECT_STREQ("temp", g_diaName);
    EXPECT_EQ(Path("old\\rail.csv"), g_sectionPaths[kSecRail]);
}

TEST_F(DiaIoTest, TheSafetyDeviceIsRecordedInTheSystemMapFile) {
    FillLine();
    for (int atc : {1, 0}) {
        g_mapSetting.UseATC = atc;
        const std::string name = atc ? "atc.kqb" : "ats.kqb";
        ASSERT_EQ(1, SaveAs(name));
        ASSERT_EQ(1, Open(name));
        EXPECT_EQ(atc ? "保安装置：ＡＴＣ" : "保安装置：ＡＴＳ", Ini(atc ? "atc" : "ats", "保安装置"));
    }
    EXPECT_THAT(plat::ReadProfileSectionNames(g_systemMapIniFile), ElementsAre("atc", "ats"));
}

// A map whose signal aspects are converted while it loads is no longer the file it came from:
// the load leaves no current paths, so that the next save asks for a name. A conversion the
// safety device dialog refuses changes nothing, and the file stays the current one.
TEST_F(DiaIoTest, ConvertingTheSignalAspectsOfALoadedMapLeavesNoFileToWriteBackTo) {
    const struct {
        const char* name;
        int dialogAnswer;  // of the safety device dialog: 1 confirmed
        bool executed;     // the file is executed data
    } cases[] = {{"old.kqb", 1, false}, {"old.kqe", 1, true}, {"old.kqb", 0, false}, {"old.kqe", 0, true}};
    FillLine();
    g_mapCode = 5;
    g_mapSetting.SignalVersion = 1041;
    ASSERT_EQ(1, SaveAs("old.kqb"));
    WriteRaw("old.kqe", ReadRaw("old.kqb"));
    g_viewManager = &vm_;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.dialogAnswer ? " converted" : " refused"));
        storage::g_diaTableHooks.extensionEnabled = [] { return true; };
        storage::g_diaTableHooks.convertSignalAspects = [](void* w) { return storage::ConvertSignalAspects(w); };
        shell_.safetyDeviceDialog = [&c](void*, MapSetting*) { return c.dialogAnswer; };
        boxes_.Clear();
        boxes_.Answer(plat::IDYES);  // the conversion question
        g_diaFilePath[0] = g_executedDataPath[0] = '\0';

        ASSERT_EQ(1, Open(c.name));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ("バージョンエラー", Boxes()[0].caption);
        EXPECT_EQ(c.dialogAnswer ? 1042 : 1041, g_mapSetting.SignalVersion);
        const bool kept = c.dialogAnswer == 0;
        EXPECT_EQ(kept && !c.executed ? Path(c.name) : "", g_diaFilePath);
        EXPECT_EQ(kept && c.executed ? Path(c.name) : "", g_executedDataPath);
        EXPECT_EQ(plat::PathStem(c.name), g_diaName);
        // The hook belongs to the load; none stays behind.
        EXPECT_FALSE(static_cast<bool>(storage::g_diaTableHooks.clearCurrentFilePaths));
    }
    g_viewManager = nullptr;
}

TEST_F(DiaIoTest, AMissingFileIsReportedAndEmptiesTheCurrentPaths) {
    const struct {
        const char* name;
        const char* text;  // the box
    } cases[] = {
        {"gone.kqb", "読み込みファイル'%s'は開けませんでした。\n"},
        {"gone.kqe", "読み込みファイル'%s'は開けませんでした。\n"},
        {"gone.kqp", "読み込みファイル'%s'は開けませんでした。\n"},
    };
    FillLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.Clear();
        plat::CopyText(g_diaFilePath, "old.kqb");
        plat::CopyText(g_executedDataPath, "old.kqe");
        plat::CopyText(g_diaName, "old");
        EXPECT_EQ(0, Open(c.name));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(plat::Format(c.text, testpaths::Shown(Path(c.name)).c_str()), Boxes()[0].text);
        EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
        EXPECT_STREQ("", g_diaFilePath);
        EXPECT_STREQ("", g_executedDataPath);
        EXPECT_STREQ("old", g_diaName);
        EXPECT_EQ(8, g_railCount);  // the tables are not touched before the file was split
    }
}

// A packed file that lost its end (a copy broken off) could hold every table and lack only the
// sections at its end, which would then be gone unseen and saved away.
TEST_F(DiaIoTest, APackedFileCutShortIsRefusedAndChangesNothing) {
    FillLine();
    plat::CopyText(g_crewMessages[47], "ドアが閉まります");
    ASSERT_EQ(1, SaveAs("a.kqb"));
    const std::string whole = ReadRaw("a.kqb");
    // The crew texts come last; cut inside them, then just before the end code.
    const std::size_t cuts[] = {whole.size() - 40, whole.size() - 1};
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        WriteRaw("cut.kqb", whole.substr(0, cut));
        boxes_.Clear();
        plat::CopyText(g_diaFilePath, "old.kqb");
        plat::CopyText(g_diaName, "old");
        g_crewMessages[47][0] = '\0';
        EXPECT_EQ(0, Open("cut.kqb"));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(plat::Format("読み込みファイル'%s'は、途中で切れているため、読み込めませんでした。\n",
                               testpaths::Shown(Path("cut.kqb")).c_str()),
                  Boxes()[0].text);
        EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
        EXPECT_STREQ("", g_diaFilePath);
        EXPECT_STREQ("old", g_diaName);
        EXPECT_EQ(8, g_railCount);
    }
    // The whole file still opens with its crew texts.
    boxes_.Clear();
    WriteRaw("whole.kqb", whole);
    ASSERT_EQ(1, Open("whole.kqb"));
    EXPECT_STREQ("ドアが閉まります", g_crewMessages[47]);
}

// An open refused after it stopped the clock of a started run leaves the run stopped: the panels'
// clock buttons show that, not the run going on.
TEST_F(DiaIoTest, AnOpenRefusedAfterItStoppedTheClockSetsThePanelsClockButtons) {
    apptest::CallLog log;
    apptest::ClockButtonsPanel* panel = nullptr;
    ViewManager::Factories f;
    f.displayWindow = [&](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return panel = new apptest::ClockButtonsPanel(&log, n);
    };
    vm_.SetFactories(f);
    ASSERT_NE(nullptr, vm_.OpenDisplayWindow(0));
    FillLine();
    ASSERT_EQ(1, SaveAs("a.kqb"));
    const std::string whole = ReadRaw("a.kqb");
    WriteRaw("cut.kqb", whole.substr(0, whole.size() - 1));
    for (const char* name : {"gone.kqb", "cut.kqb"}) {
        SCOPED_TRACE(name);
        boxes_.Clear();
        g_simStarted = 1;
        g_simRunning = 1;
        panel->started = panel->running = -1;
        EXPECT_EQ(0, Open(name));
        EXPECT_EQ(0, g_simRunning);
        EXPECT_EQ(1, panel->started);
        EXPECT_EQ(0, panel->running);
    }
    g_simStarted = 0;
    vm_.CloseAllDisplayWindows();
}

TEST_F(DiaIoTest, APathTooLongForTheCurrentFileStateIsRefusedBeforeAnythingChanges) {
    FillLine();
    plat::CopyText(g_diaFilePath, "old.kqb");
    g_simActive = 0;
    const std::string longName = Path(std::string(300, 'x') + ".kqb");
    EXPECT_EQ(0, vm_.OpenDataFile(longName.c_str(), nullptr, nullptr, &main_));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_STREQ("old.kqb", g_diaFilePath);
    EXPECT_EQ(0, g_simActive);

    Choose(longName);
    EXPECT_EQ(0, vm_.SaveDiaDataAs(nullptr, &main_));
    EXPECT_THAT(Captions(), ElementsAre("ファイル読み込みエラー", "ファイル書き込みエラー"));
    EXPECT_STREQ("old.kqb", g_diaFilePath);
}

// ---- the open command and its dialog ---------------------------------------------------------

TEST_F(DiaIoTest, TheOpenDialogOffersTheFormsOfTheCommand) {
    const struct {
        int executed;
        int english;
        const char* ext;
        const char* filter;
    } cases[] = {
        {0, 0, "kqb", "ダイヤデータ(*.kqb)|*.kqb|旧ダイヤデータ(*.kqp)|*.kqp|旧ダイヤデータ(*.kqd)|*.kqd||"},
        {0, 1, "kqb", "Dia Data(*.kqb)|*.kqb|Old Dia Data(*.kqp)|*.kqp|Old Dia Data(*.kqd)|*.kqd||"},
        {1, 0, "kqe", "実行中データ(*.kqe)|*.kqe||"},
        {1, 1, "kqe", "Executed Data(*.kqe)|*.kqe||"},
    };
    for (const auto& c : cases) {
        requests_.clear();
        g_englishUi = c.english;
        EXPECT_EQ(0, vm_.OpenDiaData(c.executed, &main_));
        ASSERT_EQ(1u, requests_.size());
        const storage::FileDialogRequest& r = requests_[0].request;
        EXPECT_TRUE(r.open);
        EXPECT_EQ(c.ext, r.defaultExtension);
        EXPECT_EQ(c.filter, r.filter);
        EXPECT_EQ(Path("dia_data\\"), r.initialFolder);
        EXPECT_EQ("", r.fileName);
        EXPECT_TRUE(r.fileMustExist);
        EXPECT_TRUE(r.hideReadOnly);
        EXPECT_EQ(&main_, r.owner);
        EXPECT_EQ(0, requests_[0].simActive);
        EXPECT_TRUE(requests_[0].busy);
    }
    g_englishUi = 0;
}

TEST_F(DiaIoTest, CancellingTheOpenDialogChangesNothing) {
    FillLine();
    ASSERT_EQ(1, SaveAs("line.kqb"));
    ASSERT_EQ(1, Open("line.kqb"));
    g_simActive = 1, g_simRunning = 1, g_simTime = 40000;
    messages_.Clear();
    requests_.clear();

    EXPECT_EQ(0, vm_.OpenDiaData(0, &main_));
    EXPECT_EQ(1u, requests_.size());
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
    EXPECT_STREQ("line", g_diaName);
    EXPECT_EQ(1, g_simActive);
    EXPECT_EQ(1, g_simRunning);
    EXPECT_EQ(40000, g_simTime);
    EXPECT_EQ(8, g_railCount);
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(Boxes(), IsEmpty());
    EXPECT_FALSE(lock_.IsBusy());
}

TEST_F(DiaIoTest, ModifiedDataAreOfferedForSavingBeforeTheOpen) {
    FillLine();
    g_dataModified = 1;
    boxes_.Answer(plat::IDCANCEL);
    EXPECT_EQ(0, vm_.OpenDiaData(0, &main_));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("読み込み確認", Boxes()[0].caption);
    EXPECT_THAT(Boxes()[0].text, HasSubstr("ダイヤデータを開きます。"));
    EXPECT_THAT(requests_, IsEmpty());  // cancelled before the dialog

    // Yes saves under a new name first, then the open goes on.
    ASSERT_EQ(1, SaveAs("line.kqb"));
    g_dataModified = 1;
    boxes_.Answer(plat::IDYES);
    Choose(Path("saved.kqb"));
    Choose(Path("line.kqb"));
    EXPECT_EQ(1, vm_.OpenDiaData(0, &main_));
    EXPECT_TRUE(Exists("saved.kqb"));
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
}

TEST_F(DiaIoTest, ABusyWindowRefusesTheOpen) {
    FillLine();
    lock_.Begin(kKindTimetableWindow);
    plat::CopyText(g_diaFilePath, "old.kqb");
    EXPECT_EQ(0, vm_.OpenDataFile(Path("dia_data\\").c_str(), "kqb", storage::DiaOpenFilter(), &main_));
    lock_.End();
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("操作エラー", Boxes()[0].caption);
    EXPECT_THAT(requests_, IsEmpty());
    EXPECT_STREQ("old.kqb", g_diaFilePath);
}

// ---- the Retry of the header reader ----------------------------------------------------------

class DiaIoRetryTest : public DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        FillLine();
        ASSERT_EQ(1, SaveAs("good.kqb"));
        std::string text = Unpacked(ReadRaw("good.kqb"));
        // A file newer than the program, and one whose table sizes cannot be read.
        std::string newer = text, broken = text;
        newer.replace(newer.find("version=1230"), 12, "version=9999");
        broken.replace(broken.find("Rail="), 5, "Rail=-3\nX=");
        WriteRaw("newer.kqp", storage_test::Crlf(newer));
        WriteRaw("broken.kqp", storage_test::Crlf(broken));
        FreeTables();
        g_diaName[0] = '\0';
        g_diaFilePath[0] = '\0';
        boxes_.Clear();
        requests_.clear();
    }
};

TEST_F(DiaIoRetryTest, RetryOpensAgainAfterTheFailedLoadHasEnded) {
    const struct {
        const char* name;
        int boxes;  // the warning with Retry is the last
    } cases[] = {{"newer.kqp", 1}, {"broken.kqp", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.Clear();
        if (c.boxes == 2) boxes_.Answer(plat::IDOK);
        boxes_.Answer(plat::IDRETRY);
        Choose(Path("good.kqb"));
        EXPECT_EQ(1, Open(c.name));
        ASSERT_EQ(static_cast<std::size_t>(c.boxes), Boxes().size());
        EXPECT_EQ("ファイル読み込み警告", Boxes().back().caption);
        EXPECT_EQ(plat::MB_ABORTRETRYIGNORE, Boxes().back().type & plat::MB_TYPEMASK);
        // One consistent state: that of the file the Retry opened.
        EXPECT_EQ(Path("good.kqb"), g_diaFilePath);
        EXPECT_STREQ("good", g_diaName);
        EXPECT_EQ(Path("temp.kqp"), g_tempTextPath);
        EXPECT_EQ(1, g_simActive);
        EXPECT_EQ(1, g_timerEnabled);
        EXPECT_EQ(8, g_railCount);
        EXPECT_THAT(Messages(), ElementsAre(kOpened, "　"));
    }
    EXPECT_THAT(plat::ReadProfileSectionNames(g_systemMapIniFile), ElementsAre("good"));
}

TEST_F(DiaIoRetryTest, RetryWithTheDialogCancelledLeavesNoCurrentFile) {
    ASSERT_EQ(1, Open("good.kqb"));
    g_simActive = 0;
    boxes_.Answer(plat::IDRETRY);
    Choose("");
    EXPECT_EQ(0, Open("newer.kqp"));
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_STREQ("", g_executedDataPath);
    EXPECT_STREQ("good", g_diaName);
    EXPECT_EQ(8, g_railCount);  // the newer file was refused before its tables were read
    EXPECT_EQ(1u, requests_.size());
}

TEST_F(DiaIoRetryTest, AbortAtTheNewerVersionKeepsTheDataAndItsRollbackPoints) {
    ASSERT_EQ(1, Open("good.kqb"));
    ASSERT_EQ(0, AddManualRollbackPoint(&stack_));
    boxes_.Answer(plat::IDABORT);
    EXPECT_EQ(0, Open("newer.kqp"));
    EXPECT_EQ(1, stack_.count);
    EXPECT_EQ(8, g_railCount);
    EXPECT_THAT(requests_, IsEmpty());

    // Ignore reads the newer file; its load replaces the rollback points of the old data.
    boxes_.Answer(plat::IDIGNORE);
    EXPECT_EQ(1, Open("newer.kqp"));
    EXPECT_EQ(0, stack_.count);
    EXPECT_STREQ("newer", g_diaName);
}

// A file dropped on the dia edit or the passenger graph window is opened with that window as the
// parent, and the load closes it: the boxes of the load and the dialog of a Retry must not be
// given the closed window.
TEST_F(DiaIoRetryTest, ALoadFromAWindowItClosesAsksOnTheMainWindow) {
    apptest::CallLog log;
    apptest::FakeDiaEdit diaEdit(&log);
    apptest::FakePassengerGraph passengerGraph(&log);
    for (ViewWindow* w : std::initializer_list<ViewWindow*>{&diaEdit, &passengerGraph}) {
        SCOPED_TRACE(w == &diaEdit ? "dia edit" : "passenger graph");
        vm_.SetDiaEditWindow(&diaEdit);
        vm_.SetPassengerGraphWindow(&passengerGraph);
        boxes_.Clear();
        requests_.clear();
        boxes_.Answer(plat::IDRETRY);
        Choose(Path("good.kqb"));
        EXPECT_EQ(1, vm_.OpenDataFile(Path("newer.kqp").c_str(), nullptr, nullptr, w->WindowHandle()));
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(&main_, Boxes()[0].owner);
        ASSERT_EQ(1u, requests_.size());
        EXPECT_EQ(&main_, requests_[0].request.owner);
    }
    // A window the load leaves open keeps them.
    vm_.SetDiaEditWindow(nullptr);
    vm_.SetPassengerGraphWindow(nullptr);
    boxes_.Clear();
    boxes_.Answer(plat::IDABORT);
    EXPECT_EQ(0, vm_.OpenDataFile(Path("newer.kqp").c_str(), nullptr, nullptr, diaEdit.WindowHandle()));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(diaEdit.WindowHandle(), Boxes()[0].owner);
}

// An open refused before the new tables are read leaves the old data in the tables: a run
// started on them stays started, or the next save would write the running state as the
// timetable and the next start would take it as the initial state.
TEST_F(DiaIoRetryTest, AnOpenRefusedBeforeItsTablesAreReadLeavesAStartedRunStarted) {
    std::string badName = Unpacked(ReadRaw("good.kqb"));
    badName.replace(badName.find("#rail.csv\n"), 10, "#..\\rail.csv\n");
    WriteRaw("badname.kqp", storage_test::Crlf(badName));
    ASSERT_EQ(1, Open("good.kqb"));
    const struct {
        const char* name;
        int answer;  // to the newer-version question
    } cases[] = {{"gone.kqb", 0}, {"badname.kqp", 0}, {"newer.kqp", plat::IDABORT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_simStarted = 1;
        g_simRunning = 1;
        if (c.answer) boxes_.Answer(c.answer);
        EXPECT_EQ(0, Open(c.name));
        EXPECT_EQ(1, g_simStarted);
        EXPECT_EQ(8, g_railCount);
    }
    // A load that reads its tables ends the run, also when they cannot be read.
    for (const char* name : {"good.kqb", "broken.kqp"}) {
        SCOPED_TRACE(name);
        g_simStarted = 1;
        boxes_.Answer(plat::IDOK).Answer(plat::IDIGNORE);
        Open(name);
        EXPECT_EQ(0, g_simStarted);
    }
}

// ---- the windows -----------------------------------------------------------------------------

TEST_F(DiaIoTest, ALoadClosesTheEditingWindowsAndResetsEveryOther) {
    apptest::CallLog log;
    apptest::RecordingWindowOps ops(&log);
    apptest::FakeDiaEdit diaEdit(&log);
    apptest::FakeDiagram diagram(&log);
    apptest::FakeTimetable timetable(&log);
    apptest::FakePassengerEdit passengerEdit(&log, "passengerEdit");
    apptest::FakePassengerGraph passengerGraph(&log);
    apptest::FakeRanking ranking(&log);
    apptest::FakeTrainInfo trainInfo(&log);
    apptest::FakeLog logWindow(&log, "logWindow");
    ViewManager::Factories f;
    f.displayWindow = [&log](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return new apptest::FakeDisplay(&log, n);
    };
    vm_.SetFactories(f);
    vm_.SetLogWindow(&logWindow);
    vm_.SetDiaEditWindow(&diaEdit);
    vm_.SetDiagramWindow(&diagram);
    vm_.SetTimetableWindow(&timetable);
    vm_.SetPassengerEditWindow(&passengerEdit);
    vm_.SetPassengerGraphWindow(&passengerGraph);
    vm_.SetRankingWindow(&ranking);
    std::vector<std::string>& hooks = shellCalls_;  // the main window's and the hooks' calls in order
    storage::g_diaFileHooks.updateSignals = [&hooks] { hooks.push_back("updateSignals"); };
    storage::g_diaFileHooks.loadWarningSettings = [&hooks] { hooks.push_back("loadWarningSettings"); };

    FillLine();
    ASSERT_EQ(1, SaveAs("line.kqb"));
    ASSERT_NE(nullptr, vm_.OpenDisplayWindow(3));  // the file lists window 3 as closed
    log.Clear();
    ops.messages.clear();
    ASSERT_EQ(1, Open("line.kqb"));

    // The main window is asked to close the dia edit and the passenger graph window.
    ASSERT_EQ(2u, ops.messages.size());
    EXPECT_EQ(0x513u, ops.messages[0].message);
    EXPECT_EQ(0x508u, ops.messages[1].message);
    EXPECT_EQ(&main_, ops.messages[0].window);
    EXPECT_THAT(hooks, ElementsAre("closeWarningPopup", "loadWarningSettings", "updateSignals"));
    EXPECT_EQ(nullptr, vm_.displayWindow(3));
    ASSERT_NE(nullptr, vm_.displayWindow(0));
    EXPECT_THAT(log.With("panel0.LoadViewState"), ElementsAre("panel0.LoadViewState(DisplayWindow00)"));
    EXPECT_THAT(log.With("diagram"), ElementsAre("diagram.SelectDia(0)", "diagram.FollowCurrentTime(1)",
                                                 "diagram.OnEditMode", "diagram.Relayout"));
    EXPECT_THAT(log.With("timetable"), ElementsAre("timetable.ApplyDisplayTarget", "timetable.Redraw"));
    EXPECT_THAT(log.With("passengerEdit"), ElementsAre("passengerEdit.Redraw"));
    EXPECT_THAT(log.With("passengerGraph"), ElementsAre("passengerGraph.CheckStationLinks", "passengerGraph.Redraw"));
    EXPECT_THAT(log.With("ranking"), ElementsAre("ranking.Refresh"));
    // The load empties the ring of latest events: the log window must not go on listing the old
    // data's trains, which no tick redraws before a start.
    EXPECT_THAT(log.With("logWindow"), ElementsAre("logWindow.Redraw"));
    EXPECT_THAT(log.With("panel0.ResumeRowEdit"), ElementsAre("panel0.ResumeRowEdit"));
    vm_.SetLogWindow(nullptr);
    vm_.SetDiaEditWindow(nullptr);
    vm_.SetDiagramWindow(nullptr);
    vm_.SetTimetableWindow(nullptr);
    vm_.SetPassengerEditWindow(nullptr);
    vm_.SetPassengerGraphWindow(nullptr);
    vm_.SetRankingWindow(nullptr);
    vm_.CloseAllDisplayWindows();
}

// A file dropped on a track panel that the file lists as closed: the load closes that panel, and
// the boxes it shows after that go to the main window, not to the closed panel.
TEST_F(DiaIoTest, ALoadThatClosesTheTrackPanelItCameFromAsksOnTheMainWindow) {
    apptest::CallLog log;
    ViewManager::Factories f;
    f.displayWindow = [&log](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return new apptest::FakeDisplay(&log, n);
    };
    vm_.SetFactories(f);
    FillLine();
    plat::CopyText(g_series[1].image, "none.bmp");  // named, not there: a box late in the load
    ASSERT_EQ(1, SaveAs("line.kqb"));             // no panel open: every one listed as closed
    DisplayWindowBase* panel = vm_.OpenDisplayWindow(3);
    ASSERT_NE(nullptr, panel);
    void* handle = panel->WindowHandle();
    boxes_.Clear();
    ASSERT_EQ(1, vm_.OpenDataFile(Path("line.kqb").c_str(), nullptr, nullptr, handle));
    EXPECT_EQ(nullptr, vm_.displayWindow(3));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("形式写真エラー", Boxes()[0].caption);
    EXPECT_EQ(&main_, Boxes()[0].owner);
    vm_.CloseAllDisplayWindows();
}

TEST_F(DiaIoTest, ASaveWritesTheViewStateOfEveryOpenTrackPanel) {
    apptest::CallLog log;
    ViewManager::Factories f;
    f.displayWindow = [&log](void*, ViewManager*, int n, LineStyle*) -> DisplayWindowBase* {
        return new apptest::FakeDisplay(&log, n);
    };
    vm_.SetFactories(f);
    g_viewManager = &vm_;
    ASSERT_NE(nullptr, vm_.OpenDisplayWindow(0));
    ASSERT_NE(nullptr, vm_.OpenDisplayWindow(2));
    FillLine();
    log.Clear();
    EXPECT_EQ(1, SaveAs("panels.kqp"));
    g_viewManager = nullptr;
    EXPECT_THAT(log.With("panel0.Write"), ElementsAre("panel0.WriteViewState"));
    EXPECT_THAT(log.With("panel1"), ElementsAre());
    EXPECT_THAT(log.With("panel2.Write"), ElementsAre("panel2.WriteViewState"));
    vm_.CloseAllDisplayWindows();
}

// ---- series pictures -------------------------------------------------------------------------

TEST_F(DiaIoTest, OnlyTheFirstMissingSeriesPictureIsReported) {
    const struct {
        const char* photo1;
        const char* icon1;
        const char* photo2;
        const char* icon2;
        const char* caption;  // "" for no box
        const char* text;
    } cases[] = {
        {"v10.bmp", "", "v20.bmp", "", "", ""},
        {"gone1.bmp", "", "gone2.bmp", "", "形式写真エラー",
         "V10形の形式写真が見つかりません。\n表示させるには、別途用意してインポートする必要があります。"},
        {"v10.bmp", "gone16.bmp", "gone2.bmp", "", "形式アイコンエラー",
         "V10形の形式アイコンが見つかりません。\n表示させるには、別途用意してインポートする必要があります。"},
        {"v10.bmp", "v10_16.bmp", "gone2.bmp", "gone16.bmp", "形式写真エラー",
         "V20形の形式写真が見つかりません。\n表示させるには、別途用意してインポートする必要があります。"},
        {"", "", "", "GONE16.bmp", "形式アイコンエラー",
         "V20形の形式アイコンが見つかりません。\n表示させるには、別途用意してインポートする必要があります。"},
        // A name leading out of the folder is not read for the picture, though the file is there.
        {"..\\image\\v10.bmp", "", "v20.bmp", "", "形式写真エラー",
         "V10形の形式写真が見つかりません。\n表示させるには、別途用意してインポートする必要があります。"},
    };
    WriteRaw("image/v10.bmp", "BM");
    WriteRaw("image/v20.bmp", "BM");
    WriteRaw("image16/v10_16.bmp", "BM");
    FillLine();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.photo1) + " " + c.icon1 + " " + c.photo2 + " " + c.icon2);
        plat::CopyText(g_series[1].image, c.photo1);
        plat::CopyText(g_series[1].image16, c.icon1);
        plat::CopyText(g_series[2].image, c.photo2);
        plat::CopyText(g_series[2].image16, c.icon2);
        ASSERT_EQ(1, SaveAs("line.kqb"));
        boxes_.Clear();
        ASSERT_EQ(1, Open("line.kqb"));
        if (!*c.caption) {
            EXPECT_THAT(Boxes(), IsEmpty());
            continue;
        }
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(c.caption, Boxes()[0].caption);
        EXPECT_EQ(c.text, Boxes()[0].text);
        EXPECT_EQ(plat::MB_OK, Boxes()[0].type);
    }
}

// ---- saving ----------------------------------------------------------------------------------

TEST_F(DiaIoTest, EveryFormIsWrittenAndBecomesTheCurrentFileOnlyWhereItIsTheDia) {
    FillLine();
    Snapshot* running = NewSnapshot(1);
    CaptureSnapshot(running);
    const struct {
        const char* name;
        bool snapshot;
        bool packed;
        const char* dia;  // g_diaFilePath afterwards ("keep": unchanged)
        const char* executed;
        bool textIsFile;
    } cases[] = {
        {"c.kqp", false, false, "", "", true},          {"a.kqb", false, true, "a.kqb", "", false},
        {"B.KQB", false, true, "B.KQB", "", false},     {"run.kqe", true, true, "keep", "run.kqe", false},
        {"run2.kqb", true, true, "run2.kqb", "", false}, {"w.kqw", false, true, "w.kqw", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::CopyText(g_diaFilePath, Path("keep.kqb").c_str());
        plat::CopyText(g_executedDataPath, Path("keep.kqe").c_str());
        g_dataModified = 1;
        messages_.Clear();
        ASSERT_EQ(1, SaveAs(c.name, c.snapshot ? running : nullptr));
        const std::string text = c.packed ? Unpacked(ReadRaw(c.name)) : sections_test::Lf(ReadRaw(c.name));
        EXPECT_EQ(0u, text.find("#temp.kqd\n[Q-VEX]\nversion=1230\n"));
        EXPECT_EQ(c.snapshot, text.find("\n#stack.csv\n") != std::string::npos);
        EXPECT_EQ(std::string(c.dia) == "keep" ? Path("keep.kqb") : *c.dia ? Path(c.dia) : "", g_diaFilePath);
        EXPECT_EQ(*c.executed ? Path(c.executed) : "", g_executedDataPath);
        EXPECT_EQ(c.textIsFile ? Path(c.name) : Path("temp.kqp"), g_tempTextPath);
        EXPECT_EQ(plat::PathStem(c.name), g_diaName);
        EXPECT_EQ(0, g_dataModified);
        EXPECT_EQ(1230, g_dataVersion);
        EXPECT_THAT(Messages(), ElementsAre("マップデータ「試験線」を保存しました。", "　"));
        // A plain text is written to its file directly: no temporary text.
        if (c.textIsFile) {
            EXPECT_FALSE(Exists("temp.kqp"));
        }
    }
    DestroySnapshot(running);
    EXPECT_THAT(Boxes(), IsEmpty());
}

TEST_F(DiaIoTest, TheSaveDialogOffersTheFormAndTheCurrentFile) {
    FillLine();
    Snapshot* running = NewSnapshot(1);
    CaptureSnapshot(running);
    const struct {
        int dia, log;
        bool snapshot;
        const char* current;  // current file of the kind
        const char* ext;
        const char* filter;
        const char* folder;  // initial folder when there is no current file
    } cases[] = {
        {1, 0, false, "", "kqb", "ダイヤデータ(*.kqb)|*.kqb|旧ダイヤデータ(*.kqp)|*.kqp||", "dia_data\\"},
        {1, 0, false, "cur.kqb", "kqb", "ダイヤデータ(*.kqb)|*.kqb|旧ダイヤデータ(*.kqp)|*.kqp||", ""},
        {1, 0, true, "", "kqe", "実行中データ(*.kqe)|*.kqe||", "dia_data\\"},
        {1, 0, true, "cur.kqe", "kqe", "実行中データ(*.kqe)|*.kqe||", ""},
        {0, 1, false, "", "kqw", "ダイヤデータ(*.kqw)|*.kqw||", "kqw_data\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + c.current);
        requests_.clear();
        g_diaFilePath[0] = g_executedDataPath[0] = '\0';
        if (*c.current) plat::CopyText(c.snapshot ? g_executedDataPath : g_diaFilePath, Path(c.current).c_str());
        g_simActive = 1;
        EXPECT_EQ(0, vm_.ChooseSaveFile(c.dia, c.log, c.snapshot ? running : nullptr, &main_));
        ASSERT_EQ(1u, requests_.size());
        const storage::FileDialogRequest& r = requests_[0].request;
        EXPECT_FALSE(r.open);
        EXPECT_TRUE(r.overwritePrompt);
        EXPECT_TRUE(r.hideReadOnly);
        EXPECT_EQ(c.ext, r.defaultExtension);
        EXPECT_EQ(c.filter, r.filter);
        EXPECT_EQ(*c.current ? Path(c.current) : "", r.fileName);
        EXPECT_EQ(*c.folder ? Path(c.folder) : "", r.initialFolder);
        EXPECT_EQ(0, requests_[0].simActive);
        EXPECT_EQ(0, requests_[0].timerEnabled);
        EXPECT_TRUE(requests_[0].busy);
        EXPECT_EQ(1, g_simActive);  // restored after the cancel
        EXPECT_EQ(1, g_timerEnabled);
    }
    DestroySnapshot(running);
}

TEST_F(DiaIoTest, ALogNeverBecomesTheCurrentFile) {
    FillLine();
    ASSERT_EQ(1, SaveAs("line.kqb"));
    Choose(Path("run.kqw"));
    EXPECT_EQ(1, vm_.ChooseSaveFile(0, 1, nullptr, &main_));
    EXPECT_TRUE(Exists("run.kqw"));
    EXPECT_EQ(0u, Unpacked(ReadRaw("run.kqw")).find("#temp.kqd\n"));
    // Write User Dia must still go to the dia, not over the recorded runs.
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
    EXPECT_STREQ("line", g_diaName);
}

TEST_F(DiaIoTest, AFailedSaveLeavesTheOldFileAndTheCurrentPaths) {
    FillLine();
    ASSERT_EQ(1, SaveAs("line.kqb"));
    ASSERT_EQ(1, SaveAs("plain.kqp"));
    ASSERT_EQ(1, SaveAs("line.kqb"));
    const std::string packed = ReadRaw("line.kqb"), plain = ReadRaw("plain.kqp");
    g_rails[1].length = 12345;  // what a successful save would write
    boxes_.Clear();
    messages_.Clear();
    g_dataModified = 1;

    // Into a folder that does not exist: nothing written, the current file stays.
    EXPECT_EQ(0, SaveAs("nofolder\\x.kqb"));
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
    EXPECT_STREQ("line", g_diaName);

    // Without a temp folder the text of a packed save cannot be written: the old file stays.
    const std::string temp = g_folderTable[kFolderSystemTemp];
    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, Path("notemp\\"));
    EXPECT_EQ(0, SaveAs("line.kqb"));
    EXPECT_EQ(packed, ReadRaw("line.kqb"));
    plat::CopyText(g_folderTable[kFolderSystemTemp], kFolderPathSize, temp);

    // Direct writes through a path that cannot be replaced.
    ASSERT_TRUE(plat::CreateFolders(Path("dir.kqp\\").c_str()));
    EXPECT_EQ(0, SaveAs("dir.kqp"));
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
    EXPECT_EQ(plain, ReadRaw("plain.kqp"));
    EXPECT_EQ(3u, Boxes().size());
    for (const auto& b : Boxes()) EXPECT_EQ("ファイル書き込みエラー", b.caption) << b.text;
    EXPECT_EQ(1, g_dataModified);
    EXPECT_EQ(1, g_timerEnabled);
    EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(DiaIoTest, SaveDiaDataWritesTheTextAndPacksItOnlyWhenAsked) {
    FillLine();
    g_simActive = 1;
    ASSERT_EQ(1, vm_.SaveDiaData(Path("back.kqp").c_str(), Path("back.kqb").c_str(), 0, nullptr, &main_));
    EXPECT_EQ(sections_test::Lf(ReadRaw("back.kqp")), Unpacked(ReadRaw("back.kqb")));
    ASSERT_EQ(1, vm_.SaveDiaData(Path("only.kqp").c_str(), nullptr, 0, nullptr, &main_));
    EXPECT_TRUE(Exists("only.kqp"));
    EXPECT_FALSE(Exists("only.kqb"));
    EXPECT_EQ(Path("temp.kqd"), g_sectionPaths[kSecHeader]);
    EXPECT_EQ(Path("stack.csv"), g_sectionPaths[kSecStack]);
    EXPECT_EQ(1, g_simActive);
    EXPECT_EQ(1, g_timerEnabled);
    // The current file is the caller's business here.
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_STREQ("", g_diaName);
}

// ---- executed data ---------------------------------------------------------------------------

TEST_F(DiaIoTest, ExecutedDataOpenAgainWithTheSameRunningState) {
    std::vector<std::string> calls;
    storage::g_diaFileHooks.startSimulation = [&calls](void*) { calls.push_back("start"); };
    storage::g_diaFileHooks.stopSimulation = [&calls](void*) { calls.push_back("stop"); };
    storage::g_diaFileHooks.searchPassengerRoutes = [&calls] { calls.push_back("routes"); };
    FillLine();
    for (const char* name : {"run.kqe", "run.kqb", "run.kqp"}) {
        SCOPED_TRACE(name);
        // The middle of a run: the clock, trains on their way, a point thrown.
        g_simTime = 30500;
        g_trains[1].speed = 55;
        g_trains[1].event = g_diagrams[1].events + 2;
        g_points[2].position = 0;
        g_rails[3].occupant = 1;
        const std::string before = snaptest::StateText();
        Snapshot* running = NewSnapshot(1);
        CaptureSnapshot(running);
        ASSERT_EQ(1, SaveAs(name, running));
        DestroySnapshot(running);

        g_simTime = 0;
        g_trains[1].speed = 0;
        g_points[2].position = 1;
        calls.clear();
        messages_.Clear();
        if (std::string(name) == "run.kqe") {
            Choose(Path(name));
            ASSERT_EQ(1, vm_.OpenDiaData(1, &main_));
        } else {
            ASSERT_EQ(1, Open(name));
        }
        EXPECT_EQ(before, snaptest::StateText());
        EXPECT_EQ(30500, g_simTime);
        EXPECT_THAT(calls, ElementsAre("start", "stop", "routes"));
        EXPECT_THAT(Messages(), ElementsAre(kOpened, "　", "ロールバックデータを復元しました。"));
        // The points of the data before went with them; the applied state is the one point.
        ASSERT_EQ(1, stack_.count);
        EXPECT_EQ(kRollbackManual, stack_.entries[0].kind);
        EXPECT_EQ(nullptr, vm_.pendingSnapshot());
    }
    EXPECT_EQ(Path("run.kqp"), g_tempTextPath);
    EXPECT_THAT(Boxes(), IsEmpty());
}

// The repair of a pattern whose own dia is gone moves the later patterns down: the running state
// of executed data names them by their places as well, and must follow, or its dias would follow
// the pattern after theirs.
TEST_F(DiaIoTest, ThePatternRepairAtOpeningRenumbersTheRunningStateToo) {
    storage::g_diaFileHooks.startSimulation = [](void*) {};
    storage::g_diaFileHooks.stopSimulation = [](void*) {};
    FillLine();
    // Pattern 1 is made on dia 3, which is free; the old pattern 1 is pattern 2 now.
    g_dPatternCount = 3;
    g_dPatterns[3] = g_dPatterns[2];
    g_dPatterns[2] = g_dPatterns[1];
    g_dPatterns[1] = DPattern{3, 0, 0, 0, "PX", "消えたパターン"};
    FreeDEventList(&g_diagrams[3]);
    g_diagrams[4].appliedPattern = 2;
    g_diagrams[5].patternTemplate = 2;
    g_diagrams[2].appliedPattern = 1;
    Snapshot* running = NewSnapshot(1);
    CaptureSnapshot(running);
    ASSERT_EQ(1, SaveAs("run.kqe", running));
    DestroySnapshot(running);

    boxes_.Clear();
    boxes_.Answer(plat::IDYES);
    Choose(Path("run.kqe"));
    ASSERT_EQ(1, vm_.OpenDiaData(1, &main_));
    ASSERT_EQ(2, g_dPatternCount);
    EXPECT_STREQ("P1", g_dPatterns[1].shortName);
    EXPECT_EQ(5, g_dPatterns[1].templateDiagram);
    // The running state restored after the load: its dias follow the same patterns as before.
    EXPECT_EQ(1, g_diagrams[4].appliedPattern);
    EXPECT_EQ(1, g_diagrams[5].patternTemplate);
    EXPECT_EQ(0, g_diagrams[2].appliedPattern);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("このダイヤパターンデータは不具合があります。\n自動修正を試みますか？", Boxes()[0].text);
}

TEST_F(DiaIoTest, ARunningStateOfOtherDataIsRefusedAndNotReportedAsRestored) {
    FillLine();
    Snapshot* other = NewSnapshot(1);
    CaptureSnapshot(other);
    AdvanceSnapshotDataStamp();  // other data were loaded meanwhile
    vm_.RestoreRollback(other, &main_);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("データエラー", Boxes()[0].caption);
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_EQ(0, stack_.count);

    vm_.RestoreRollback(nullptr, &main_);  // nothing to apply
    EXPECT_EQ(1u, Boxes().size());
}

}  // namespace
