/*
 * Drives the data folder dialog by typing a path and pressing its button, then checks the message
 * boxes, the returned id and g_newDataFolder. The dialog reads the current folder from
 * g_dataFolder and reports an accepted one in g_newDataFolder; it moves and creates nothing
 * itself. Whether the current folder exists decides the course: if it does, the typed path is a
 * target to move to, otherwise it must be an existing data folder. The answers to the questions
 * are scripted in the order the boxes appear, so their number and order are part of what is
 * tested. The last test checks the table of sub-folder paths without a dialog.
 */
#include "dialogs/data_folder_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/data_folders.h"
#include "dialog_fixture.h"
#include "platform/fs/file.h"
#include "platform/sys/system.h"
#include "platform/text/cp932.h"
#include "platform/ui/common_dialogs.h"
#include "resources/resource_ids.h"

namespace {

using dialogtest::Box;
using plat::IDNO;
using plat::IDOK;
using plat::IDYES;

// A path as the dialog shows it, written out here rather than by the function under test (for
// paths without double-byte characters).
std::string Shown(std::string p) {
    // The swap goes byte by byte and would break a character whose second byte is 0x5C, such as 表.
    // The test with such names therefore appends them to the result instead of passing them
    // through.
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// The box texts are compared whole, so the line breaks, including those at the end, belong to the
// expected wording.
const char kUnchanged[] = "データフォルダが現在の設定と変わっていません。";
const char kEndQuestion[] =
    "プログラムを自動的に終了して、データフォルダ変更を実行します。\n"
    "次回のプログラム時から新しいデータフォルダが使用されます。\nよろしいですか？\n";
const char kNewFolderQuestion[] =
    "指定されたフォルダは存在しません。\nフォルダを新規に作成し、現在のデータを移動します。\nよろしいですか？\n";
const char kNotThere[] = "指定されたフォルダ名は存在しません。\n";

// Each test starts with an existing current data folder and no new one. Tests of the other course
// point g_dataFolder at a folder that was not made.
class DataFolderDialogTest : public dialogtest::DialogTest {
protected:
    DataFolderDialogTest() {
        data_ = In("data");
        plat::CreateFolder(data_.c_str());
        plat::CopyText(g_dataFolder, data_.c_str());
        // Starting empty makes g_newDataFolder a witness: it stays empty after a refusal or a No,
        // and holds the path after the last Yes.
        g_newDataFolder[0] = '\0';
    }
    ~DataFolderDialogTest() override {
        g_dataFolder[0] = '\0';
        g_newDataFolder[0] = '\0';
        // The browse test installs a responder that holds references to its local variables, so it
        // must not outlive the test.
        plat::SetFolderDialogResponder(nullptr);
    }

    // Types path into the edit box and presses 変更.
    int Submit(const std::string& path, std::deque<int> answers) {
        // A new dialog is built for each call, so it reads g_dataFolder as the test has just set
        // it. The hook presses the button once; a path that is refused or answered with No comes
        // back as IDCANCEL.
        DataFolderDialog dialog(nullptr);
        return Run(
            dialog,
            [&](plat::Dialog& d) {
                EXPECT_EQ(Shown(g_dataFolder), d.GetDlgItemText(IDC_DATA_FOLDER_PATH));  // the current folder first
                d.SetDlgItemText(IDC_DATA_FOLDER_PATH, path);
                d.ClickDlgButton(IDOK);
            },
            std::move(answers), IDC_DATA_FOLDER_PATH);
    }

    // Comparing the whole list checks the number, the order and the wording of the boxes in one
    // step.
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const Box& b : boxes) t.push_back(b.text);
        return t;
    }

    // Makes the sub-folders of a data folder at base, all but those of the given slots.
    void MakeDataFolder(const std::string& base, std::initializer_list<int> leaveOut = {}) {
        // The table is rebuilt from base on each call, so nothing of an earlier base remains in
        // the static storage.
        static FolderTable table;
        BuildDataFolderTable(table, base.c_str());
        plat::CreateFolder(base.c_str());
        for (const DataFolderEntry& e : kDataFolderEntries) {
            bool skip = false;
            // The comparison binds tighter than |=, so skip becomes true as soon as one of the
            // given slots matches.
            for (int s : leaveOut) skip |= s == e.slot;
            if (!skip) plat::CreateFolders(table[e.slot]);
        }
    }

    // Path of the current data folder, without a trailing backslash; tests append one where they
    // need it.
    std::string data_;
};

