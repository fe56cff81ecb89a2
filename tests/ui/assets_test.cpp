// The program data made by tools/assets: the tool makes exactly the committed bytes, the build
// puts them beside the program, pictures load at the sizes the windows expect, waves decode
// and play, and the text files hold what their readers need.
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_kit.h"
#include "platform/sys/profile.h"
#include "platform/text/cp932.h"
#include "platform/ui/gdi.h"
#include "run_program.h"
#include "ui/sound_test_support.h"
#include "velmora_source_paths.h"

namespace {

namespace fs = std::filesystem;
using plat::COLORREF;
using plat::GetBValue;
using plat::GetGValue;
using plat::GetRValue;
using plat::RGB;
using Files = std::map<std::string, std::string>;  // relative path ('/') -> bytes

// Root of the checked-in data. Collect keys a tree by paths relative to its root, so a file here
// and its generated twin share the same key, such as "image/white.bmp".
const std::string kCommitted = std::string(VELMORA_SOURCE_DIR) + "/data";

// Folders of data/ that the tool owns entirely (the sample lines live elsewhere).
const char* const kToolFolders[] = {"signal_image", "image", "image16", "series_data",
                                    "table",        "crew_msg", "sound",   "train_sound"};

std::string ToolPath() { return plat::ProgramFolder() + "/velmora_assets"; }

int RunTool(const std::string& argument) { return testsupport::RunProgram({ToolPath(), argument}); }

// Reads a whole tree into memory, so two trees under different roots can be compared with ==.
// Folders themselves leave no entry. An error while walking ends the loop without a throw, so a
// root that does not exist gives an empty map; that is why the tests first ask that the set is not
// empty.
Files Collect(const std::string& root) {
    Files files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        files[fs::relative(it->path(), root).generic_string()] = soundtest::ReadFile(it->path().string());
    }
    return files;
}

// The program's form of an ASCII OS path.
std::string ProgramPath(std::string os) {
    // Swaps separators and leaves the other bytes as they are, so a name outside ASCII would stay
    // in the encoding of the OS. Paths that may hold such names go through plat::FromOsPath
    // instead.
    for (char& c : os)
        if (c == '/') c = '\\';
    return os;
}

// A string shorter than the prefix needs no length check: compare then sees fewer characters and
// reports a difference.
bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    // The length is tested first because the subtraction would wrap round for a string shorter
    // than the suffix, and compare would throw. An empty suffix matches any string, which MadeIn
    // uses to take a folder whatever the extensions.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads a little-endian number of up to four bytes, starting from the highest: the bytes 96 00 00
// 00 (hex) give 0x96 = 150. The cast keeps a byte from 0x80 up from being sign-extended into the
// bits above it. The caller makes sure that the string reaches at + bytes.
uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + size_t(i)]);
    return v;
}

// One generated set for the whole program, made once.
class AssetsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The folder must exist before the tool writes
    // to it, and the set is collected only after the tool has ended with 0, so a failed run never
    // passes for a short set.
    static void SetUpTestSuite() {
        dir_ = new soundtest::TempDir;
        ASSERT_TRUE(fs::exists(ToolPath())) << "velmora_assets is built beside the tests";
        ASSERT_EQ(RunTool(dir_->path()), 0);
        made_ = new Files(Collect(dir_->path()));
    }
    // Deleting a null pointer is harmless, so this also works after a setup that stopped early.
    // The pointers are cleared so that a repeated suite starts from nothing.
    static void TearDownTestSuite() {
        delete made_;
        delete dir_;
        made_ = nullptr;
        dir_ = nullptr;
    }
    static const Files& Made() { return *made_; }
    // For the plat calls that take a program path. Code that opens a file through the standard
    // library, or through Profile, which converts the path itself, uses dir_->File(rel).
    static std::string MadePath(const std::string& rel) { return ProgramPath(dir_->File(rel)); }
    // Picks by the start and end of the relative path, so subfolders are included: "sound/" also
    // finds sound/open/open.wav. Give the folder with its slash, as "image" alone would take in
    // image16/ too. The names come out sorted, because the map is.
    static std::vector<std::string> MadeIn(const std::string& folder, const std::string& ext) {
        std::vector<std::string> out;
        for (const auto& f : Made())
            if (StartsWith(f.first, folder) && EndsWith(f.first, ext)) out.push_back(f.first);
        return out;
    }

    // Kept for the whole suite along with the set in memory, because several tests open the
    // generated files by path again.
    static soundtest::TempDir* dir_;
    static Files* made_;
};

