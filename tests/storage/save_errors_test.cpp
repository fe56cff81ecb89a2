// Saves and exports onto what is no plain file (a pipe, a link to /dev/null) are refused with the
// write error box, in the interface's language and with the path as a person sees it, and leave
// the pipe or device as it was.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "dia_io_fixture.h"
#include "services/shell_settings.h"
#include "shown_path.h"
#include "storage/run_log.h"
#include "storage/windia.h"

namespace {

using diaio_test::DiaIoTest;

// Adds a file-kind probe to the shared fixture and puts the interface language back after each
// test, since the cases switch it through a global.
class SaveErrorsTest : public DiaIoTest {
protected:
    void TearDown() override {
        g_englishUi = 0;
        DiaIoTest::TearDown();
    }
    // What is under an OS path: a pipe, a character device, a link (to where) or else.
    static std::string Kind(const std::string& os) {
        struct stat st;
        // lstat looks at the link itself. With stat, a link to /dev/null would report as a device,
        // and a save that replaced or followed the link could not be told apart.
        if (lstat(os.c_str(), &st) != 0) return "missing";
        if (S_ISLNK(st.st_mode)) {
            // readlink writes no terminating zero. The zeroed buffer with one byte held back
            // supplies it, even for a target that fills the other 255 bytes.
            char to[256] = {};
            return readlink(os.c_str(), to, sizeof to - 1) > 0 ? "link to " + std::string(to) : "link";
        }
        return S_ISFIFO(st.st_mode) ? "pipe" : S_ISCHR(st.st_mode) ? "device" : "other";
    }
};

TEST_F(SaveErrorsTest, SavesOntoAPipeOrDeviceAreRefusedInTheInterfacesLanguage) {
    FillLine();
    // Nobody reads these pipes, so an ordinary blocking open for writing would wait forever. A
    // save that tried it would hang the test instead of failing it.
    ASSERT_EQ(0, mkfifo(OsPath("pipe.kqb").c_str(), 0600));
    ASSERT_EQ(0, mkfifo(OsPath("pipe.kqp").c_str(), 0600));
    ASSERT_EQ(0, mkfifo(OsPath("pipe.dia").c_str(), 0600));
    ASSERT_EQ(0, mkfifo(OsPath("pipe.log").c_str(), 0600));
    ASSERT_EQ(0, symlink("/dev/null", OsPath("null.kqb").c_str()));
    // The three writers are brought to one signature in which 0 means refused; the run log's
    // result is turned into 1 or 0 for that. The table below holds references to these objects, so
    // they have to outlive it.
    const std::function<int(const std::string&)> save = [this](const std::string& name) { return SaveAs(name); };
    const std::function<int(const std::string&)> windia = [this](const std::string& name) {
        return storage::WriteWinDiaFile(Path(name).c_str(), &main_);
    };
    const std::function<int(const std::string&)> log = [this](const std::string& name) {
        return WriteTextRunLog(Path(name).c_str(), &main_) ? 1 : 0;
    };
    // The .kqb and .kqp rows both go through SaveAs yet expect different wording: the English .kqp
    // text lacks "for writing".
    const struct {
        const char* name;
        const std::function<int(const std::string&)>& write;
        int english;
        const char* text;
        const char* caption;
    } cases[] = {
        {"pipe.kqb", save, 1, "Could not open the file '%s' for writing.\n", "File Write Error"},
        {"pipe.kqb", save, 0, "書き込みファイル'%s'は開けませんでした。\n", "ファイル書き込みエラー"},
        {"null.kqb", save, 1, "Could not open the file '%s' for writing.\n", "File Write Error"},
        {"pipe.kqp", save, 1, "Could not open the file '%s'.\n", "File Write Error"},
        {"pipe.kqp", save, 0, "ファイル'%s'は開けませんでした。\n", "ファイル書き込みエラー"},
        {"pipe.dia", windia, 1, "Could not open the file '%s' for writing.\n", "File Write Error"},
        {"pipe.dia", windia, 0, "書き込みファイル'%s'は開けませんでした。\n", "ファイル書き込みエラー"},
        {"pipe.log", log, 1, "Could not open the file '%s' for writing.\n", "File Write Error"},
        {"pipe.log", log, 0, "書き込みファイル'%s'は開けませんでした。\n", "ファイル書き込みエラー"},
    };
    const std::string null = Kind("/dev/null");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.english ? " English" : " Japanese"));
        const std::string before = Kind(OsPath(c.name));
        g_englishUi = c.english;
        // Boxes pile up over the cases, so each case compares with the count before its own save.
        // Exactly one more is required before back() is read.
        const std::size_t shown = Boxes().size();
        EXPECT_EQ(0, c.write(c.name));
        ASSERT_EQ(shown + 1, Boxes().size());
        // The box must carry the path in its shown form, not the OS path that the file calls use.
        EXPECT_EQ(plat::Format(c.text, testpaths::Shown(Path(c.name)).c_str()), Boxes().back().text);
        EXPECT_EQ(c.caption, Boxes().back().caption);
        EXPECT_EQ(before, Kind(OsPath(c.name)));
    }
    EXPECT_EQ("pipe", Kind(OsPath("pipe.kqb")));
    // A save that wrote a new file and renamed it over the link would give "other" here.
    EXPECT_EQ("link to /dev/null", Kind(OsPath("null.kqb")));
    EXPECT_EQ(null, Kind("/dev/null"));
    EXPECT_EQ("device", null);
}

}  // namespace