TEST_F(DataFolderDialogTest, UnchangedPathIsRefusedAlsoWithATrailingBackslash) {
    for (const std::string& typed : {data_, data_ + "\\"}) {
        SCOPED_TRACE(typed);
        // The answers are empty because a refusal has just an OK button and asks nothing.
        EXPECT_EQ(plat::IDCANCEL, Submit(typed, {}));
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(kUnchanged, boxes[0].text);
        EXPECT_EQ("変更不可", boxes[0].caption);
        EXPECT_EQ(plat::MB_OK, boxes[0].type & plat::MB_TYPEMASK);
        EXPECT_STREQ("", g_newDataFolder);
    }
}

// An empty path (or a lone backslash) names no folder: the program must not end for a change
// its close then skips.
TEST_F(DataFolderDialogTest, AnEmptyPathIsRefused) {
    // The loop variable is a string of its own, since the list holds plain character pointers.
    for (const std::string typed : {"", "\\"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(plat::IDCANCEL, Submit(typed, {}));
        EXPECT_EQ(std::vector<std::string>{kNotThere}, Texts());
        EXPECT_EQ("変更不可", boxes[0].caption);
        EXPECT_STREQ("", g_newDataFolder);
    }
}

// A path typed as the system writes it ('/') is the same folder as the program's form: the
// current folder is unchanged and the documents folder itself is not taken.
TEST_F(DataFolderDialogTest, PathsTypedWithSlashesAreTheProgramsPaths) {
    // A second name for the same function, here used to type a path and not to state what is
    // shown.
    auto slashed = Shown;
    EXPECT_EQ(plat::IDCANCEL, Submit(slashed(data_) + "/", {}));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(kUnchanged, boxes[0].text);

    // The slashed path must still be recognised as the documents folder, which brings up the
    // proposal; the No ends it after one box.
    EXPECT_EQ(plat::IDCANCEL, Submit(slashed(In("Documents")), {IDNO}));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.find("マイドキュメント内に「ヴェルモラ」フォルダを作成します。"));

    // Two Yes answers are needed: one for making the new folder and one for ending the program.
    // The result is in the backslash form although slashes were typed.
    EXPECT_EQ(IDOK, Submit(slashed(In("new")), {IDYES, IDYES}));
    EXPECT_EQ(In("new"), g_newDataFolder);
}

// The edit box shows the folder as the system writes paths and what is typed there is kept in
// the program's form; the 0x5C trail bytes of 表 and ソ are no separators either way.
TEST_F(DataFolderDialogTest, TheEditShowsTheSystemsFormAndTypedPathsAreKeptInTheProgramsForm) {
    // root ends in a separator, as the names below are appended to it directly.
    const std::string root = plat::PathFolder(data_);
    plat::CreateFolder((root + "表").c_str());
    // The trailing backslash is kept on purpose: of the two 0x5C bytes after root, the second byte
    // of 表 must stay and the separator must be shown as a slash.
    plat::CopyText(g_dataFolder, (root + "表\\").c_str());
    DataFolderDialog dialog(nullptr);
    std::string shown;
    EXPECT_EQ(IDOK, Run(
                        dialog,
                        [&](plat::Dialog& d) {
                            shown = d.GetDlgItemText(IDC_DATA_FOLDER_PATH);
                            d.SetDlgItemText(IDC_DATA_FOLDER_PATH, Shown(root) + "ソ能/new/");
                            d.ClickDlgButton(IDOK);
                        },
                        {IDYES, IDYES}));
    EXPECT_EQ(Shown(root) + "表/", shown);
    ASSERT_EQ('/', shown[0]);
    // The typed slash at the end is dropped and the one in the middle becomes a backslash.
    EXPECT_EQ(root + "ソ能\\new", g_newDataFolder);
    EXPECT_EQ(kNewFolderQuestion, boxes[0].text);
}

