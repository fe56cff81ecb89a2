// Import lists and dropped files, on a data folder and source files in a scratch folder, with
// scripted boxes and kind dialogs; a dropped dia file is opened through the real loader.
#include "storage/imports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "services/busy_lock.h"
#include "services/texts.h"
#include "services/view_manager.h"
#include "dia_io_fixture.h"
#include "model/operation.h"
#include "platform/watched_fifo.h"
#include "services/shell_settings.h"
#include "platform/fs/file.h"
#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "services/run_state.h"
#include "storage/dia_io.h"
#include "storage_fixture.h"
#include "shown_path.h"

namespace {

using plat::IDCANCEL;
using plat::IDNO;
using plat::IDYES;
using storage_test::Crlf;

// The three numbers are copied, failed and present, in that order; Summary passes them the same
// way.
const char kSummary[] =
    "インポートが終了しました。\n\nインポートに成功したファイル数：%d\nインポートに失敗・中止したファイル数：%d\n"
    "インポートの前から存在したファイル数：%d\n";

// Fixture that runs the import code on a scratch folder holding a data folder, a folder of lists
// with their source files, and a drop folder. SetUp points the global data and sound folders there
// and connects the view manager to a scripted shell, whose kind dialogs count their calls and give
// preset answers. RunList and Drop call the importer, and the tests then check the returned
// counts, the recorded boxes and the files on disk. TearDown puts the globals back for later
// tests.
class ImportTest : public storage_test::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // Kept as string copies, because the buffers themselves are overwritten below.
        savedSound_ = g_folderTable[kFolderSound];
        savedData_ = g_dataFolder;
        for (const char* f : {"data\\sound\\station", "data\\sound\\open", "data\\image", "data\\image16",
                              "lists\\sub", "lists\\sound\\station", "lists\\image", "drop"})
            ASSERT_TRUE(plat::CreateFolders(Path(f).c_str())) << f;
        plat::CopyText(g_dataFolder, Path("data").c_str());
        plat::CopyText(g_folderTable[kFolderSound], kFolderPathSize, Path("data\\sound"));
        // The global points at a member of this fixture, so TearDown must clear it before the
        // object is gone.
        g_busyLock = &lock_;
        vm_.SetMainWindow(&shell_);
        // The folder is written even when soundOk_ is 0, so on Cancel the importer has to go by
        // the return value and not by the text.
        shell_.chooseSoundKind = [this](void*, std::string* sub) {
            ++soundAsked_;
            *sub = soundAnswer_;
            return soundOk_;
        };
        shell_.chooseImageKind = [this](void*, std::string* sub) {
            ++imageAsked_;
            *sub = imageAnswer_;
            return imageOk_;
        };
    }
    void TearDown() override {
        g_busyLock = nullptr;
        plat::CopyText(g_dataFolder, savedData_.c_str());
        plat::CopyText(g_folderTable[kFolderSound], kFolderPathSize, savedSound_);
        StorageTest::TearDown();
    }

    // A list in lists\ naming the given values under their keys.
    std::string WriteList(const std::vector<std::pair<const char*, std::string>>& entries,
                          const char* name = "lists/import.kqi") {
        std::string text = "[ファイルリスト]\n";
        for (const auto& [key, value] : entries) text += std::string(key) + "=" + value + "\n";
        WriteRaw(name, Crlf(text));
        std::string internal = name;
        // The file is written under its name with forward slashes, but the importer gets the
        // program's form: lists/import.kqi is returned as lists\import.kqi below the scratch
        // folder.
        for (char& c : internal)
            if (c == '/') c = '\\';
        return Path(internal);
    }
    storage::ImportCounts RunList(const std::string& list) {
        return storage::ImportFileList(vm_, list.c_str(), &main_);
    }
    // The order of the names matters: files are handled one after another, and several answers end
    // the drop for those that follow.
    void Drop(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) paths.push_back(Path("drop\\" + n));
        storage::ImportDroppedFiles(vm_, paths, &main_);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : Boxes()) out.push_back(b.text);
        return out;
    }
    static std::string Summary(int copied, int failed, int present) {
        return plat::Format(kSummary, copied, failed, present);
    }

    // Its address is what counts: it is the owner window given to the lock, the view manager and
    // the shell, and the one the boxes must name.
    int main_ = 0;
    BusyLock lock_{&main_};
    ViewManager vm_{&main_, nullptr, nullptr};
    ScriptedShell shell_{&main_};
    int soundAsked_ = 0, imageAsked_ = 0;
    // 1 means a folder was chosen, 0 that the dialog was cancelled.
    int soundOk_ = 1, imageOk_ = 1;
    std::string soundAnswer_ = "station", imageAnswer_ = "image";