soundtest::TempDir* AssetsTest::dir_ = nullptr;
Files* AssetsTest::made_ = nullptr;

// Three checks in turn: files known by name are present, a second run gives the same set, and the
// set agrees with data/ in both directions.
TEST_F(AssetsTest, ToolMakesTheCommittedBytesEveryTime) {
    ASSERT_FALSE(Made().empty());
    // The files other parts of the program name: the fallback pictures of the series
    // catalogue, the aspect pictures of old signal data and the default door and melody waves.
    for (const char* named :
         {"image/white.bmp", "image/black.bmp", "signal_image/Signal__R__.bmp",
          "signal_image/SignalY__Y_.bmp", "signal_image/Signal___Y_.bmp", "signal_image/Signal_Y__G.bmp",
          "signal_image/Signal____G.bmp", "sound/open/open.wav", "sound/close/close.wav",
          "sound/station/station.wav"})
        EXPECT_EQ(Made().count(named), 1u) << named;

    soundtest::TempDir again;
    ASSERT_EQ(RunTool(again.path()), 0);
    // Compares names and bytes at once. EXPECT_TRUE is used with == because EXPECT_EQ would print
    // both maps, binary contents included, on a difference.
    EXPECT_TRUE(Collect(again.path()) == Made()) << "a second run makes other bytes";

    const Files committed = Collect(kCommitted);
    for (const auto& f : Made()) {
        auto it = committed.find(f.first);
        // Must stop the test here, as the next line reads through the iterator.
        ASSERT_NE(it, committed.end()) << f.first << " is not in data/ (run the velmora_data_source target)";
        EXPECT_TRUE(it->second == f.second) << f.first << " differs from data/ (regenerate and commit)";
    }
    // The other direction finds files left behind after the tool stopped making them. It looks
    // only inside the tool's own folders: a leftover directly in data/ is not noticed, and the
    // sample lines are passed over. The added slash keeps "image" from matching image16/.
    for (const auto& c : committed) {
        for (const char* folder : kToolFolders) {
            if (StartsWith(c.first, std::string(folder) + "/")) {
                EXPECT_EQ(Made().count(c.first), 1u) << c.first << " is in data/ but the tool no longer makes it";
            }
        }
    }
}

// Goes one way only: further files in the program folder are accepted, since the programs
// themselves lie there too.
TEST_F(AssetsTest, BuildPutsTheDataBesideTheProgram) {
    ASSERT_FALSE(Made().empty());
    for (const auto& f : Made()) {
        const std::string path = plat::ProgramFolder() + "/" + f.first;
        ASSERT_TRUE(fs::is_regular_file(path)) << f.first << " is missing from the program folder";
        EXPECT_TRUE(soundtest::ReadFile(path) == f.second) << f.first << " in the program folder is out of date";
    }
}

struct PictureKind {
    const char* folder;
    int width, height;
};

