// The dia tool run on small files the test saves: unpack and pack, the headless check with its
// boxes and messages, and re-saving, which must give back what was saved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dia_io_fixture.h"
#include "platform/sys/run_folder.h"
#include "storage/packing.h"
#include "velmora_source_paths.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct ToolRun {
    int status = -1;     // exit status, -1 when the tool did not end normally
    std::string output;  // stdout and stderr, converted to CP932 like the program's texts
};

// Runs the tool with an argument list (no shell); with an address-space limit when one is given.
ToolRun RunTool(const std::vector<std::string>& args, rlim_t addressSpace = RLIM_INFINITY) {
    ToolRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    std::vector<char*> argv;
    std::string tool = VELMORA_DIA_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (addressSpace != RLIM_INFINITY) {
            const struct rlimit limit = {addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = plat::Utf8ToCp932(out);
    return run;
}

class DiaToolTest : public diaio_test::DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        FillLine();
        ASSERT_EQ(1, SaveAs("line.kqb"));
    }
};

TEST_F(DiaToolTest, UnpackAndPackAreInverse) {
    const std::string packed = ReadRaw("line.kqb");
    ToolRun r = RunTool({"unpack", OsPath("line.kqb"), OsPath("line.txt")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(storage::UnpackNibbles(packed), sections_test::Lf(ReadRaw("line.txt")));
    r = RunTool({"pack", OsPath("line.txt"), OsPath("again.kqb")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(packed, ReadRaw("again.kqb"));

    r = RunTool({"unpack", OsPath("gone.kqb"), OsPath("x.txt")});
    EXPECT_EQ(1, r.status);
    EXPECT_THAT(r.output, HasSubstr("box [ファイル読み込みエラー] 読み込みファイル'"));
    EXPECT_EQ(2, RunTool({"unpack", OsPath("line.kqb")}).status);
    EXPECT_EQ(2, RunTool({"frobnicate", OsPath("line.kqb")}).status);
}

// The program refuses a packed file without its end code: the tool must not call one whole.
TEST_F(DiaToolTest, UnpackOfAFileCutShortFailsAndKeepsTheTextUpToTheCut) {
    const std::string packed = ReadRaw("line.kqb");
    WriteRaw("cut.kqb", packed.substr(0, packed.size() - 1));
    const ToolRun r = RunTool({"unpack", OsPath("cut.kqb"), OsPath("cut.txt")});
    EXPECT_EQ(1, r.status);
    EXPECT_THAT(r.output, HasSubstr("is cut short"));
    const std::string whole = storage::UnpackNibbles(packed);
    const std::string text = sections_test::Lf(ReadRaw("cut.txt"));
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), whole.size());
    EXPECT_EQ(whole.substr(0, text.size()), text);
}

TEST_F(DiaToolTest, UnpackRefusesToWriteOverItsOwnInput) {
    const std::string packed = ReadRaw("line.kqb");
    ASSERT_EQ(0, symlink("line.kqb", OsPath("link.kqb").c_str()));
    ASSERT_EQ(0, link(OsPath("line.kqb").c_str(), OsPath("hard.kqb").c_str()));
    ASSERT_EQ(0, mkdir(OsPath("sub").c_str(), 0700));
    // The same file by its name, through links, another spelling of the path and another case.
    for (const std::string& out : {OsPath("line.kqb"), OsPath("link.kqb"), OsPath("hard.kqb"),
                                   OsPath("sub/../line.kqb"), OsPath("LINE.KQB")}) {
        SCOPED_TRACE(out);
        const ToolRun r = RunTool({"unpack", OsPath("line.kqb"), out});
        EXPECT_EQ(2, r.status);
        EXPECT_THAT(r.output, HasSubstr("the same file"));
        EXPECT_TRUE(packed == ReadRaw("line.kqb")) << "the input was written over";
    }
    // The link as the input names the file too.
    EXPECT_EQ(2, RunTool({"unpack", OsPath("link.kqb"), OsPath("line.kqb")}).status);
    EXPECT_TRUE(packed == ReadRaw("line.kqb")) << "the input was written over";
}

TEST_F(DiaToolTest, ARunClearsTheFoldersOfKilledRunsAndRemovesItsOwn) {
    const std::string tmp = OsPath("tmp");
    ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
    // Another run is still going; one that was killed left its folder with a lock nobody holds.
    const plat::RunFolder running("velmora-dia", tmp);
    ASSERT_TRUE(running.ok());
    ASSERT_EQ(0, mkdir((tmp + "/velmora-dia-Killed").c_str(), 0700));
    WriteRaw("tmp/velmora-dia-Killed/.lock", "");
    WriteRaw("tmp/velmora-dia-Killed/temp.kqd", "[Q-VEX]\r\n");
    ASSERT_EQ(0, mkdir((tmp + "/velmora-dia-notours").c_str(), 0700));

    const char* saved = std::getenv("TMPDIR");
    const std::string restore = saved ? saved : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    const ToolRun r = RunTool({"check", OsPath("line.kqb")});
    if (saved) setenv("TMPDIR", restore.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_EQ(0, r.status) << r.output;

    EXPECT_FALSE(Exists("tmp/velmora-dia-Killed/temp.kqd"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp)) left.push_back(e.path().filename().string());
    std::vector<std::string> expected = {running.os().substr(tmp.size() + 1), "velmora-dia-notours"};
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, left);
}

TEST_F(DiaToolTest, CheckPrintsTheMessagesAndFailsWithTheLoad) {
    ToolRun r = RunTool({"check", OsPath("line.kqb")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("message マップデータ「試験線」を開きました。\n"));
    EXPECT_THAT(r.output, HasSubstr("loaded [試験線] version 1230: 8 rails, 2 points, 2 stations"));
    EXPECT_THAT(r.output, Not(HasSubstr("box ")));
    EXPECT_FALSE(Exists("system_map.ini"));  // a check records nothing

    r = RunTool({"check", OsPath("gone.kqb")});
    EXPECT_EQ(1, r.status);
    EXPECT_THAT(r.output, HasSubstr("box [ファイル読み込みエラー] 読み込みファイル'"));
    EXPECT_THAT(r.output, HasSubstr("gone.kqb'は開けませんでした。 -> OK"));

    // A newer file: the warning's default Abort fails the load; Ignore reads it.
    std::string text = storage::UnpackNibbles(ReadRaw("line.kqb"));
    text.replace(text.find("version=1230"), 12, "version=1300");
    WriteRaw("newer.kqp", storage_test::Crlf(text));
    r = RunTool({"check", OsPath("newer.kqp")});
    EXPECT_EQ(1, r.status);
    EXPECT_THAT(r.output, HasSubstr("box [ファイル読み込み警告] このデータは、現在お使いの当ソフトウェアよりも新しい"));
    EXPECT_THAT(r.output, HasSubstr("-> Abort"));
    r = RunTool({"check", "--ignore", OsPath("newer.kqp")});
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("-> Ignore"));
    EXPECT_THAT(r.output, HasSubstr("loaded [試験線] version 1300"));
}

TEST_F(DiaToolTest, CheckFailsOnASectionThatWouldOverwriteAnEarlierOne) {
    // A second rail section under another letter case once took the place of the first one's
    // file: the check loaded one rail of eight and succeeded.
    std::string text = storage::UnpackNibbles(ReadRaw("line.kqb"));
    text += "#RAIL.CSV\n  1,\n";
    WriteRaw("twice.kqb", storage::PackNibbles(text));
    ToolRun r = RunTool({"check", OsPath("twice.kqb")});
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("box [ファイル読み込みエラー] 読み込みファイル'"));
    EXPECT_THAT(r.output, HasSubstr("同じファイル名になるセクション'rail.csv'と'RAIL.CSV'があります。"));
    EXPECT_THAT(r.output, Not(HasSubstr("loaded ")));
}

TEST_F(DiaToolTest, CheckReportsMissingPicturesFromTheDataFolder) {
    plat::CopyText(g_series[2].image, "v20.bmp");
    ASSERT_EQ(1, SaveAs("pictures.kqb"));
    ToolRun r = RunTool({"check", "--data", osDir_, OsPath("pictures.kqb")});
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("box [形式写真エラー] V20形の形式写真が見つかりません。"));
    WriteRaw("image/v20.bmp", "BM");
    r = RunTool({"check", "--data", osDir_, OsPath("pictures.kqb")});
    EXPECT_THAT(r.output, Not(HasSubstr("box ")));
}