TEST_F(DataFolderDialogTest, DocumentsFolderProposesAFreeVelmoraFolderBeforeTheMoveQuestions) {
    // The order of the two cases matters: the first needs ヴェルモラ to be absent, the second creates
    // it and so gets the next free name, ヴェルモラ01.
    const std::string documents = In("Documents");
    struct Case {
        bool takeFirst;
        std::string expected;
    } cases[] = {{false, documents + "\\ヴェルモラ"}, {true, documents + "\\ヴェルモラ01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.takeFirst) plat::CreateFolder((documents + "\\ヴェルモラ").c_str());
        // The three answers go to the proposal, to making the folder and to ending the program.
        EXPECT_EQ(IDOK, Submit(documents + "\\", {IDYES, IDYES, IDYES}));
        ASSERT_EQ(3u, boxes.size());
        EXPECT_EQ("変更不可", boxes[0].caption);
        EXPECT_NE(std::string::npos, boxes[0].text.find("マイドキュメント内に「ヴェルモラ」フォルダを作成します。"));
        EXPECT_EQ(kNewFolderQuestion, boxes[1].text);  // the proposal does not exist yet
        EXPECT_EQ(Shown(c.expected), boxes[1].control);  // and is shown before the question
        EXPECT_EQ("フォルダ作成確認", boxes[1].caption);
        EXPECT_EQ(kEndQuestion, boxes[2].text);
        EXPECT_EQ("終了確認", boxes[2].caption);
        EXPECT_EQ(c.expected, g_newDataFolder);
        EXPECT_FALSE(plat::IsFolder(c.expected.c_str())) << "the dialog creates nothing";
        // Cleared so that the second case cannot pass on the value the first one left.
        g_newDataFolder[0] = '\0';
    }
}

TEST_F(DataFolderDialogTest, SpecialFoldersWithoutACurrentDataFolderAreRefusedAndNoStopsTheProposal) {
    // The first part runs with the existing current folder, where a special folder leads to a
    // proposal. The second part runs without one, where the same folders are refused outright.
    const std::string documents = In("Documents"), desktop = In("Desktop");
    // No to the proposal: nothing more is asked and the edit box keeps what was typed.
    EXPECT_EQ(plat::IDCANCEL, Submit(desktop, {IDNO}));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.find("デスクトップ内に「ヴェルモラ」フォルダを作成します。"));
    EXPECT_STREQ("", g_newDataFolder);

    // This folder was not made, so there is no data to move and the dialog asks for a data folder
    // that already exists.
    plat::CopyText(g_dataFolder, In("gone").c_str());
    for (const std::string& special : {documents, desktop}) {
        SCOPED_TRACE(special);
        EXPECT_EQ(plat::IDCANCEL, Submit(special, {}));
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(plat::MB_OK, boxes[0].type & plat::MB_TYPEMASK);
        EXPECT_NE(std::string::npos, boxes[0].text.find("既に存在するデータフォルダを指定してください。"));
    }
}

TEST_F(DataFolderDialogTest, RecoveryCountsTheMissingSubFolders) {
    plat::CopyText(g_dataFolder, In("gone").c_str());

    const std::string partial = In("partial");
    // Three of the 23 sub-folders are left out, which gives the counts 23 and 3 in the text of the
    // first box.
    MakeDataFolder(partial, {kFolderSystemTemp, kFolderSoundWarning, kFolderCurveLimit});
    EXPECT_EQ(IDOK, Submit(partial, {IDYES, IDYES}));
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.find("必要フォルダ数：23　不足フォルダ数：3\n"));
    EXPECT_EQ("フォルダ作成確認", boxes[0].caption);
    EXPECT_EQ(kEndQuestion, boxes[1].text);
    EXPECT_EQ(partial, g_newDataFolder);

    g_newDataFolder[0] = '\0';
    // With No to the missing sub-folders the question about ending the program does not come,
    // hence one box.
    EXPECT_EQ(plat::IDCANCEL, Submit(partial, {IDNO}));
    EXPECT_EQ(1u, boxes.size());
    EXPECT_STREQ("", g_newDataFolder);

    const std::string complete = In("complete");
    MakeDataFolder(complete);
    // Nothing is missing here, so the question about ending the program is the first and last one.
    // The trailing backslash is again dropped from the result.
    EXPECT_EQ(IDOK, Submit(complete + "\\", {IDYES}));
    EXPECT_EQ(std::vector<std::string>{kEndQuestion}, Texts());
    EXPECT_EQ(complete, g_newDataFolder);

    g_newDataFolder[0] = '\0';
    // With an existing current folder this path would lead to the offer to make it. Without one it
    // is refused, as a new folder would hold no data.
    EXPECT_EQ(plat::IDCANCEL, Submit(In("nowhere"), {}));
    EXPECT_EQ(std::vector<std::string>{kNotThere}, Texts());
}