// Each header is first read by hand, then the program's loader must agree with the raw bytes on
// the size and on three pixels.
TEST_F(AssetsTest, PicturesAreUncompressedBitmapsOfTheirSize) {
    const PictureKind kinds[] = {{"signal_image/", 20, 64}, {"image16/", 16, 16}, {"image/", 150, 100}};
    int seen = 0;
    for (const PictureKind& k : kinds) {
        for (const std::string& rel : MadeIn(k.folder, ".bmp")) {
            SCOPED_TRACE(rel);
            ++seen;
            const std::string& b = Made().at(rel);
            // A file header of 14 bytes and an info header of 40. Checked before the fields are
            // read, so that Le stays inside the string.
            ASSERT_GE(b.size(), 54u);
            ASSERT_EQ(b.substr(0, 2), "BM");
            const int w = int(Le(b, 18, 4)), h = int(Le(b, 22, 4));
            const bool icon = rel == "image/black.bmp";  // the icon fallback lives among the photos
            EXPECT_EQ(w, icon ? 16 : k.width);
            EXPECT_EQ(h, icon ? 16 : k.height);
            EXPECT_EQ(Le(b, 28, 2), 24u) << "bits per pixel";
            EXPECT_EQ(Le(b, 30, 4), 0u) << "compression";
            // Rows are padded to a multiple of four bytes. A width of 150 takes 450 bytes, and
            // (450 + 3) & ~3 gives 452, so a picture of 150 x 100 has 54 + 452 * 100 = 45254
            // bytes. Widths of 16 and 20 give 48 and 60 and need no padding.
            const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
            EXPECT_EQ(Le(b, 10, 4), 54u);
            EXPECT_EQ(b.size(), 54 + stride * size_t(h));
            EXPECT_EQ(Le(b, 2, 4), b.size());

            plat::Bitmap bmp;
            ASSERT_TRUE(bmp.LoadFile(MadePath(rel)));
            EXPECT_EQ(bmp.Width(), w);
            EXPECT_EQ(bmp.Height(), h);
            // Rows are stored bottom-up: the loader's top-left is the last stored row.
            for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, h - 1}, std::pair{w / 2, h / 3}}) {
                // In a picture of 150 x 100 the pixel (0, 0) lies at 54 + 99 * 452 = 44802 and
                // (149, 99) at 54 + 149 * 3 = 501. A pixel is stored blue, green, red, so red is
                // read from at + 2.
                const size_t at = 54 + size_t(h - 1 - y) * stride + size_t(x) * 3;
                const COLORREF raw = RGB(static_cast<unsigned char>(b[at + 2]),
                                         static_cast<unsigned char>(b[at + 1]),
                                         static_cast<unsigned char>(b[at]));
                EXPECT_EQ(bmp.GetPixel(x, y), raw) << x << "," << y;
            }
        }
    }
    // A loop over an empty list would pass without testing anything, so at least 15 pictures must
    // have been seen over the three folders.
    EXPECT_GE(seen, 5 + 4 + 4 + 2);
}

TEST_F(AssetsTest, SignalLampsLightAsTheirNamesSay) {
    const std::vector<std::string> signals = MadeIn("signal_image/", ".bmp");
    ASSERT_EQ(signals.size(), 5u);
    for (const std::string& rel : signals) {
        SCOPED_TRACE(rel);
        // The five characters after "Signal" stand for the lamps from top to bottom:
        // "signal_image/Signal_Y__G.bmp" gives "_Y__G", with lamp 1 yellow and lamp 4 green.
        const std::string code = rel.substr(std::strlen("signal_image/Signal"), 5);
        plat::Bitmap bmp;
        ASSERT_TRUE(bmp.LoadFile(MadePath(rel)));
        int lit = 0;
        // The lamps are 12 pixels apart, so the samples lie at y = 10, 22, 34, 46 and 58, inside
        // the height of 64.
        for (int k = 0; k < 5; ++k) {
            // Lower right of lamp k, clear of its highlight.
            const COLORREF c = bmp.GetPixel(11, 10 + 12 * k);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            // Red and yellow both need a strong red part, and the green part tells them apart:
            // below 80 for red, above 120 for yellow. An unlit lamp must stay below 90 in all
            // three parts, so it can't pass for a lit one.
            switch (code[size_t(k)]) {
                case 'R': EXPECT_TRUE(r > 180 && g < 80 && b < 80) << "lamp " << k; break;
                case 'Y': EXPECT_TRUE(r > 180 && g > 120 && b < 80) << "lamp " << k; break;
                case 'G': EXPECT_TRUE(g > 150 && r < 80) << "lamp " << k; break;
                case '_': EXPECT_TRUE(r < 90 && g < 90 && b < 90) << "lamp " << k; break;
                default: ADD_FAILURE() << "unknown lamp letter " << code[size_t(k)];
            }
            lit += code[size_t(k)] != '_';
        }
        EXPECT_GE(lit, 1);
        EXPECT_EQ(bmp.GetPixel(0, 0), RGB(0, 0, 0)) << "the head stands on black";
    }
}