private:
    std::string savedSound_, savedData_;
};

// ---- import lists --------------------------------------------------------------------------------

TEST_F(ImportTest, OnlyTheKeysPresentAreCopiedWithTheirTimes) {
    WriteRaw("lists/sound/station/a.wav", "RIFF-a");
    WriteRaw("lists/image/p.bmp", "BM-p");
    // The time has digits down to the last place, so a copy that rounded it would fail the
    // comparison below.
    ASSERT_TRUE(plat::SetLastWriteTime(Path("lists\\sound\\station\\a.wav").c_str(), 1500000000123456789LL));
    // Keys 01 to 04 are left out between the two entries; the failed count of 0 shows that a gap
    // is no error.
    const std::string list = WriteList({{"00", "sound\\station\\a.wav"}, {"05", "image\\p.bmp"}});
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(2, c.copied);
    EXPECT_EQ(0, c.failed);
    EXPECT_EQ(0, c.present);
    EXPECT_EQ("RIFF-a", ReadRaw("data/sound/station/a.wav"));
    EXPECT_EQ("BM-p", ReadRaw("data/image/p.bmp"));
    plat::FileEntry e;
    ASSERT_TRUE(plat::GetFileEntry(Path("data\\sound\\station\\a.wav").c_str(), &e));
    EXPECT_EQ(1500000000123456789LL, e.writeTime);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(Summary(2, 0, 0), Boxes()[0].text);
    EXPECT_EQ("インポート終了", Boxes()[0].caption);
    EXPECT_EQ(plat::MB_OK, Boxes()[0].type & plat::MB_TYPEMASK);
}

TEST_F(ImportTest, FilesAlreadyThereAreCountedAndShownOnce) {
    WriteRaw("lists/sound/station/a.wav", "RIFF-a");
    WriteRaw("lists/image/p.bmp", "BM-p");
    const std::string list = WriteList({{"03", "sound\\station\\a.wav"}, {"40", "image\\p.bmp"}});
    // The first run makes the copies and gives them the times of their sources. The second run
    // then finds files that agree in size and time, and counts them as present.
    RunList(list);
    boxes_.Clear();
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(0, c.copied);
    EXPECT_EQ(2, c.present);
    // Both files are present, yet only the first is named in a box; the second appears just in the
    // number 2 of the summary.
    EXPECT_EQ((std::vector<std::string>{
                  plat::Format("ファイル'%s'は、既に存在します。\n", testpaths::Shown(Path("data\\sound\\station\\a.wav")).c_str()),
                  Summary(0, 0, 2)}),
              Texts());
    EXPECT_EQ("ファイル存在エラー", Boxes()[0].caption);
}

TEST_F(ImportTest, ADifferentFileIsReplacedOnlyAfterYes) {
    WriteRaw("lists/image/p.bmp", "BM-new");
    WriteRaw("data/image/p.bmp", "BM-old");
    // Old and new content are both 6 bytes long, so the size cannot tell them apart; the time set
    // here does.
    ASSERT_TRUE(plat::SetLastWriteTime(Path("data\\image\\p.bmp").c_str(), 1000000000000000000LL));
    const std::string list = WriteList({{"00", "image\\p.bmp"}});
    const std::string question =
        plat::Format("ファイル'%s'を上書きします。\nよろしいですか？\n", testpaths::Shown(Path("data\\image\\p.bmp")).c_str());

    // No leaves the old file in place and counts as failed, not as present, hence Summary(0, 1,
    // 0).
    boxes_.Answer(IDNO);
    storage::ImportCounts c = RunList(list);
    EXPECT_EQ((std::vector<std::string>{question, Summary(0, 1, 0)}), Texts());
    EXPECT_EQ("ファイル上書き確認", Boxes()[0].caption);
    EXPECT_EQ(plat::MB_YESNO, Boxes()[0].type & plat::MB_TYPEMASK);
    EXPECT_EQ(1, c.failed);
    EXPECT_EQ("BM-old", ReadRaw("data/image/p.bmp"));

    boxes_.Clear();
    boxes_.Answer(IDYES);
    c = RunList(list);
    EXPECT_EQ(1, c.copied);
    EXPECT_EQ("BM-new", ReadRaw("data/image/p.bmp"));

    // Same size but another time is a different file too.
    WriteRaw("data/image/p.bmp", "BM-NEW");
    boxes_.Clear();
    boxes_.Answer(IDNO);
    RunList(list);
    // at() throws when no box was shown, which fails the test instead of reading past an empty
    // list.
    EXPECT_EQ(question, Texts().at(0));
}