TEST_F(DataFolderDialogTest, MoveTargetsAreCheckedForFilesAndDataSubFolders) {
    const std::string taken =
        "指定されたフォルダは既に存在し、その中に重複するフォルダ名が存在します。\nデータフォルダを移行できません。\n";
    const std::string withFiles =
        "指定されたフォルダは既に存在し、ファイルが含まれています。\n現在のデータは、指定されたフォルダに移行します。\n"
        "よろしいですか？\n";
    const std::string existing =
        "指定されたフォルダは既に存在します。\n現在のデータは、指定されたフォルダに移行します。\nよろしいですか？\n";
    const std::string fileNamed = "指定されたフォルダ名と重複するファイル名のファイルが存在します。\n";
    // A temp sub-folder blocks the move when there is a file beside it, but not when it stands
    // alone. Files without such a sub-folder change the question and do not block. A file with the
    // target's own name blocks as well.
    struct Case {
        const char* name;
        std::vector<std::string> files;    // relative, UTF-8
        std::vector<std::string> folders;  // relative, UTF-8
        std::string first;                 // the first box
        bool refused;
    } cases[] = {
        {"file_and_temp", {"t1/readme.txt"}, {"t1", "t1/temp"}, taken, true},
        {"temp_alone", {}, {"t2", "t2/temp"}, existing, false},
        {"unrelated_files", {"t3/a.txt", "t3/b.kqb"}, {"t3"}, withFiles, false},
        {"only_sub_folders", {}, {"t4", "t4/misc", "t4/misc/sub"}, existing, false},
        {"missing", {}, {}, kNewFolderQuestion, false},
        {"a_file", {"t6"}, {}, fileNamed, true},
    };
    // Each case has its own target, so what one case leaves on disk does not touch the next. t5 is
    // not made, as the case of a missing folder needs.
    const char* targets[] = {"t1", "t2", "t3", "t4", "t5", "t6"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Folders come before files, because some of the files are written into them.
        for (const std::string& f : c.folders) tmp_.MakeFolder(f);
        for (const std::string& f : c.files) tmp_.Write(f, "x");
        const std::string target = In(targets[i]);
        g_newDataFolder[0] = '\0';
        if (c.refused) {
            EXPECT_EQ(plat::IDCANCEL, Submit(target, {}));
            EXPECT_EQ(std::vector<std::string>{c.first}, Texts());
            EXPECT_EQ("変更不可", boxes[0].caption);
        } else {
            EXPECT_EQ(IDOK, Submit(target, {IDYES, IDYES}));
            EXPECT_EQ((std::vector<std::string>{c.first, kEndQuestion}), Texts());
            EXPECT_EQ(target, g_newDataFolder);
        }
    }
}

TEST_F(DataFolderDialogTest, ProgramFilesIsAskedFirstAndNoAtTheEndKeepsTheDialogOpen) {
    const std::string programFiles = In("programs");
    tmp_.MakeFolder("programs");
    // The dialog learns from this value where the program folder is, so the test can put it inside
    // its own temporary folder.
    ASSERT_TRUE(plat::RegWriteString(plat::RegistryRoot::kLocalMachine, "", "ProgramFilesDir", programFiles.c_str()));
    const std::string target = programFiles + "\\velmora_data";

    // The target does not exist yet. The warning about the program folder comes first and the two
    // usual move questions follow.
    EXPECT_EQ(IDOK, Submit(target, {IDYES, IDYES, IDYES}));
    ASSERT_EQ(3u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].text.find("プログラムフォルダ（Program Files）内となっています。"));
    EXPECT_EQ("フォルダ作成確認", boxes[0].caption);
    EXPECT_EQ(kNewFolderQuestion, boxes[1].text);
    EXPECT_EQ(kEndQuestion, boxes[2].text);

    // The No is moved through the three questions. For noAt 0 the script is just No and one box
    // appears; for noAt 2 it is Yes, Yes, No and all three appear. g_newDataFolder must stay empty
    // each time.
    for (int noAt = 0; noAt < 3; ++noAt) {
        SCOPED_TRACE(noAt);
        // Round brackets give noAt copies of IDYES; braces would make a list of two numbers.
        std::deque<int> answers(noAt, IDYES);
        answers.push_back(IDNO);
        g_newDataFolder[0] = '\0';
        EXPECT_EQ(plat::IDCANCEL, Submit(target, answers));
        EXPECT_EQ(static_cast<size_t>(noAt + 1), boxes.size());
        EXPECT_STREQ("", g_newDataFolder);
    }
}