TEST_F(AssetsTest, WavesDecodeQuietAtBothEndsAndPlay) {
    soundtest::UseDummyAudio();
    const std::vector<std::string> waves = MadeIn("sound/", ".wav");
    ASSERT_GE(waves.size(), 6u);
    for (const std::string& rel : waves) {
        SCOPED_TRACE(rel);
        const std::string& bytes = Made().at(rel);
        SDL_AudioSpec format;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        // SDL reads straight from this memory without copying it. The bytes belong to the shared
        // set and outlive the reader.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        // The argument 1 lets SDL close the reader, also when loading fails. The sample buffer
        // belongs to SDL and is given back with SDL_FreeWAV below.
        ASSERT_NE(SDL_LoadWAV_RW(rw, 1, &format, &buf, &len), nullptr) << SDL_GetError();
        EXPECT_EQ(format.freq, 22050);
        EXPECT_EQ(format.channels, 1);
        // The rest relies on this format: with one channel of one byte per sample, len is also the
        // number of samples, so 22050 bytes last one second.
        ASSERT_EQ(format.format, AUDIO_U8);
        const double seconds = double(len) / 22050;
        EXPECT_GT(seconds, 0.3);
        EXPECT_LT(seconds, 6.0);
        int peak = 0;
        // Silence is 128 in unsigned 8-bit sound, so loudness is the distance from it. The loudest
        // sample may lie as far out as 8 or 248 (distance 120), while the first and last must be
        // within 127 to 129.
        for (Uint32 i = 0; i < len; ++i) peak = std::max(peak, std::abs(int(buf[i]) - 128));
        EXPECT_GE(peak, 60) << "too quiet";
        EXPECT_LE(peak, 120) << "clipped";
        EXPECT_LE(std::abs(int(buf[0]) - 128), 1) << "starts with a click";
        EXPECT_LE(std::abs(int(buf[len - 1]) - 128), 1) << "ends with a click";
        SDL_FreeWAV(buf);

        const std::string path = MadePath(rel);
        // Played by path, not from the buffer decoded above, so the program's own player has to
        // accept the file as well as SDL.
        EXPECT_TRUE(plat::sndPlaySound(path.c_str(), plat::SND_ASYNC | plat::SND_NODEFAULT));
        plat::sndPlaySound(nullptr, plat::SND_ASYNC);
    }
    plat::ShutdownPlainSound();
}

std::string Profile(const std::string& path, const char* section, const char* key) {
    return plat::ReadProfileString(section, key, "", ProgramPath(path).c_str());
}

// Pairs of a table file: every line "x,y" with a line end.
std::vector<std::pair<double, int>> TableRows(const std::string& bytes) {
    std::vector<std::pair<double, int>> rows;
    size_t at = 0;
    while (at < bytes.size()) {
        // A last line without a line end is reported and left out of the rows. The break is needed
        // because at could not move past it.
        const size_t end = bytes.find('\n', at);
        EXPECT_NE(end, std::string::npos) << "last line without a line end";
        if (end == std::string::npos) break;
        // "60,1200" becomes the pair (60.0, 1200). If the file ends its lines with CR LF, the CR
        // stays at the end of the line, where atoi stops at it.
        const std::string line = bytes.substr(at, end - at);
        const size_t comma = line.find(',');
        EXPECT_NE(comma, std::string::npos) << line;
        if (comma != std::string::npos)
            rows.emplace_back(std::atof(line.substr(0, comma).c_str()), std::atoi(line.substr(comma + 1).c_str()));
        at = end + 1;
    }
    return rows;
}