TEST_F(ImportTest, MissingSourcesAndFoldersCountAsFailed) {
    WriteRaw("lists/image/p.bmp", "BM-p");
    WriteRaw("lists/sub/q.bmp", "BM-q");
    // The name exists but is a folder, and is reported with the same text as a missing file.
    ASSERT_TRUE(plat::CreateFolders(Path("lists\\image\\dir.bmp").c_str()));
    // data\sub does not exist: the import makes no folders.
    const std::string list =
        WriteList({{"00", "image\\gone.bmp"}, {"01", "sub\\q.bmp"}, {"02", "image\\dir.bmp"}, {"99", "image\\p.bmp"}});
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(1, c.copied);
    // Three entries fail but only two have a box of their own: sub\q.bmp has a source and lacks
    // just the target folder, so it shows up in the summary alone. The entry under 99, after the
    // failures, is still copied.
    EXPECT_EQ(3, c.failed);
    EXPECT_EQ((std::vector<std::string>{
                  plat::Format("ファイル'%s'が見つかりません。\n", testpaths::Shown(Path("lists\\image\\gone.bmp")).c_str()),
                  plat::Format("ファイル'%s'が見つかりません。\n", testpaths::Shown(Path("lists\\image\\dir.bmp")).c_str()),
                  Summary(1, 3, 0)}),
              Texts());
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_FALSE(plat::IsFolder(Path("data\\sub").c_str()));
    EXPECT_EQ("BM-p", ReadRaw("data/image/p.bmp"));
}