TEST_F(DiaToolTest, ResaveWritesWhatWasRead) {
    ToolRun r = RunTool({"resave", OsPath("line.kqb"), OsPath("out.kqp")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(storage::UnpackNibbles(ReadRaw("line.kqb")), sections_test::Lf(ReadRaw("out.kqp")));
    r = RunTool({"resave", OsPath("out.kqp"), OsPath("out.kqb")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(ReadRaw("line.kqb"), ReadRaw("out.kqb"));
}

// A save or export onto a pipe or device (here a link to /dev/null) fails with the write error and
// leaves it as it was, instead of putting a plain file in its place and ending well.
TEST_F(DiaToolTest, ResaveAndExportRefuseATargetThatIsNoPlainFile) {
    for (const char* name : {"pipe.kqb", "pipe.kqp", "pipe.dia"}) ASSERT_EQ(0, mkfifo(OsPath(name).c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/null", OsPath("null.kqb").c_str()));
    const struct {
        const char* command;
        const char* target;
        bool fifo;
    } cases[] = {{"resave", "pipe.kqb", true},
                 {"resave", "pipe.kqp", true},
                 {"resave", "null.kqb", false},
                 {"export-windia", "pipe.dia", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.target);
        const ToolRun r = RunTool({c.command, OsPath("line.kqb"), OsPath(c.target)});
        EXPECT_NE(0, r.status) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.target));
        struct stat st;
        ASSERT_EQ(0, lstat(OsPath(c.target).c_str(), &st));
        EXPECT_TRUE(c.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }
    struct stat st;
    ASSERT_EQ(0, stat("/dev/null", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A WinDIA text in the shapes people's files have: flagged stations, the line kinds, a train
// continued on a second line with its remark below, kind overrides, passes, arrival-only and
// arrival/departure cells.
const char kHandWrittenWinDia[] =
    "[WinDIA]\r\n"
    "手書き線\r\n"
    "\r\n"
    "[駅]\r\n"
    "pb,表町\r\n"
    ",十条\r\n"
    "d,予科\r\n"
    "pu,能登\r\n"
    "\r\n"
    "[線種]\r\n"
    "LINES=84,64,68,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n"
    "Train00=普通,普\r\n"
    "Train01=快速,快\r\n"
    "Train02=急行,急\r\n"
    "\r\n"
    "[下り]\r\n"
    "0,101,一号,4,600,610/611,\\\r\n"
    "620,630/\r\n"
    "\t%続きの列車\r\n"
    "(64),103,,6,700,-,-,720/\r\n"
    "2(3),105,,6,800,810/815,-,1040/\r\n"
    "\r\n"
    "[上り]\r\n"
    "1,102,,4,930/,920/921,910,900\r\n"
    "\r\n";

TEST_F(DiaToolTest, WinDiaImportSavesADiaFileAndTheExportWritesItBack) {
    WriteRaw("hand.dia", kHandWrittenWinDia);
    ToolRun r = RunTool({"import-windia", OsPath("hand.dia"), OsPath("hand.kqb")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("imported 4 stations, 4 trains"));
    EXPECT_THAT(r.output, HasSubstr("saved "));
    r = RunTool({"check", OsPath("hand.kqb")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("4 stations, 4 diagrams"));

    r = RunTool({"export-windia", OsPath("hand.kqb"), OsPath("back.dia")});
    ASSERT_EQ(0, r.status) << r.output;
    const std::string back = ReadRaw("back.dia");
    for (const char* part : {"手書き線", "表町", "十条", "予科", "能登", "普通,普", "快速,快", "急行,急", ",101,", ",103,", ",105,",
                             ",102,", "続きの列車"})
        EXPECT_THAT(back, HasSubstr(part)) << part;
    // What the export wrote imports again to the same line.
    r = RunTool({"import-windia", OsPath("back.dia"), OsPath("again.kqp")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("imported 4 stations, 4 trains"));

    EXPECT_EQ(1, RunTool({"import-windia", OsPath("gone.dia"), OsPath("x.kqb")}).status);
    EXPECT_FALSE(Exists("x.kqb"));
    EXPECT_EQ(2, RunTool({"import-windia", OsPath("hand.dia")}).status);
    EXPECT_EQ(2, RunTool({"export-windia", OsPath("hand.kqb"), OsPath("a.dia"), OsPath("b.dia")}).status);
}

TEST_F(DiaToolTest, ResaveKeepsTheRunningStateOfExecutedData) {
    g_simTime = 30500;
    g_trains[1].speed = 55;
    g_points[2].position = 0;
    const std::string before = snaptest::StateText();
    Snapshot* running = NewSnapshot(1);
    CaptureSnapshot(running);
    ASSERT_EQ(1, SaveAs("run.kqe", running));
    DestroySnapshot(running);

    ToolRun r = RunTool({"resave", OsPath("run.kqe"), OsPath("again.kqe")});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("with the running state"));
    // The timetable stays the one before the run; the state is the running one.
    EXPECT_EQ(storage::UnpackNibbles(ReadRaw("run.kqe")), storage::UnpackNibbles(ReadRaw("again.kqe")));
    g_simTime = 0;
    g_trains[1].speed = 0;
    Choose(Path("again.kqe"));
    ASSERT_EQ(1, vm_.OpenDiaData(1, &main_));
    EXPECT_EQ(before, snaptest::StateText());
}

}  // namespace

// ---- run -------------------------------------------------------------------------------------

#include "sim/sim_control_fixture.h"

namespace {

class DiaToolRun : public simtest::ControlTest {
protected:
    // Saves the line as it stands (the clock at its start time) and runs the tool on it.
    ToolRun RunLine(std::vector<std::string> args) {
        g_startTime = simtest::kDeparture - 600;
        g_simTime = g_startTime;
        EXPECT_EQ(1, vm_.SaveDiaData(temp_.In("line.kqp").c_str(), nullptr, 0, nullptr, &owner_));
        args.insert(args.begin(), "run");
        args.push_back(temp_.Os() + "/line.kqp");
        return RunTool(args);
    }
};

TEST_F(DiaToolRun, RunsTheDayAndSummarisesIt) {
    ToolRun r = RunLine({"--norand", "--until", "6:20:00"});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("run from  5:50:00 to  6:20:00\n"));
    EXPECT_THAT(r.output, HasSubstr("simulated seconds: 1800\n"));
    EXPECT_THAT(r.output, HasSubstr("trains: 1\n"));
    EXPECT_THAT(r.output, HasSubstr("stuck trains: 0\n"));
    EXPECT_THAT(r.output, HasSubstr("finished dias: 1/1\n"));
    EXPECT_THAT(r.output, HasSubstr("max delay: 0 s\n"));
    EXPECT_THAT(r.output, HasSubstr("disruptions started: 0\ndisruptions ended: 0\n"));
    EXPECT_THAT(r.output, HasSubstr("wall time: "));
    EXPECT_THAT(r.output, HasSubstr("train updates per second: "));
    // By default it runs to the end of the operating day.
    r = RunLine({"--norand"});
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("simulated seconds: 76200\n"));
}

TEST_F(DiaToolRun, ATrainHeldAtASignalIsStuckAndFailsTheRun) {
    // A route lever at the start: without its route (not set by anyone yet) the signal stays at
    // stop and the train never leaves.
    g_mapSetting.UseInterlocking = 1;
    AllocRouteLeverTable(1);
    g_routeLeverCount = 1;
    g_rails[simtest::PlatformRail(1)].routeLever = 1;
    ToolRun r = RunLine({"--norand", "--until", "6:40:00"});
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("stuck trains: 1\n"));
    EXPECT_THAT(r.output, HasSubstr("  stuck 101 at 線路1（上り） (第1駅), 信号待 since  6:00:00\n"));
    EXPECT_THAT(r.output, HasSubstr("finished dias: 0/1\n"));
    EXPECT_THAT(r.output, HasSubstr("max delay: 2400 s\n"));
}

TEST_F(DiaToolRun, ASimulationErrorStopsTheRunAndFailsIt) {
    // Placed at its stop 100 m into the first rail, the 160 m train hangs off the line's start.
    g_rails[simtest::PlatformRail(1)].stopPosition = 100;
    ToolRun r = RunLine({"--norand"});
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("box [シミュレーションエラー発生] 101が進入不能線路に進入しました。"));
    EXPECT_THAT(r.output, HasSubstr(", stopped by a simulation error\n"));
}

TEST_F(DiaToolRun, PlannedDisruptionsStartAndEndInTheSummary) {
    // A signal failure on the block after the first platform from 5:55 to 6:05, and one that
    // would begin only after the run.
    const AccidentSchedule during{simtest::kDeparture - 300, simtest::kDeparture, simtest::kDeparture + 900,
                                  simtest::kDeparture + 300};
    const AccidentSchedule after{simtest::kDeparture + 7200, simtest::kDeparture + 7200, simtest::kDeparture + 7800,
                                 simtest::kDeparture + 7800};
    for (const AccidentSchedule* s : {&during, &after}) {
        GrowAccidentSectionList(g_accidentRails, g_accidentRailCapacity, g_accidentRailCount + 1);
        AccidentRail& r = g_accidentRails[++g_accidentRailCount];
        r.rail = simtest::PlatformRail(1) + 1;
        r.stopFlag = 1;
        r.origin = kAccidentPlanned;
        CopyAccidentSchedule(r.schedule, s);
    }
    ToolRun r = RunLine({"--norand", "--until", "6:30:00"});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("disruptions started: 1\ndisruptions ended: 1\n"));
    // Held at its platform until the failure ended at 6:05, five minutes after its time.
    EXPECT_THAT(r.output, ::testing::ContainsRegex("max delay: 3[0-9][0-9] s\n"));
    FreeAllAccidentLists();
    g_accidentRailCount = g_accidentRailCapacity = 0;
}

TEST_F(DiaToolRun, WrongRunOptionsAreRefused) {
    EXPECT_EQ(2, RunLine({"--accidents", "4"}).status);
    EXPECT_EQ(2, RunLine({"--accidents", "x"}).status);
    EXPECT_EQ(2, RunTool({"check", "--accidents", "1", temp_.Os() + "/line.kqp"}).status);
    EXPECT_EQ(0, RunLine({"--norand", "--accidents", "3", "--until", "6:20:00"}).status);
    EXPECT_EQ(2, RunLine({"--until", "6:61:00"}).status);
    EXPECT_EQ(2, RunLine({"--until", "six"}).status);
    EXPECT_EQ(2, RunTool({"check", "--norand", temp_.Os() + "/line.kqp"}).status);
    EXPECT_EQ(2, RunTool({"run"}).status);
}

// The sanitizer build runs the tool many times slower: there the day is cut at noon.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif
#else
constexpr bool kSlowBuild = false;
#endif

// The figure after "label: " in a run summary, -1 when the line is missing.
long long SummaryFigure(const std::string& output, const std::string& label) {
    const std::string key = "\n" + label + ": ";
    const std::size_t at = output.find(key);
    if (at == std::string::npos) return -1;
    return std::strtoll(output.c_str() + at + key.size(), nullptr, 10);
}

// The shipped sample lines run their whole day with the program data: every dia finished, no
// train stuck and none far behind its time, with no randomness and with randomness from fixed
// seeds. Passengers appear in every one: without randomness the peak flows to and from the city
// make them.
struct SampleDay {
    const char* name;
    const char* file;  // in data/system_map, UTF-8 as the file system has it
    std::vector<std::string> randomness;
};
void PrintTo(const SampleDay& day, std::ostream* os) { *os << day.name; }
class ShippedLineDay : public ::testing::TestWithParam<SampleDay> {};

TEST_P(ShippedLineDay, RunsToTheEndOfTheDayWithNoTrainStuck) {
    const std::string data = std::string(VELMORA_SOURCE_DIR) + "/data";
    std::vector<std::string> args = {"run", "--data", data};
    args.insert(args.end(), GetParam().randomness.begin(), GetParam().randomness.end());
    args.push_back(data + "/system_map/" + GetParam().file);
    ToolRun r = RunTool(args);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("run from  4:50:00 to 27:00:00\n"));
    EXPECT_THAT(r.output, HasSubstr("stuck trains: 0\n"));
    EXPECT_THAT(r.output, HasSubstr("finished dias: 266/266\n"));
    const long long delay = SummaryFigure(r.output, "max delay");
    EXPECT_GE(delay, 0);
    EXPECT_LT(delay, 5 * 60);
    EXPECT_GT(SummaryFigure(r.output, "passengers generated"), 0) << r.output;
    EXPECT_GT(SummaryFigure(r.output, "passengers arrived"), 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ShippedLineDay,
    ::testing::Values(SampleDay{"EnglishNoRandomness", "VelmoraIkebukuroLine_TwoTypeDia.kqb", {"--norand"}},
                      SampleDay{"EnglishSeed1", "VelmoraIkebukuroLine_TwoTypeDia.kqb", {"--seed", "1"}},
                      SampleDay{"JapaneseNoRandomness", u8"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb", {"--norand"}},
                      SampleDay{"JapaneseSeed2", u8"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb", {"--seed", "2"}}),
    [](const ::testing::TestParamInfo<SampleDay>& info) { return std::string(info.param.name); });

// The same day with passengers and random disruptions from a fixed seed: every dia still ends,
// no train is left stuck, passengers appear, ride and arrive, and disruptions begin and end.
class ShippedLineBusyDay : public ::testing::TestWithParam<SampleDay> {};

TEST_P(ShippedLineBusyDay, CarriesPassengersThroughDisruptionsToTheEndOfTheDay) {
    const std::string data = std::string(VELMORA_SOURCE_DIR) + "/data";
    std::vector<std::string> args = {"run", "--data", data, "--accidents", "1"};
    args.insert(args.end(), GetParam().randomness.begin(), GetParam().randomness.end());
    if (kSlowBuild) args.insert(args.end(), {"--until", "12:00:00"});
    args.push_back(data + "/system_map/" + GetParam().file);
    ToolRun r = RunTool(args);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr(kSlowBuild ? "run from  4:50:00 to 12:00:00\n" : "run from  4:50:00 to 27:00:00\n"));
    EXPECT_THAT(r.output, HasSubstr("stuck trains: 0\n"));
    if (!kSlowBuild) {
        EXPECT_THAT(r.output, HasSubstr("finished dias: 266/266\n"));
    }
    for (const char* label : {"passengers generated", "passengers carried", "passengers arrived", "disruptions started",
                              "disruptions ended"})
        EXPECT_GT(SummaryFigure(r.output, label), 0) << label << "\n" << r.output;
    // Nobody arrives who never appeared.
    EXPECT_LE(SummaryFigure(r.output, "passengers arrived"), SummaryFigure(r.output, "passengers generated"));
}

INSTANTIATE_TEST_SUITE_P(
    Sample, ShippedLineBusyDay,
    ::testing::Values(SampleDay{"EnglishSeed1", "VelmoraIkebukuroLine_TwoTypeDia.kqb", {"--seed", "1"}},
                      SampleDay{"JapaneseSeed5", u8"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb", {"--seed", "5"}}),
    [](const ::testing::TestParamInfo<SampleDay>& info) { return std::string(info.param.name); });

// The benchmark line through its morning: the depots send out their sets from 5:00 and the dense
// lines reach their peak, with no train stuck. The whole day takes too long for a test; the
// sanitizer build runs the first hour.
class BenchmarkLineMorning : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BenchmarkLineMorning, RunsWithNoTrainStuck) {
    const std::string until = kSlowBuild ? "6:00:00" : "7:30:00";
    const std::string data = std::string(VELMORA_SOURCE_DIR) + "/data";
    std::vector<std::string> args = {"run", "--data", data, "--until", until};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    args.push_back(data + "/dia_data/VelmoraBenchmarkLine.kqb");
    ToolRun r = RunTool(args);
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("run from  4:50:00 to  " + until + "\n"));
    EXPECT_THAT(r.output, HasSubstr("trains: 78\nstuck trains: 0\n"));
    const long long delay = SummaryFigure(r.output, "max delay");
    EXPECT_GE(delay, 0);
    EXPECT_LT(delay, 10 * 60);
}

INSTANTIATE_TEST_SUITE_P(Benchmark, BenchmarkLineMorning,
                         ::testing::Values(std::vector<std::string>{"--norand"},
                                           std::vector<std::string>{"--seed", "3"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                             return std::string(info.index == 0 ? "NoRandomness" : "Seed3");
                         });

// The shipped sample line with one value changed or one cut made: the check says what is wrong
// with the file and where, and neither the check nor a run takes the process down.
class DamagedSampleTool : public diaio_test::DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/data/system_map/" + u8"ヴェルモラ鉄道池袋線／２系統ダイヤ.kqb",
                         std::ios::binary);
        std::stringstream packed;
        packed << in.rdbuf();
        sample_ = sections_test::Lf(storage::UnpackNibbles(packed.str()));
        ASSERT_THAT(sample_, HasSubstr("#crew_msg.ini\n"));
    }
    // Stores the sample with its one `from` replaced by `to` (the text up to `to` when from is
    // empty) and runs the tool on it.
    ToolRun Tool(const std::string& command, const std::string& from, const std::string& to,
                 const std::vector<std::string>& options = {}, rlim_t addressSpace = RLIM_INFINITY) {
        std::string text = sample_;
        if (from.empty()) {
            text = to;
        } else {
            const std::size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        WriteRaw("damaged.kqp", storage_test::Crlf(text));
        std::vector<std::string> args = {command, "--data", std::string(VELMORA_SOURCE_DIR) + "/data"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(OsPath("damaged.kqp"));
        return RunTool(args, addressSpace);
    }
    std::string sample_;
};

TEST_F(DamagedSampleTool, CheckSaysWhatIsWrongAndWhere) {
    const std::size_t crew = sample_.find("ＡＴＣ=", sample_.find("#crew_msg.ini\n"));
    ASSERT_NE(crew, std::string::npos);
    const struct {
        const char* what;
        std::string from, to;
        int status;
        std::string shown;
    } cases[] = {
        {"a unit at the highest index", "\n 1,  1,  1,  0,  0,  1,1001F,\n", "\n262143,  1,  1,  0,  0,  1,1001F,\n", 0,
         "train.csv 2行目: firstUnitの1に当たる行がunit.csvにありません。"},
        {"stations as many as a table may have", "\nStation=11\n", "\nStation=262143\n", 1,
         "box [ファイル読み込みエラー] ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。"},
        {"the size that asks for the most", "\nStation=11\n", "\nStation=262143\n", 1, "temp.kqd [StructSize] Station=262143："},
        {"stations far beyond those in use", "\nStation=11\n", "\nStation=700\n", 0,
         "temp.kqd 129行目: [StructSize] Station=700のうち使われているのは11件で、残りが約"},
        {"an event row without its kind", "\n 1,307,17536,5,\n", "\n 1,307,17536,\n", 0,
         "d_event.csv 2行目: kindの欄がありません。この行は読み込みません。"},
        {"a lone CR", "\n 1,  1,313,  1,1001F,\n 2,", "\n 1,  1,313,  1,1001F,\r 2,", 0,
         "train.csv 2行目: 22 バイト目にCR（改行）があります。"},
        {"a NUL byte", "\n 1,  1,313,  1,1001F,\n", std::string("\n 1,  1,313,  1,10\0", 19) + "01F,\n", 0,
         "train.csv 2行目: 18 バイト目にNULがあります。"},
        {"a name of 300 bytes", "\n 1,  1,  1,  0,  0,  1,1001F,\n", "\n 1,  1,  1,  0,  0,  1," + std::string(300, 'x') + ",\n",
         0, "unit.csv 2行目: 7番目の欄が255バイトを超えています。"},
        {"a file cut inside its crew texts", "", sample_.substr(0, crew + 4), 0,
         "行目: 乗務員案内文のうち24件（全52件中）がありません（最初は[走行中・状態] ＡＴＣ）。"},
        {"an event kind of 99999", "\n 1,307,17536,5,\n", "\n 1,307,17536,99999,\n", 0,
         "d_event.csv 2行目: kind 99999はイベントの種類（0～5、7、8）ではありません。"},
        {"a start hour of -3", "\nhour=04\n", "\nhour=-3\n", 0,
         "temp.kqd 42行目: 開始時刻（-7800秒）が0:00より前です。シミュレーションを開始できません。"},
        {"a passenger count of the largest int", "\n  1,  4,2160,18,00,00\n", "\n  1,  4,2147483647,18,00,00\n", 0,
         "passenger.csv 6行目: countの2147483647では1日の乗客数が2147483647を超えます。"},
        {"a train at index 99999", "\n 1,  1,313,  1,1001F,\n", "\n99999,  1,313,  1,1001F,\n", 0,
         "unit.csv 2行目: trainの1に当たる行がtrain.csvにありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = Tool("check", c.from, c.to);
        EXPECT_EQ(c.status, r.status) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.shown)) << r.output;
    }
}

// A process held to 3 GB of address space on a machine with more free: the tables Station=9000
// asks for (16 GB) passed the check of the free memory, the allocation gave out and the box came
// out empty, as the memory for its text was gone too.
TEST_F(DamagedSampleTool, AStationSizePastTheProcessLimitIsRefusedWithAWholeBox) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    const ToolRun r = Tool("check", "\nStation=11\n", "\nStation=9000\n", {}, rlim_t{3} << 30);
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_THAT(r.output, HasSubstr("box [ファイル読み込みエラー] ダイヤデータの[StructSize]の大きさのテーブルを確保するメモリがありません。"));
    EXPECT_THAT(r.output, HasSubstr("temp.kqd [StructSize] Station=9000："));
    EXPECT_THAT(r.output, Not(HasSubstr("box [] ")));
}