TEST_F(AssetsTest, SeriesFilesPassTheCatalogueChecksAndNameFilesThatExist) {
    // The empty extension takes whatever lies in the folder, so a file of another kind put there
    // would be held to these checks too.
    const std::vector<std::string> series = MadeIn("series_data/", "");
    ASSERT_GE(series.size(), 3u);
    const char* kInfo = "形式情報";
    std::set<std::string> identities;
    for (const std::string& rel : series) {
        SCOPED_TRACE(rel);
        const std::string file = dir_->File(rel);
        // atoi gives 0 for text that is no number, so the checks against 0 below also catch a
        // value that can't be read.
        auto num = [&](const char* key) { return std::atoi(Profile(file, kInfo, key).c_str()); };
        for (const char* key : {"両数", "編成長", "ドア総数", "ドア幅", "定員", "最大乗車率", "最高速度", "軌間"})
            EXPECT_NE(num(key), 0) << key;
        for (const char* key : {"加速度", "常用ブレーキ１段", "常用ブレーキ２段", "常用ブレーキ３段", "ＡＴＣブレーキ", "非常ブレーキ"})
            EXPECT_GE(num(key), 10) << key;
        EXPECT_LE(num("常用ブレーキ１段"), num("常用ブレーキ２段"));
        EXPECT_LE(num("常用ブレーキ２段"), num("常用ブレーキ３段"));
        // Enough margin over the largest signal deceleration a map has by default (3.60).
        EXPECT_GE(num("ＡＴＣブレーキ") * 1024 / 100 - 98, 360 * 1024 / 100);
        int supplies = 0;
        for (const char* key : {"NONELEC", "DC600V", "DC750V", "DC1500V", "AC20000V", "AC25000V"}) supplies += num(key);
        EXPECT_GE(supplies, 1);

        const std::string shortName = Profile(file, kInfo, "略記"), name = Profile(file, kInfo, "形式名");
        EXPECT_FALSE(name.empty());
        EXPECT_FALSE(shortName.empty());
        // Counts bytes, not characters: a name in two-byte characters has room for ten.
        EXPECT_LE(shortName.size(), 20u);
        // Short name, full name and the 両数 value together must differ between files; insert
        // reports false when the same three were seen before.
        EXPECT_TRUE(identities.insert(shortName + "|" + name + "|" + std::to_string(num("両数"))).second)
            << "two files describe the same series";
        for (const char* key : {"用途", "客室", "制御方式", "コメント"}) EXPECT_FALSE(Profile(file, "形式案内", key).empty()) << key;

        const std::pair<const char*, const char*> media[] = {{"画像", "image/"},          {"画像16", "image16/"},
                                                              {"ドア開", "sound/open/"},   {"ドア閉", "sound/close/"},
                                                              {"ＡＴＣ", "sound/atc/"},    {"ポイント", "sound/point/"}};
        // The value is a bare file name, and its folder depends on the key. An empty value leaves
        // just the folder, which is never an entry of the set, so it fails here too.
        for (const auto& [key, folder] : media) {
            const std::string value = Profile(file, kInfo, key);
            EXPECT_FALSE(value.empty()) << key;
            EXPECT_EQ(Made().count(folder + value), 1u) << key << " names " << value;
        }

        const std::string accel = Profile(file, kInfo, "加速度テーブル"), curve = Profile(file, kInfo, "曲線制限テーブル");
        // With 走行特性 at 0 the file is not asked for a mass, motors or tables. Checks meant for each
        // series must therefore stand above this line.
        if (num("走行特性") == 0) continue;
        EXPECT_NE(num("列車質量"), 0);
        EXPECT_NE(num("モータ個数"), 0);
        // These two stop the test because at() below would throw for a table that was not made.
        ASSERT_EQ(Made().count("table/acceleration/" + accel), 1u) << accel;
        ASSERT_EQ(Made().count("table/curve_limit/" + curve), 1u) << curve;

        // Speed bounds rise past the maximum speed, so a running train always finds its row.
        const auto a = TableRows(Made().at("table/acceleration/" + accel));
        ASSERT_FALSE(a.empty());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_GT(a[i].second, 0);
            if (i == 0) continue;
            EXPECT_GT(a[i].first, a[i - 1].first);
            EXPECT_LE(a[i].second, a[i - 1].second) << "force rises with speed";
        }
        // The bound must be strictly greater: a last row ending exactly at the maximum speed is
        // refused.
        EXPECT_GT(a.back().first, num("最高速度"));
        // Radius bounds fall; none is 0, which would read as the end of the table.
        const auto c = TableRows(Made().at("table/curve_limit/" + curve));
        ASSERT_FALSE(c.empty());
        for (size_t i = 0; i < c.size(); ++i) {
            EXPECT_GE(c[i].first, 1);
            EXPECT_GT(c[i].second, 0);
            if (i == 0) continue;
            EXPECT_LT(c[i].first, c[i - 1].first);
            EXPECT_LE(c[i].second, c[i - 1].second);
        }
    }
}