TEST_F(ImportTest, NamesLeadingOutOfTheDataFolderAreRefused) {
    // Sources exist wherever the names lead, so only the check stands between them and a copy.
    WriteRaw("lists/x.wav", "RIFF-x");
    // Covers steps upwards with either separator, absolute paths in the host's and the program's
    // form, a drive letter, an empty part between separators, a leading dot and a name that ends
    // in a separator.
    const std::vector<std::string> refused = {"..\\x.wav",      "sub\\..\\..\\x.wav", "../x.wav",
                                              "sub/../../x.wav", OsPath("x.wav"),      Path("x.wav"),
                                              "C:\\x.wav",       "image\\\\x.wav",     ".\\x.wav",
                                              "image\\"};
    std::vector<std::pair<const char*, std::string>> entries;
    // One key for each name above; another refused name needs another key here, or the loop reads
    // past the array.
    const char* keys[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08", "09"};
    for (std::size_t k = 0; k < refused.size(); ++k) entries.emplace_back(keys[k], refused[k]);
    WriteRaw("x.wav", "untouched");
    // The list lies in lists\sub, so ..\x.wav leads to lists\x.wav as its source, which was
    // written above.
    const storage::ImportCounts c = RunList(WriteList(entries, "lists/sub/out.kqi"));
    EXPECT_EQ(0, c.copied);
    EXPECT_EQ(static_cast<int>(refused.size()), c.failed);
    // Every refused name has a box of its own, in the order of the keys, and the summary comes
    // last.
    ASSERT_EQ(refused.size() + 1, Boxes().size());
    for (std::size_t k = 0; k < refused.size(); ++k) {
        SCOPED_TRACE(refused[k]);
        EXPECT_EQ(plat::Format("ファイル'%s'は、データフォルダの外を指しているため、インポートできません。\n",
                               testpaths::Shown(refused[k]).c_str()),
                  Boxes()[k].text);
    }
    EXPECT_EQ("untouched", ReadRaw("x.wav"));  // where data\..\x.wav leads
    // This is where the file would land if the leading part of a name were dropped instead of the
    // name being refused.
    EXPECT_FALSE(plat::IsFile(Path("data\\x.wav").c_str()));
}

TEST_F(ImportTest, ANameTooLongToReadWholeIsRefused) {
    // Cut to the 255 characters a value may have, the name would be that of another file.
    const std::string folder(120, 'f');
    // 6 characters for image\, 120 for the folder, 1 separator, 124 for the name and 4 for the
    // ending make 255.
    const std::string cut = "image\\" + folder + "\\" + std::string(124, 'n') + ".bmp";
    ASSERT_EQ(255u, cut.size());
    const std::string cutFile = "image/" + folder + "/" + std::string(124, 'n') + ".bmp";
    ASSERT_TRUE(plat::CreateFolders(Path("lists\\image\\" + folder).c_str()));
    ASSERT_TRUE(plat::CreateFolders(Path("data\\image\\" + folder).c_str()));
    // A file with the cut name really exists, so reading only the first 255 characters would end
    // in a copy and not in a failure.
    WriteRaw("lists/" + cutFile, "BM-cut");
    WriteRaw("lists/image/p.bmp", "BM-p");
    // The first value is 256 characters long, one over the limit; the second is 259 and still has
    // a proper .bmp ending. The short name after them must be imported all the same.
    const std::string list = WriteList({{"00", cut + "x"}, {"01", cut + ".bmp"}, {"02", "image\\p.bmp"}});
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(1, c.copied);
    EXPECT_EQ(2, c.failed);
    // The boxes give the key instead of the name, since the name was not read whole.
    EXPECT_EQ((std::vector<std::string>{"キー00のファイル名が長すぎるため、インポートできません。\n",
                                        "キー01のファイル名が長すぎるため、インポートできません。\n",
                                        Summary(1, 2, 0)}),
              Texts());
    EXPECT_EQ("ファイル読み込みエラー", Boxes()[0].caption);
    EXPECT_FALSE(Exists("data/" + cutFile));
    EXPECT_EQ("BM-p", ReadRaw("data/image/p.bmp"));

    // 255 characters are still taken.
    boxes_.Clear();
    // The same name without the extra characters shows that the limit itself is allowed and that
    // the source could be copied all along.
    EXPECT_EQ(1, RunList(WriteList({{"00", cut}})).copied);
    EXPECT_EQ("BM-cut", ReadRaw("data/" + cutFile));
}

TEST_F(ImportTest, OnlyPlainFilesAreRead) {
    // A pipe would hold the import until something writes to it; a folder is no file either.
    plat_test::WatchedFifo pipe(OsPath("lists/image/pipe.bmp"));
    ASSERT_TRUE(pipe.made());
    plat_test::WatchedFifo listPipe(OsPath("lists/pipe.kqi"));
    ASSERT_TRUE(listPipe.made());
    // The link leads to the pipe beside it, so the kind of file has to be judged by the target of
    // a link.
    ASSERT_EQ(0, symlink("pipe.bmp", OsPath("lists/image/link.bmp").c_str()));
    WriteRaw("lists/image/p.bmp", "BM-p");
    const std::string list = WriteList({{"00", "image\\pipe.bmp"}, {"01", "image\\link.bmp"}, {"02", "image\\p.bmp"}});
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(1, c.copied);
    EXPECT_EQ(2, c.failed);
    EXPECT_EQ((std::vector<std::string>{
                  plat::Format("ファイル'%s'が見つかりません。\n", testpaths::Shown(Path("lists\\image\\pipe.bmp")).c_str()),
                  plat::Format("ファイル'%s'が見つかりません。\n", testpaths::Shown(Path("lists\\image\\link.bmp")).c_str()),
                  Summary(1, 2, 0)}),
              Texts());
    EXPECT_FALSE(Exists("data/image/pipe.bmp"));

    // A list that is a pipe imports nothing.
    boxes_.Clear();
    const storage::ImportCounts none = RunList(Path("lists\\pipe.kqi"));
    EXPECT_EQ(0, none.copied + none.failed + none.present);
    // Checked after both runs: the importer must find out what a path is without opening it, as
    // the opening alone could block.
    EXPECT_EQ(0, pipe.Opens());
    EXPECT_EQ(0, listPipe.Opens());
}

TEST_F(ImportTest, LinksLeadingOutOfTheDataFolderAreNotWrittenThrough) {
    ASSERT_TRUE(plat::CreateFolders(Path("outside").c_str()));
    ASSERT_TRUE(plat::CreateFolders(Path("lists\\image16").c_str()));
    WriteRaw("lists/image/p.bmp", "BM-p");
    WriteRaw("lists/image16/q.bmp", "BM-q");
    WriteRaw("lists/image16/r.bmp", "BM-r");
    WriteRaw("outside/q.bmp", "secret");
    // A folder of the data folder that is a link out of it, and a file that is one.
    ASSERT_EQ(0, rename(OsPath("data/image").c_str(), OsPath("data/image-old").c_str()));
    // The real folder was renamed just before to free this name for the link; it stays in the data
    // folder as the target of the inner link below.
    ASSERT_EQ(0, symlink(OsPath("outside").c_str(), OsPath("data/image").c_str()));
    ASSERT_EQ(0, symlink("../../outside/q.bmp", OsPath("data/image16/q.bmp").c_str()));
    // A link that stays inside is followed as before.
    WriteRaw("data/image-old/r.bmp", "old-r");
    ASSERT_EQ(0, symlink("../image-old/r.bmp", OsPath("data/image16/r.bmp").c_str()));
    const std::string list =
        WriteList({{"00", "image\\p.bmp"}, {"01", "image16\\q.bmp"}, {"02", "image16\\r.bmp"}});
    // Yes is ready for each of the three entries, though only one question is expected. An entry
    // kept from leaving the folder is thus stopped by the check and not by an answer.
    boxes_.Answer(IDYES).Answer(IDYES).Answer(IDYES);
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(1, c.copied);
    EXPECT_EQ(2, c.failed);
    const char* kOutside = "ファイル'%s'は、データフォルダの外を指しているため、インポートできません。\n";
    EXPECT_EQ((std::vector<std::string>{
                  plat::Format(kOutside, "image/p.bmp"), plat::Format(kOutside, "image16/q.bmp"),
                  plat::Format("ファイル'%s'を上書きします。\nよろしいですか？\n", testpaths::Shown(Path("data\\image16\\r.bmp")).c_str()),
                  Summary(1, 2, 0)}),
              Texts());
    EXPECT_FALSE(Exists("outside/p.bmp"));
    EXPECT_EQ("secret", ReadRaw("outside/q.bmp"));
    // The replacement went through the inner link: r.bmp in image16 leads to this file, which held
    // old-r before.
    EXPECT_EQ("BM-r", ReadRaw("data/image-old/r.bmp"));
}

TEST_F(ImportTest, WithoutADataFolderNothingIsImported) {
    WriteRaw("lists/image/p.bmp", "BM-p");
    const std::string list = WriteList({{"00", "image\\p.bmp"}});
    // Emptied after the list is written, so the list and its source are in order and only the
    // folder setting is missing.
    g_dataFolder[0] = '\0';
    const storage::ImportCounts c = RunList(list);
    EXPECT_EQ(0, c.copied + c.failed + c.present);
    // The run ends before any entry is looked at, so there is one box and no summary.
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("データフォルダが設定されていないため、インポートできません。\n", Boxes()[0].text);
    EXPECT_FALSE(plat::IsFile(Path("image\\p.bmp").c_str()));
}

TEST_F(ImportTest, EveryBoxRunsInsideTheBusyLock) {
    WriteRaw("lists/image/p.bmp", "BM-p");
    WriteRaw("data/image/p.bmp", "other");
    const std::string list = WriteList({{"00", "image\\gone.bmp"}, {"01", "image\\p.bmp"}});
    std::vector<std::pair<WindowKind, void*>> seen;
    // The lock's owner can be seen only while a box is open, so this handler notes it at each call
    // together with the owner window.
    plat::MessageBoxHandler previous = plat::SetMessageBoxHandler(
        [&](void* owner, const char*, const char*, unsigned type) {
            seen.emplace_back(lock_.owner(), owner);
            return (type & plat::MB_TYPEMASK) == plat::MB_YESNO ? IDNO : plat::IDOK;
        });
    RunList(list);
    // Put back before the checks: a failing ASSERT leaves the test, and the handler refers to
    // local variables.
    plat::SetMessageBoxHandler(previous);
    // One box for the missing file, one overwrite question, answered with No, and the summary.
    ASSERT_EQ(3u, seen.size());
    for (const auto& [kind, owner] : seen) {
        EXPECT_EQ(kKindMainWindow, kind);
        EXPECT_EQ(static_cast<void*>(&main_), owner);
    }
    // The lock is held for the import alone and is free again once it returns.
    EXPECT_FALSE(lock_.IsBusy());
}

// ---- dropped media -------------------------------------------------------------------------------

TEST_F(ImportTest, TwoSoundsAskOnceAndBothAreCopied) {
    WriteRaw("drop/a.wav", "RIFF-a");
    WriteRaw("drop/B.WAV", "RIFF-b");
    WriteRaw("data/sound/station/a.wav", "old");  // replaced without a question
    Drop({"a.wav", "B.WAV"});
    // The folder chosen for the first sound is used for the second one too.
    EXPECT_EQ(1, soundAsked_);
    EXPECT_EQ(0, imageAsked_);
    EXPECT_EQ("RIFF-a", ReadRaw("data/sound/station/a.wav"));
    // The ending is recognised in capitals, and the copy keeps the name as it was dropped.
    EXPECT_EQ("RIFF-b", ReadRaw("data/sound/station/B.WAV"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ImportTest, ASoundAndAPictureAskOnceForEachKind) {
    WriteRaw("drop/a.wav", "RIFF-a");
    WriteRaw("drop/p.bmp", "BM-p");
    WriteRaw("drop/q.bmp", "BM-q");
    soundAnswer_ = "open";
    imageAnswer_ = "image16";
    Drop({"a.wav", "p.bmp", "q.bmp"});
    // Each kind keeps its own answer during the drop: q.bmp follows p.bmp into image16 without a
    // second question.
    EXPECT_EQ(1, soundAsked_);
    EXPECT_EQ(1, imageAsked_);
    EXPECT_EQ("RIFF-a", ReadRaw("data/sound/open/a.wav"));
    EXPECT_EQ("BM-p", ReadRaw("data/image16/p.bmp"));
    EXPECT_EQ("BM-q", ReadRaw("data/image16/q.bmp"));
}

TEST_F(ImportTest, CancelledKindEndsTheDropAndKeepsWhatWasCopied) {
    WriteRaw("drop/a.wav", "RIFF-a");
    WriteRaw("drop/p.bmp", "BM-p");
    WriteRaw("drop/b.wav", "RIFF-b");
    imageOk_ = 0;
    Drop({"a.wav", "p.bmp", "b.wav"});
    EXPECT_EQ("RIFF-a", ReadRaw("data/sound/station/a.wav"));
    EXPECT_FALSE(plat::IsFile(Path("data\\image\\p.bmp").c_str()));
    // The sound folder was already chosen when the picture's dialog was cancelled, but b.wav comes
    // later in the drop and is not reached.
    EXPECT_FALSE(plat::IsFile(Path("data\\sound\\station\\b.wav").c_str()));
    EXPECT_TRUE(Boxes().empty());

    // Without a dialog the drop ends as on Cancel.
    shell_.chooseSoundKind = nullptr;
    // A folder chosen in an earlier drop is not kept: without a dialog this sound has nowhere to
    // go.
    Drop({"b.wav"});
    EXPECT_FALSE(plat::IsFile(Path("data\\sound\\station\\b.wav").c_str()));
}

TEST_F(ImportTest, AKindOutsideTheFixedFoldersEndsTheDrop) {
    WriteRaw("drop/a.wav", "RIFF-a");
    WriteRaw("drop/p.bmp", "BM-p");
    // Station differs from a real folder only in its first letter, so the answer must match
    // exactly.
    for (const char* answer : {"..\\..", "", "station\\..\\..", "Station"}) {
        SCOPED_TRACE(answer);
        soundAnswer_ = answer;
        imageAnswer_ = answer;
        Drop({"a.wav"});
        Drop({"p.bmp"});
    }
    EXPECT_TRUE(plat::FindFiles(Path("data\\sound\\station\\*.*").c_str()).empty());
    EXPECT_TRUE(plat::FindFiles(Path("data\\image\\*.*").c_str()).empty());
    // Where ..\.. would lead from a folder two levels below the scratch folder.
    EXPECT_FALSE(plat::IsFile(Path("a.wav").c_str()));
    EXPECT_FALSE(plat::IsFile(Path("data\\a.wav").c_str()));
}

TEST_F(ImportTest, OtherFormsAreRefusedAndTheUserMayGoOn) {
    WriteRaw("drop/a.wav", "RIFF-a");
    // With nothing left after this file there is no question whether to go on, just a box with OK.
    Drop({"notes.txt"});
    EXPECT_EQ((std::vector<std::string>{"この形式は受付できません。"}), Texts());
    EXPECT_EQ(plat::MB_OK, Boxes()[0].type & plat::MB_TYPEMASK);
    EXPECT_EQ("ファイル受付確認", Boxes()[0].caption);

    boxes_.Clear();
    boxes_.Answer(IDYES).Answer(IDNO);
    // Yes passes over notes.txt and No at map.kqe ends the drop, so a.wav is not reached and no
    // kind is asked for.
    Drop({"notes.txt", "map.kqe", "a.wav"});
    EXPECT_EQ((std::vector<std::string>{"この形式は受付できません。続けますか？",
                                        "この形式は受付できません。続けますか？"}),
              Texts());
    EXPECT_EQ(plat::MB_YESNO, Boxes()[0].type & plat::MB_TYPEMASK);
    EXPECT_EQ(0, soundAsked_);
    EXPECT_FALSE(plat::IsFile(Path("data\\sound\\station\\a.wav").c_str()));

    boxes_.Clear();
    boxes_.Answer(IDYES);
    // After Yes the drop carries on as if the refused file had not been in it.
    Drop({"notes.txt", "a.wav"});
    EXPECT_EQ(1u, Boxes().size());
    EXPECT_EQ(1, soundAsked_);
    EXPECT_EQ("RIFF-a", ReadRaw("data/sound/station/a.wav"));
}

TEST_F(ImportTest, ADroppedListRunsAfterYesAndCancelEndsTheDrop) {
    WriteRaw("drop/a.wav", "RIFF-a");
    const std::string list = WriteList({{"00", "image\\p.bmp"}}, "drop/import.kqi");
    // The list lies in the drop folder, and image\p.bmp is looked for from there, not from the
    // lists folder.
    ASSERT_EQ(Path("drop\\import.kqi"), list);
    ASSERT_TRUE(plat::CreateFolders(Path("drop\\image").c_str()));
    WriteRaw("drop/image/p.bmp", "BM-p");

    boxes_.Answer(IDNO);
    // No skips the list alone: the sound after it is still handled, as the one kind dialog shows.
    Drop({"import.kqi", "a.wav"});
    EXPECT_EQ((std::vector<std::string>{"データ自動インポートを行います。よろしいですか？"}), Texts());
    EXPECT_EQ(plat::MB_YESNOCANCEL, Boxes()[0].type & plat::MB_TYPEMASK);
    EXPECT_FALSE(plat::IsFile(Path("data\\image\\p.bmp").c_str()));
    EXPECT_EQ(1, soundAsked_);

    boxes_.Clear();
    boxes_.Answer(IDCANCEL);
    Drop({"IMPORT.KQI", "a.wav"});
    EXPECT_EQ(1u, Boxes().size());
    // Still 1 from the drop before, so Cancel kept a.wav from being handled a second time.
    EXPECT_EQ(1, soundAsked_);

    boxes_.Clear();
    boxes_.Answer(IDYES);
    Drop({"import.kqi"});
    // A dropped list ends with the same summary as one run directly.
    EXPECT_EQ((std::vector<std::string>{"データ自動インポートを行います。よろしいですか？", Summary(1, 0, 0)}),
              Texts());
    EXPECT_EQ("BM-p", ReadRaw("data/image/p.bmp"));
}

TEST_F(ImportTest, ABusyWindowRefusesTheDrop) {
    WriteRaw("drop/a.wav", "RIFF-a");
    // Another kind of window holds the lock during the drop. It is released right after the call,
    // before the checks, so a failing one cannot leave it held.
    lock_.Begin(kKindDiagramWindow);
    Drop({"a.wav"});
    lock_.End();
    // The drop is turned down as a whole, before the kind of the file is asked for.
    EXPECT_EQ(0, soundAsked_);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ("操作エラー", Boxes()[0].caption);
    EXPECT_FALSE(plat::IsFile(Path("data\\sound\\station\\a.wav").c_str()));
}

TEST_F(ImportTest, APathTooLongToTakeWholeIsNotAccepted) {
    std::string name(300, 'n');
    // Handed over directly with a name of 300 characters before the ending. A .wav would otherwise
    // bring up the kind dialog; here it is treated as an unknown form.
    storage::ImportDroppedFiles(vm_, {Path("drop\\") + name + ".wav"}, &main_);
    EXPECT_EQ(0, soundAsked_);
    EXPECT_EQ((std::vector<std::string>{"この形式は受付できません。"}), Texts());
}

TEST_F(ImportTest, DroppedPipesAndFoldersAreNotAccepted) {
    plat_test::WatchedFifo sound(OsPath("drop/pipe.wav"));
    plat_test::WatchedFifo dia(OsPath("drop/pipe.kqb"));
    ASSERT_TRUE(sound.made() && dia.made());
    ASSERT_TRUE(plat::CreateFolders(Path("drop\\folder.bmp").c_str()));
    WriteRaw("drop/a.wav", "RIFF-a");
    boxes_.Answer(IDYES).Answer(IDYES);
    // The first two refused entries have files after them and ask whether to go on, which uses up
    // both Yes answers; pipe.kqb is the last and gets the plain box.
    Drop({"pipe.wav", "folder.bmp", "a.wav", "pipe.kqb"});
    EXPECT_EQ((std::vector<std::string>{"この形式は受付できません。続けますか？", "この形式は受付できません。続けますか？",
                                        "この形式は受付できません。"}),
              Texts());
    // The folder has the ending of a picture, but is turned down before the kind dialog opens.
    EXPECT_EQ(0, imageAsked_);
    EXPECT_EQ("RIFF-a", ReadRaw("data/sound/station/a.wav"));
    EXPECT_FALSE(Exists("data/sound/station/pipe.wav"));
    EXPECT_EQ(0, sound.Opens());
    // The dia pipe is refused as an unknown form: neither the question about loading dia data nor
    // the loader is reached.
    EXPECT_EQ(0, dia.Opens());
}

TEST_F(ImportTest, DroppedFilesAreNotWrittenThroughLinksOutOfTheirFolder) {
    ASSERT_TRUE(plat::CreateFolders(Path("outside").c_str()));
    WriteRaw("drop/a.wav", "RIFF-a");
    WriteRaw("drop/p.bmp", "BM-p");
    WriteRaw("outside/p.bmp", "secret");
    // rmdir works because nothing has been copied into the folder yet; the name must be free for
    // the link.
    ASSERT_EQ(0, rmdir(OsPath("data/sound/station").c_str()));
    ASSERT_EQ(0, symlink(OsPath("outside").c_str(), OsPath("data/sound/station").c_str()));
    // The folder is a real one here and the link is the target file itself, so checking the folder
    // alone would not be enough.
    ASSERT_EQ(0, symlink(OsPath("outside/p.bmp").c_str(), OsPath("data/image/p.bmp").c_str()));
    Drop({"a.wav", "p.bmp"});
    EXPECT_FALSE(Exists("outside/a.wav"));
    EXPECT_EQ("secret", ReadRaw("outside/p.bmp"));
    EXPECT_TRUE(Boxes().empty());  // a drop fails silently, as a failed copy does
}

// ---- dropped dia data ----------------------------------------------------------------------------

class DiaDropTest : public diaio_test::DiaIoTest {
protected:
    void SetUp() override {
        DiaIoTest::SetUp();
        // Counts whether the drop went on to the sound: the tests below expect 0 when a dia file
        // before it has ended the drop.
        shell_.chooseSoundKind = [this](void*, std::string* sub) {
            ++soundAsked_;
            *sub = "station";
            return 1;
        };
        FillLine();
        ASSERT_EQ(1, SaveAs("line.kqb"));
        // Cleared after the save, so a path found here later can only come from an open during the
        // test.
        g_diaFilePath[0] = '\0';
        boxes_.Clear();
        WriteRaw("a.wav", "RIFF-a");
    }
    void TearDown() override {
        DiaIoTest::TearDown();
    }
    void Drop(const std::vector<std::string>& names) {
        std::vector<std::string> paths;
        for (const std::string& n : names) paths.push_back(Path(n));
        storage::ImportDroppedFiles(vm_, paths, &main_);
    }
    int soundAsked_ = 0;
};

TEST_F(DiaDropTest, ADiaFileOpensAfterYesAndEndsTheDrop) {
    // Starts at 0 so that the 1 below shows that a successful open turns it on.
    g_simActive = 0;
    boxes_.Answer(IDYES);
    Drop({"line.kqb", "a.wav"});
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
    EXPECT_EQ(1, g_simActive);
    // The sound after the dia file is not handled, even though the open succeeded.
    EXPECT_EQ(0, soundAsked_);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("ダイヤデータを読み込みます。よろしいですか？", Boxes()[0].text);
    EXPECT_EQ("ファイル受付確認", Boxes()[0].caption);
    EXPECT_EQ(plat::MB_YESNO, Boxes()[0].type & plat::MB_TYPEMASK);
}

TEST_F(DiaDropTest, NoOpensNothingAndStillEndsTheDrop) {
    boxes_.Answer(IDNO);
    // Unlike No for an import list, No for a dia file also drops everything after it. The ending
    // counts in capitals too.
    Drop({"LINE.KQB", "a.wav"});
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_EQ(1u, Boxes().size());
    EXPECT_EQ(0, soundAsked_);
}

TEST_F(DiaDropTest, ModifiedDataAreOfferedForSavingFirst) {
    const std::string prompt = plat::Format(TextDiaChangedSave(), TextOpenDia());
    g_dataModified = 1;
    // Yes agrees to load the file, then Cancel answers the offer to save. The open is given up,
    // with the data still marked as modified and no path set.
    boxes_.Answer(IDYES).Answer(IDCANCEL);
    Drop({"line.kqb"});
    ASSERT_EQ(2u, Boxes().size());
    EXPECT_EQ(prompt, Boxes()[1].text);
    EXPECT_EQ(TextOpenTitle(), Boxes()[1].caption);
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_EQ(1, g_dataModified);

    boxes_.Clear();
    // No at the second box means opening without saving: the changes are discarded and the
    // modified mark is cleared.
    boxes_.Answer(IDYES).Answer(IDNO);
    Drop({"line.kqb"});
    EXPECT_EQ(Path("line.kqb"), g_diaFilePath);
    EXPECT_EQ(0, g_dataModified);
}

TEST_F(DiaDropTest, AFailedOpenGivesTheSteppingFlagBack) {
    g_simActive = 0;
    boxes_.Answer(IDYES);
    // No file of this name was written, so the loader fails after the question has been answered
    // with Yes.
    Drop({"gone.kqb"});
    // A successful open would have left 1 here; after a failure the value from before the drop
    // must be back.
    EXPECT_EQ(0, g_simActive);
    EXPECT_STREQ("", g_diaFilePath);
    EXPECT_GE(Boxes().size(), 2u);  // the question and the loader's report
}

}  // namespace