TEST_F(DataFolderDialogTest, BrowseStartsInDocumentsForAnEmptyOrProgramFilesPath) {
    const std::string programFiles = In("programs");
    ASSERT_TRUE(plat::RegWriteString(plat::RegistryRoot::kLocalMachine, "", "ProgramFilesDir", programFiles.c_str()));
    // This test makes neither the program folder nor x in it, so the start in Documents follows
    // from the path text. Both spellings of the separator are tried, and the start is expected
    // without the trailing one.
    struct Case {
        std::string typed;
        std::string start;
    } cases[] = {
        {"", In("Documents")},
        {programFiles + "\\x\\", In("Documents")},
        {Shown(programFiles) + "/x/", In("Documents")},
        {data_ + "\\", data_},
        {Shown(data_) + "/", data_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string startSeen, titleSeen;
        // The responder stands in for the folder chooser. It finds the start folder in *folder,
        // writes the chosen one there, and returns true for a choice.
        plat::SetFolderDialogResponder([&](const std::string& title, std::string* folder) {
            titleSeen = title;
            startSeen = *folder;
            *folder = "\\chosen\\place";
            return true;
        });
        DataFolderDialog dialog(nullptr);
        std::string after;
        // The hook does not press OK here; just the text in the edit box after browsing matters,
        // so the result of Run is not used.
        Run(dialog, [&](plat::Dialog& d) {
            d.SetDlgItemText(IDC_DATA_FOLDER_PATH, c.typed);
            d.ClickDlgButton(IDC_DATA_FOLDER_BROWSE);
            after = d.GetDlgItemText(IDC_DATA_FOLDER_PATH);
        });
        EXPECT_EQ(c.start, startSeen);
        EXPECT_EQ("フォルダの選択", titleSeen);
        // The chooser's answer has backslashes and goes through the same conversion for display as
        // the current folder.
        EXPECT_EQ("/chosen/place", after);
    }
    // False means the chooser was cancelled, and the typed text must then stay.
    plat::SetFolderDialogResponder([](const std::string&, std::string*) { return false; });
    DataFolderDialog dialog(nullptr);
    std::string after;
    Run(dialog, [&](plat::Dialog& d) {
        d.SetDlgItemText(IDC_DATA_FOLDER_PATH, "/kept");
        d.ClickDlgButton(IDC_DATA_FOLDER_BROWSE);
        after = d.GetDlgItemText(IDC_DATA_FOLDER_PATH);
    });
    EXPECT_EQ("/kept", after);
}

TEST(DataFolderTable, SlotsAreFormedFromTheBaseAndTheirParents) {
    static FolderTable table;
    // Filling the table with x shows that the unused slots 0, 24 and 25 are really written as
    // empty strings, not just left as static zeros.
    std::memset(table, 'x', sizeof table);
    BuildDataFolderTable(table, "\\d");
    EXPECT_STREQ("", table[0]);
    EXPECT_STREQ("", table[24]);
    EXPECT_STREQ("", table[25]);
    // Some slots end in a backslash and others do not, such as sound against sound\warning\. Code
    // that appends a file name depends on this, so the exact form is checked.
    EXPECT_STREQ("\\d\\system_map\\", table[kFolderSystemMap]);
    EXPECT_STREQ("\\d\\temp\\", table[kFolderSystemTemp]);
    EXPECT_STREQ("\\d\\sound", table[kFolderSound]);
    EXPECT_STREQ("\\d\\sound\\warning\\", table[kFolderSoundWarning]);
    EXPECT_STREQ("\\d\\table\\curve_limit", table[kFolderCurveLimit]);
    EXPECT_STREQ("\\d\\export_html", table[kFolderExportHtml]);
    EXPECT_STREQ("\\d\\export_dia\\", table[kFolderExportWdia]);
    for (int slot = 1; slot <= 23; ++slot) EXPECT_NE('\0', table[slot][0]) << slot;

    // One letter for each slot from 0 on. User data is asked first, then temp, then shipped
    // content, so a slot that fell into two groups would show just the first. The single t stands
    // at slot 8.
    std::string kinds;
    for (int slot = 0; slot < kFolderSlots; ++slot)
        kinds += IsUserDataFolderIndex(slot) ? 'u' : IsTempFolderIndex(slot) ? 't' : IsShippedContentFolderIndex(slot) ? 's' : '-';
    EXPECT_EQ("-suuusuutssssssssssssssu--", kinds);

    // A long base is cut on a character boundary, never overflowed.
    std::string base = "\\";
    while (base.size() < 300) base += "表";
    // base is now 301 bytes long: one backslash and 150 times the two-byte 表.
    BuildDataFolderTable(table, base.c_str());
    for (int slot = 1; slot <= 23; ++slot) {
        // Strictly less than the size, so the terminating zero has its place too.
        EXPECT_LT(std::strlen(table[slot]), size_t{kFolderPathSize});
        EXPECT_TRUE(plat::IsValidCp932(table[slot])) << slot;
    }
}

}  // namespace