// Three kinds of station, each on time and then late, each with a conductor and then with a driver
// alone: 3 * 2 * 2 = 12. The strings serve as profile keys, so they have to match the files
// exactly.
const char* const kStationKinds[12] = {
    "主要駅・車掌乗務・定時", "主要駅・ワンマン・定時", "主要駅・車掌乗務・遅延", "主要駅・ワンマン・遅延",
    "有人駅・車掌乗務・定時", "有人駅・ワンマン・定時", "有人駅・車掌乗務・遅延", "有人駅・ワンマン・遅延",
    "無人駅・車掌乗務・定時", "無人駅・ワンマン・定時", "無人駅・車掌乗務・遅延", "無人駅・ワンマン・遅延"};

// Lists the section and key of each crew text: 12 + 12 + 4 + 1 + 12 + 3 + 2 + 6 = 52 pairs in
// eight sections. A new text must be added here, and the counts in the crew test changed with it.
std::vector<std::pair<std::string, std::string>> CrewKeys() {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const char* k : kStationKinds) keys.emplace_back("走行中・到着", k);
    for (const char* k : kStationKinds) keys.emplace_back("走行中・発車", k);
    for (const char* k : {"車掌乗務・定時", "ワンマン・定時", "車掌乗務・遅延", "ワンマン・遅延"}) keys.emplace_back("走行中・駅間", k);
    keys.emplace_back("走行中・状態", "ＡＴＣ");
    for (const char* k : kStationKinds) keys.emplace_back("停車中・到着", k);
    for (const char* k : {"当駅発車", "延発", "早発"}) keys.emplace_back("停車中・一時指令", k);
    for (const char* k : {"余裕", "間際"}) keys.emplace_back("停車中・発車", k);
    for (const char* k : {"発車音", "ドア閉", "信号待", "進路待", "抑止中", "通知待"}) keys.emplace_back("停車中・状態", k);
    return keys;
}

// The sample lines record 2024-04-01 9:00:00 as the file time of their series (tools/sampleline),
// and the series catalogue knows a held series by its file's time: the files made, and those the
// build puts beside the program, bear that time, whenever they were made.
TEST_F(AssetsTest, SeriesFilesBearTheTimeTheSampleLinesRecord) {
    const std::vector<std::string> series = MadeIn("series_data/", ".ini");
    ASSERT_GE(series.size(), 3u);
    // Both copies are checked, since copying a file can give it a new time even when its bytes
    // stay the same.
    for (const std::string& rel : series)
        for (const std::string& os : {dir_->File(rel), plat::ProgramFolder() + "/" + rel}) {
            SCOPED_TRACE(os);
            std::string path;
            ASSERT_TRUE(plat::FromOsPath(os, &path));
            plat::LocalTime t;
            ASSERT_TRUE(plat::GetLastWriteTime(path.c_str(), &t));
            EXPECT_EQ(t.year, 2024);
            EXPECT_EQ(t.month, 4);
            EXPECT_EQ(t.day, 1);
            EXPECT_EQ(t.hour, 9);
            EXPECT_EQ(t.minute, 0);
            EXPECT_EQ(t.second, 0);
        }
}