// One unit row at the highest index once gave every slot below it a ring of run records: the
// run died of the 18.9 GB that asked for.
TEST_F(DamagedSampleTool, ARunOfAUnitAtTheHighestIndexGoesOn) {
    const ToolRun r = Tool("run", "\n 1,  1,  1,  0,  0,  1,1001F,\n", "\n262143,  1,  1,  0,  0,  1,1001F,\n",
                           {"--norand", "--until", "5:30:00"});
    EXPECT_THAT(r.output, HasSubstr("run from  4:50:00 to  5:30:00\n")) << r.output;
    EXPECT_THAT(r.output, HasSubstr("simulated seconds: 2400\n"));
}

TEST_F(DamagedSampleTool, ARunThatCannotStartSaysWhy) {
    const ToolRun r = Tool("run", "\nhour=04\n", "\nhour=-3\n", {"--norand"});
    EXPECT_EQ(1, r.status);
    EXPECT_THAT(r.output, HasSubstr(", not started\nnot started: the start time -2:-10:00 lies before 0:00 (the header's "
                                    "[開始時刻] group)\n"))
        << r.output;
}

// A passenger count of the largest int fills a station past what its counts hold: the counts
// stay at their end instead of wrapping round (the mean travel time came out negative).
TEST_F(DamagedSampleTool, ALargestPassengerCountKeepsTheFiguresInRange) {
    const ToolRun r = Tool("run", "\n  1,  4,2160,18,00,00\n", "\n  1,  4,2147483647,18,00,00\n", {"--norand"});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_GT(SummaryFigure(r.output, "passengers generated"), 2147483647LL);
    EXPECT_GE(SummaryFigure(r.output, "mean travel time"), 0) << r.output;
    EXPECT_GE(SummaryFigure(r.output, "passengers arrived"), 0);
}

}  // namespace