TEST_F(AssetsTest, CrewTextsFillEverySlotWithKnownPlaceholders) {
    const std::set<std::string> placeholders = {
        "<次駅>",   "<現駅>",   "<前駅>",   "<種別>",   "<行先>",   "<愛称>",   "<号数>",
        "<早発時>", "<早発分>", "<早発秒>", "<延発時>", "<延発分>", "<延発秒>", "<遅延時>",
        "<遅延分>", "<遅延秒>", "<発車時>", "<発車分>", "<発車秒>"};
    const auto keys = CrewKeys();
    ASSERT_EQ(keys.size(), 52u);
    const std::vector<std::string> files = MadeIn("crew_msg/", ".kqc");
    ASSERT_GE(files.size(), 1u);
    for (const std::string& rel : files) {
        SCOPED_TRACE(rel);
        const std::string file = dir_->File(rel);
        // An exact count, so a misspelt section is found as one too many besides the texts missing
        // from the right one.
        EXPECT_EQ(plat::ReadProfileSectionNames(ProgramPath(file).c_str()).size(), 8u);
        for (const auto& [section, key] : keys) {
            const std::string text = Profile(file, section.c_str(), key.c_str());
            EXPECT_FALSE(text.empty()) << section << " " << key;
            EXPECT_LE(text.size(), 255u) << key;
            // Steps over two bytes at a lead byte, so '<' is looked for only where a character
            // begins. In "<次駅>" the closing mark is at byte 5, and the six bytes from 0 to 5 are
            // looked up, brackets included.
            for (size_t i = 0; i < text.size(); i += plat::IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1) {
                if (text[i] != '<') continue;
                const size_t close = text.find('>', i);
                // Without a closing mark the length below would be worked out from npos, so the
                // test stops first.
                ASSERT_NE(close, std::string::npos) << text;
                EXPECT_EQ(placeholders.count(text.substr(i, close - i + 1)), 1u) << text;
            }
        }
        // A line starting with '#' would split a dia file that carries these texts.
        const std::string& bytes = Made().at(rel);
        // The first line has no line end before it, so the search for "\n#" would miss a '#'
        // there.
        EXPECT_NE(bytes[0], '#');
        EXPECT_EQ(bytes.find("\n#"), std::string::npos);
    }
}

TEST_F(AssetsTest, NameTablesHaveTheirColumnsAndFitTheirFields) {
    // Key, then the replacements; each replacement no longer than the field it goes into.
    struct Table {
        const char* file;
        std::vector<size_t> limits;
    };
    // One limit in bytes for each column after the key, so {20, 20, 255} also means that a line
    // has exactly four fields.
    const Table tables[] = {{"signal_bmp.csv", {20}},
                            {"signal_set.csv", {20, 258}},
                            {"d_type.csv", {20, 20, 255}},
                            {"rail_suffix.csv", {20, 255}}};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.file);
        ASSERT_EQ(Made().count(t.file), 1u);
        const std::string& bytes = Made().at(t.file);
        std::set<std::string> keys;
        for (size_t at = 0; at < bytes.size();) {
            // Lines must end in CR LF, the last one included; a bare LF would end up inside a
            // field.
            const size_t end = bytes.find("\r\n", at);
            ASSERT_NE(end, std::string::npos);
            const std::string line = bytes.substr(at, end - at);
            std::vector<std::string> fields;
            // Splits at commas and keeps empty fields: "a,,b" gives three and "a," gives two.
            // Quotes have no special meaning, so a value can't contain a comma.
            for (size_t p = 0;;) {
                const size_t q = line.find(',', p);
                fields.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
                if (q == std::string::npos) break;
                p = q + 1;
            }
            // Stops on a wrong number of fields, because the next line indexes them by the number
            // of limits.
            ASSERT_EQ(fields.size(), t.limits.size() + 1) << line;
            for (size_t k = 0; k < t.limits.size(); ++k) EXPECT_LE(fields[k + 1].size(), t.limits[k]) << line;
            EXPECT_TRUE(keys.insert(fields[0]).second) << "key twice: " << line;
            at = end + 2;
        }
        // This table must have exactly these five keys, in any order; the other tables may grow.
        if (std::strcmp(t.file, "signal_bmp.csv") == 0) {
            EXPECT_EQ(keys, (std::set<std::string>{"停止", "警戒", "注意", "減速", "進行"}));
        }
    }
}

}  // namespace
