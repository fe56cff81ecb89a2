// The sound kit as the program reaches it: loaded by name, through its table (dummy driver, held:
// positions move only by the frames a test pulls from the mixer).
#include <cstring>
#include <string>
#include <vector>

#include "platform/watched_fifo.h"
#include "ui/sound_kit_fixture.h"

using namespace soundtest;

namespace {

// Position matters here: name i must belong to the i-th pointer of EZS_FunctionTable, because the
// table test pairs the two by index. The "EZS_" prefix of the exported names is left off and added
// at the lookup.
const char* const kEntryNames[26] = {
    "GetVersion", "Init",         "Release",      "LoadWave",   "DeleteWave",   "DeleteWaveAll",
    "OpenStream", "CloseStream",  "Play",         "Pause",      "Stop",         "PlayStream",
    "PauseStream", "StopStream",  "GetPan",       "SetPan",     "GetFrequency", "SetFrequency",
    "GetVolume",  "SetVolume",    "GetDSoundVol", "SetDSoundVol", "GetTimePos", "SetTimePos",
    "GetWaveTime", "SetGlobalFocus"};

// Flattens the table into an array so tests can walk it by index instead of by member. The bytes
// are copied with memcpy because the members have different function types and cannot be read
// through one pointer type. The static_assert stops the build when an entry is added or removed,
// since kEntryNames and the indexes 3 and 6 used below would then no longer fit.
std::vector<void*> Entries(const EZS_FunctionTable& t) {
    static_assert(sizeof t == 26 * sizeof(void (*)()), "26 entry points");
    std::vector<void*> out(26);
    std::memcpy(out.data(), &t, sizeof t);
    return out;
}

class KitTest : public KitFixture {
protected:
    // Opens the output at the rate of a default-layout wave, so for such a wave one pulled frame
    // moves the position by exactly one wave frame. Valid slots then run from 0 to slots - 1.
    bool Init(int slots = 16) { return Open(kRate, 8, 1, slots); }

    // Position in ms after the given frames of output at the wave's own rate (kRate). Pulls of
    // whole 20 ms are whole frames, so their positions read back exactly.
    static int MsAfter(int64_t frames) { return int(frames * 1000 / kRate); }

    // At this rate 20 ms is exactly 441 frames, but 1 ms is 22.05. A pull that is no multiple of
    // 20 ms ends between two milliseconds, and MsAfter cuts the fraction off: 4409 frames are
    // 199.95 ms and read as 199.
    static constexpr int kRate = 22050;
};

// A name is accepted only as a bare file name. It is lower-cased and its .dll ending becomes .so,
// or .so is added when it has neither. Names with a separator, a drive colon, a space or bytes
// outside ASCII give an empty result, as does null. ".dll" counts as a name without an ending and
// so becomes ".dll.so".
TEST(SoundKitLoader, MapsWindowsNamesToLibrariesOfTheProgramFolder) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"EZSOUND.DLL", "ezsound.so"}, {"ezsound.dll", "ezsound.so"}, {"Other", "other.so"},
        {"kit.so", "kit.so"},          {".dll", ".dll.so"},           {"", ""},
        {"..", ""},                    {"..\\EZSOUND.DLL", ""},       {"sub/EZSOUND.DLL", ""},
        {"C:EZSOUND.DLL", ""},         {"EZ SOUND.DLL", ""},          {"\x95\x5C.dll", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::ModuleFileName(c.name), c.file) << c.name;
    EXPECT_EQ(plat::ModuleFileName(nullptr), "");
}

TEST(SoundKitLoader, MissingKitLeavesTheTableAlone) {
    // Starts zeroed so that a single entry written by a failed load would show up as non-null in
    // the loop below.
    EZS_FunctionTable t{};
    EXPECT_EQ(plat::LoadSoundKit("NOSUCHKIT.DLL", &t), nullptr);
    EXPECT_EQ(plat::LoadSoundKit("..\\EZSOUND.DLL", &t), nullptr);
    for (void* e : Entries(t)) EXPECT_EQ(e, nullptr);
    EXPECT_EQ(plat::LoadModule("NOSUCHKIT.DLL"), nullptr);
}

TEST_F(KitTest, TableHoldsTheEntryPointsInTheirOrder) {
    using GetFunction = int (*)(EZS_FunctionTable*);
    auto get = reinterpret_cast<GetFunction>(plat::GetModuleProc(module_, "EZS_GetFunction"));
    ASSERT_NE(get, nullptr);
    // A null table is answered with 0, so the caller can tell it from a filled one.
    EXPECT_EQ(get(nullptr), 0);
    EZS_FunctionTable raw{};
    ASSERT_NE(get(&raw), 0);
    // One array holds what the library itself fills in, the other what the loader handed to the
    // program. Checking both against the export found by name catches two swapped entries even
    // where their signatures match, such as SetPan and SetVolume, which the compiler would accept.
    const std::vector<void*> kit = Entries(raw), program = Entries(ezs_);
    for (int i = 0; i < 26; ++i) {
        const std::string name = std::string("EZS_") + kEntryNames[i];
        EXPECT_EQ(kit[size_t(i)], plat::GetModuleProc(module_, name.c_str())) << name;
        if (i == 3 || i == 6)  // LoadWave and OpenStream convert program paths first
            EXPECT_TRUE(program[size_t(i)] && program[size_t(i)] != kit[size_t(i)]) << name;
        else
            EXPECT_EQ(program[size_t(i)], kit[size_t(i)]) << name;
    }
    EXPECT_EQ(ezs_.GetVersion(), EZS_VERSION);
    // A second kit is refused while one is loaded.
    EZS_FunctionTable other{};
    EXPECT_EQ(plat::LoadSoundKit("EZSOUND.DLL", &other), nullptr);
}

TEST_F(KitTest, InitFailsCleanlyWithoutADeviceAndOnceOnly) {
    // SDL reads the driver name from the environment when audio starts, so it must be set before
    // Init and put back before the later starts in this test.
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    EXPECT_EQ(ezs_.Init(nullptr, 22050, 8, 1, 16), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a failed start leaves SDL's audio closed";
    const std::string path = Wave("a.wav", {}, 0.1);
    // After a failed start the kit counts as not initialised: loading, playing, setting the focus
    // and even releasing all answer 0.
    EXPECT_EQ(ezs_.LoadWave(0, path.c_str()), 0);
    EXPECT_EQ(ezs_.Play(0, 0), 0);
    EXPECT_EQ(ezs_.SetGlobalFocus(1), 0);
    EXPECT_EQ(ezs_.Release(), 0);

    // Each row spoils one argument: a rate too low, an unsupported sample size, three channels, no
    // slots, one slot too many, a rate too high. These refusals must also leave nothing behind, as
    // the proper Init after the loop has to succeed.
    struct Bad {
        int rate, bits, channels, slots;
    } bad[] = {{4000, 8, 1, 16}, {22050, 24, 1, 16}, {22050, 8, 3, 16}, {22050, 8, 1, 0},
               {22050, 8, 1, EZS_MAX_SLOTS + 1}, {200000, 16, 2, 16}};
    for (const Bad& b : bad)
        EXPECT_EQ(ezs_.Init(nullptr, b.rate, b.bits, b.channels, b.slots), 0) << b.rate;

    ASSERT_TRUE(Init());
    EXPECT_EQ(ezs_.Init(nullptr, 22050, 8, 1, 16), 0) << "already initialised";
    EXPECT_NE(ezs_.SetGlobalFocus(1), 0);
    EXPECT_NE(ezs_.SetGlobalFocus(0), 0);
    EXPECT_NE(ezs_.Release(), 0);
    // The second release finds nothing to release and says so with 0, which shows that the first
    // one really ended the kit.
    EXPECT_EQ(ezs_.Release(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    ASSERT_TRUE(Init()) << "starts again after a release";
}

TEST_F(KitTest, StartingLeavesInterruptAndTerminateEndingTheProgram) {
    // Must come before Init. SDL can install its own handlers for these two signals where they are
    // still at their default, and would then turn a kill into a quit event that nobody here reads.
    DefaultEndSignals();
    ASSERT_TRUE(Init());
    EXPECT_TRUE(EndSignalsAreDefault()) << "a kill must still end the program while the kit plays";
    EXPECT_NE(ezs_.Release(), 0);
}

TEST_F(KitTest, DecodesEveryPlainFormat) {
    ASSERT_TRUE(Init());
    struct Case {
        WavLayout layout;
        double seconds;
    } cases[] = {
        {{11025, 8, 1, false}, 0.25},  {{8000, 8, 2, false}, 0.5},   {{22050, 16, 1, false}, 0.2},
        {{44100, 16, 2, false}, 0.3},  {{48000, 24, 1, false}, 0.25}, {{96000, 32, 2, false}, 0.1},
        {{32000, 32, 2, true}, 0.25},  {{22050, 64, 1, true}, 0.25},  {{48000, 16, 6, false}, 0.2},
        {{1000, 8, 1, false}, 2.0},    {{192000, 16, 1, false}, 0.05},
    };
    int slot = 0;
    for (const Case& c : cases) {
        const std::string name = "f" + std::to_string(slot) + ".wav";
        const std::string path = Wave(name, c.layout, c.seconds);
        // The expected length comes from whole frames, not from the seconds asked for. With 11025
        // Hz and 0.25 s there are 2756 frames, the fraction being cut, and 2756 * 1000 / 11025
        // gives 249 ms, not 250.
        const int frames = int(c.seconds * c.layout.rate);
        SCOPED_TRACE(name);
        ASSERT_NE(ezs_.LoadWave(slot, path.c_str()), 0);
        // The file's own rate is reported unclamped: 192000 comes back as it is, although
        // SetFrequency stops at 100000.
        EXPECT_EQ(ezs_.GetFrequency(slot), c.layout.rate);
        EXPECT_EQ(ezs_.GetWaveTime(slot), int(int64_t(frames) * 1000 / c.layout.rate));
        EXPECT_EQ(ezs_.GetVolume(slot), 0);
        EXPECT_EQ(ezs_.GetPan(slot), 0);
        // Stays within the 16 slots that Init opened by default, so more cases can be added
        // without running past the last slot.
        slot = (slot + 1) % 16;
    }
}

TEST_F(KitTest, RefusesBrokenFilesAndEmptiesTheSlot) {
    ASSERT_TRUE(Init());
    const WavLayout w;
    const std::string data = EncodeSamples(w, Sine(w, 0.1, 440, {0.5}));
    // Builds a 16-byte format chunk in which the sample rate and byte rate stay fixed, so a case
    // differs just in the tag, channels, bits or frame size it passes.
    auto fmtWith = [&](int tag, int channels, int bits, int align) {
        std::string c = "fmt ";
        Put(c, 16, 4);
        Put(c, uint32_t(tag), 2);
        Put(c, uint32_t(channels), 2);
        Put(c, 22050, 4);
        Put(c, 44100, 4);
        Put(c, uint32_t(align), 2);
        Put(c, uint32_t(bits), 2);
        return c;
    };
    // Declares and holds 8 bytes, half of the 16 that the basic format fields take, so a reader
    // must check the size before it reads the fields.
    std::string shortFmt = "fmt ";
    Put(shortFmt, 8, 4);
    shortFmt += std::string(8, '\0');
    // In "block too small" two 16-bit channels need 4 bytes a frame while the header says 2;
    // trusting it would make frames overlap. "header cut" stops at byte 30, inside a format chunk
    // that would run to byte 36 (12 for RIFF, 8 for the chunk header, 16 for the fields).
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not RIFF", "RIFX" + MakeWav(w, {0.1}).substr(4)},
        {"not WAVE", MakeWav(w, {0.1}).replace(8, 4, "AVI ")},
        {"no fmt", Riff(DataChunk(data))},
        {"no data", Riff(FmtChunk(w))},
        {"short fmt", Riff(shortFmt + DataChunk(data))},
        {"ADPCM", Riff(fmtWith(2, 1, 4, 256) + DataChunk(data))},
        {"12-bit", Riff(fmtWith(1, 1, 12, 2) + DataChunk(data))},
        {"no channels", Riff(fmtWith(1, 0, 16, 2) + DataChunk(data))},
        {"block too small", Riff(fmtWith(1, 2, 16, 2) + DataChunk(data))},
        {"no frames", Riff(FmtChunk(w) + DataChunk(""))},
        {"header cut", MakeWav(w, {0.1}).substr(0, 30)},
    };
    const std::string good = Wave("good.wav", w, 0.1);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "bad" + std::to_string(i++) + ".wav";
        WriteFile(dir_.File(name), c.bytes);
        const std::string path = dir_.ProgramPath(name);
        // The slot is filled with a good wave first. Otherwise the zero frequency below would
        // prove nothing, as an untouched slot reads zero as well.
        ASSERT_NE(ezs_.LoadWave(3, good.c_str()), 0);
        EXPECT_EQ(ezs_.LoadWave(3, path.c_str()), 0);
        EXPECT_EQ(ezs_.GetFrequency(3), 0) << "slot left empty";
        EXPECT_EQ(ezs_.Play(3, 0), 0);
        // The stream has to refuse the same bytes and stay closed, which its zero length shows.
        EXPECT_EQ(ezs_.OpenStream(path.c_str(), 200), 0);
        EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 0);
    }
    EXPECT_EQ(ezs_.LoadWave(3, dir_.ProgramPath("missing.wav").c_str()), 0);
    EXPECT_EQ(ezs_.LoadWave(3, nullptr), 0);
    EXPECT_EQ(ezs_.OpenStream(nullptr, 200), 0);
}

// A sound set's wave that is a pipe, a link to one or a folder is refused at once, and the pipe is
// never opened: a blocking open of it would wait for a writer for ever. (A helper keeps writing
// to the pipe, so the old blocking open returned instead of hanging the test, and is counted.)
TEST_F(KitTest, OnlyPlainFilesAreRead) {
    ASSERT_TRUE(Init());
    plat_test::WatchedFifo pipe(dir_.File("pipe.wav"));
    ASSERT_TRUE(pipe.made());
    // The target is relative, so it resolves inside the test folder where the link itself lies.
    ASSERT_EQ(0, symlink("pipe.wav", dir_.File("link.wav").c_str()));
    ASSERT_EQ(0, mkdir(dir_.File("folder.wav").c_str(), 0700));
    const std::string good = Wave("good.wav", WavLayout(), 0.1);
    for (const char* name : {"pipe.wav", "link.wav", "folder.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_.ProgramPath(name);
        // Refilled in each round for the same reason as with broken files: the refusal must be
        // seen to empty an occupied slot.
        ASSERT_NE(ezs_.LoadWave(3, good.c_str()), 0);
        EXPECT_EQ(ezs_.LoadWave(3, path.c_str()), 0);
        EXPECT_EQ(ezs_.GetFrequency(3), 0) << "slot left empty";
        EXPECT_EQ(ezs_.OpenStream(path.c_str(), 200), 0);
        EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 0);
    }
    // Counted after the loop, so it covers loading and streaming, both by the pipe's own name and
    // through the link.
    EXPECT_EQ(0, pipe.Opens());
    // A link to a plain wave still plays.
    ASSERT_EQ(0, symlink("good.wav", dir_.File("good_link.wav").c_str()));
    EXPECT_NE(ezs_.LoadWave(3, dir_.ProgramPath("good_link.wav").c_str()), 0);
}

TEST_F(KitTest, ReadsUntidyButUsableFiles) {
    ASSERT_TRUE(Init());
    const WavLayout w;  // 22050 Hz, 16-bit mono: 1000 frames of data
    const std::string data = EncodeSamples(w, Sine(w, 1000.0 / 22050, 440, {0.5}));
    std::string list = "LIST";
    // The size says 3 although the chunk takes up 4 bytes. A reader that skips 3 would look for
    // the next chunk one byte too early and miss the format.
    Put(list, 3, 4);
    list += "abc";
    list += '\0';  // the pad byte of an odd chunk
    std::string ext = "fmt ";
    // 40 bytes are the 16 of the basic fields, 2 for the size of the extension and the 22 of the
    // extension itself: 2, 4 and the 16 appended last.
    Put(ext, 40, 4);
    Put(ext, 0xFFFE, 2);
    Put(ext, 1, 2);
    Put(ext, 22050, 4);
    Put(ext, 44100, 4);
    Put(ext, 2, 2);
    Put(ext, 16, 2);
    Put(ext, 22, 2);
    Put(ext, 16, 2);
    Put(ext, 4, 4);
    // The explicit length is needed because the bytes contain zeros; built from the bare literal,
    // the string would end after its first byte.
    ext += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
    std::string longData = "data";
    // Only 2000 bytes follow (1000 frames of 2 bytes), so the length must be cut to what is there
    // for the wave to come out at 45 ms.
    Put(longData, 1000000, 4);  // claims more than the file holds
    std::string wrongRiff = Riff(FmtChunk(w) + DataChunk(data));
    // Overwrites the size field right after "RIFF" with the largest value, so a reader that relied
    // on it would run past the end of the file.
    wrongRiff.replace(4, 4, std::string(4, '\xFF'));
    // 1000 frames at 22050 Hz last 45.35 ms, which reads as 45. The same result is expected in all
    // rows: chunk order must not matter, and the lone byte after the last frame is dropped instead
    // of counted.
    struct Case {
        const char* what;
        std::string bytes;
        int ms;
    } cases[] = {
        {"odd chunk before fmt", Riff(list + FmtChunk(w) + DataChunk(data)), 45},
        {"fmt after data", Riff(DataChunk(data) + FmtChunk(w)), 45},
        {"extensible format", Riff(ext + DataChunk(data)), 45},
        {"data longer than file", Riff(FmtChunk(w) + longData + data), 45},
        {"wrong RIFF size", wrongRiff, 45},
        {"half frame at the end", Riff(FmtChunk(w) + DataChunk(data + "x")), 45},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "u" + std::to_string(i++) + ".wav";
        WriteFile(dir_.File(name), c.bytes);
        const std::string path = dir_.ProgramPath(name);
        ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
        EXPECT_EQ(ezs_.GetFrequency(0), 22050);
        EXPECT_EQ(ezs_.GetWaveTime(0), c.ms);
        ASSERT_NE(ezs_.OpenStream(path.c_str(), 200), 0);
        EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), c.ms);
    }
}

TEST_F(KitTest, SlotsValuesAndTheirLimits) {
    ASSERT_TRUE(Init(16));
    const std::string path = Wave("a.wav", {11025, 16, 1, false}, 0.5);
    EXPECT_NE(ezs_.LoadWave(15, path.c_str()), 0);
    EXPECT_EQ(ezs_.LoadWave(16, path.c_str()), 0);
    // The stream has its own calls to open and close it, so its number is refused where a slot is
    // loaded or deleted.
    EXPECT_EQ(ezs_.LoadWave(EZS_STREAM, path.c_str()), 0);
    EXPECT_EQ(ezs_.DeleteWave(EZS_STREAM), 0);
    for (int bad : {-2, 16, 1000}) {
        EXPECT_EQ(ezs_.Play(bad, 0), 0);
        EXPECT_EQ(ezs_.SetVolume(bad, 0), 0);
        EXPECT_EQ(ezs_.GetFrequency(bad), 0);
    }
    EXPECT_EQ(ezs_.Play(0, 0), 0) << "empty slot";
    // An empty slot answers with the lowest volume, not 0, because 0 is a real value here: the top
    // of the range and the default of a new wave.
    EXPECT_EQ(ezs_.GetVolume(0), EZS_VOLUME_MIN);

    // The rows run in order on slot 15, so each starts from the value the one before left. Volume
    // is held to -10000..0, pan to -10000..10000 and frequency to 100..100000. Frequency 0 is not
    // clamped like -5 but restores the wave's own rate: the row before leaves 100000, and 0 brings
    // back 11025.
    struct Set {
        int (*set)(int, int);
        int (*get)(int);
        int value, expected;
    } sets[] = {
        {ezs_.SetVolume, ezs_.GetVolume, -2500, -2500},
        {ezs_.SetVolume, ezs_.GetVolume, -20000, -10000},
        {ezs_.SetVolume, ezs_.GetVolume, 300, 0},
        {ezs_.SetPan, ezs_.GetPan, -700, -700},
        {ezs_.SetPan, ezs_.GetPan, 20000, 10000},
        {ezs_.SetPan, ezs_.GetPan, -20000, -10000},
        {ezs_.SetFrequency, ezs_.GetFrequency, 44100, 44100},
        {ezs_.SetFrequency, ezs_.GetFrequency, 50, 100},
        {ezs_.SetFrequency, ezs_.GetFrequency, -5, 100},
        {ezs_.SetFrequency, ezs_.GetFrequency, 250000, 100000},
        {ezs_.SetFrequency, ezs_.GetFrequency, 0, 11025},
    };
    for (const Set& s : sets) {
        EXPECT_NE(s.set(15, s.value), 0);
        EXPECT_EQ(s.get(15), s.expected) << s.value;
    }
    // All three values are moved off their defaults first, so that the reload below has something
    // to reset.
    ezs_.SetVolume(15, -1000);
    ezs_.SetPan(15, 500);
    ezs_.SetFrequency(15, 30000);
    ASSERT_NE(ezs_.LoadWave(15, path.c_str()), 0);
    EXPECT_EQ(ezs_.GetVolume(15), 0) << "a new wave starts from the defaults";
    EXPECT_EQ(ezs_.GetPan(15), 0);
    EXPECT_EQ(ezs_.GetFrequency(15), 11025);

    EXPECT_EQ(ezs_.GetDSoundVol(), 0);
    EXPECT_NE(ezs_.SetDSoundVol(-600), 0);
    EXPECT_EQ(ezs_.GetDSoundVol(), -600);
    // The volume stands at -600 by now, so reading 0 afterwards shows that 50 was clamped to the
    // top and not simply ignored.
    EXPECT_NE(ezs_.SetDSoundVol(50), 0);
    EXPECT_EQ(ezs_.GetDSoundVol(), 0);

    ASSERT_NE(ezs_.LoadWave(2, path.c_str()), 0);
    EXPECT_NE(ezs_.DeleteWave(2), 0);
    EXPECT_EQ(ezs_.GetFrequency(2), 0);
    EXPECT_EQ(ezs_.DeleteWave(2), 0) << "already empty";
    ASSERT_NE(ezs_.LoadWave(2, path.c_str()), 0);
    // Left looping on purpose: deleting all waves must also work on one that is still playing.
    EXPECT_NE(ezs_.Play(2, 1), 0);
    EXPECT_NE(ezs_.DeleteWaveAll(), 0);
    for (int s = 0; s < 16; ++s) EXPECT_EQ(ezs_.GetWaveTime(s), 0) << s;
}

TEST_F(KitTest, PlayKeepsAPlayingPositionPauseKeepsItStopRewinds) {
    ASSERT_TRUE(Init());
    const std::string path = Wave("long.wav", {}, 3.0);
    ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
    ASSERT_NE(ezs_.Play(0, 1), 0);
    EXPECT_EQ(ezs_.GetTimePos(0), 0);
    Pull(300);
    EXPECT_EQ(ezs_.GetTimePos(0), 300);
    // Calling Play on a playing wave succeeds without moving it, unlike a Stop followed by Play.
    ASSERT_NE(ezs_.Play(0, 1), 0);
    EXPECT_EQ(ezs_.GetTimePos(0), 300) << "playing again does not restart";

    ASSERT_NE(ezs_.Pause(0), 0);
    Pull(140);
    EXPECT_EQ(ezs_.GetTimePos(0), 300);
    ASSERT_NE(ezs_.Play(0, 0), 0);
    Pull(140);
    EXPECT_EQ(ezs_.GetTimePos(0), 440) << "resumes from the pause";

    ASSERT_NE(ezs_.Stop(0), 0);
    EXPECT_EQ(ezs_.GetTimePos(0), 0);
    // Reading 0 right after Stop could still hide a wave that runs on, so some output is pulled
    // before the position is read again.
    Pull(100);
    EXPECT_EQ(ezs_.GetTimePos(0), 0);

    EXPECT_NE(ezs_.SetTimePos(0, 1250), 0);
    EXPECT_EQ(ezs_.GetTimePos(0), 1250);
    // The length itself is already out of range: a 3000 ms wave takes positions up to 2999. A
    // refused seek leaves the position where it was, here 1250.
    EXPECT_EQ(ezs_.SetTimePos(0, 3000), 0) << "past the end";
    EXPECT_EQ(ezs_.SetTimePos(0, -1), 0);
    EXPECT_EQ(ezs_.GetTimePos(0), 1250);
    ASSERT_NE(ezs_.Play(0, 0), 0);
    Pull(140);
    EXPECT_EQ(ezs_.GetTimePos(0), 1390) << "plays from the set position";
}

TEST_F(KitTest, SinglePassEndsAtTheStartLoopsWrap) {
    ASSERT_TRUE(Init());
    const std::string path = Wave("short.wav", {}, 0.2);
    // 4410 frames, exactly 200 ms, so the end of a pass can be hit to the frame.
    const int64_t length = kRate / 5;
    ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
    ASSERT_NE(ezs_.LoadWave(1, path.c_str()), 0);
    ASSERT_NE(ezs_.Play(0, 0), 0);
    ASSERT_NE(ezs_.Play(1, 1), 0);
    PullFrames(int(length - 1));
    EXPECT_EQ(ezs_.GetTimePos(0), MsAfter(length - 1)) << "one frame before the end";
    PullFrames(1);
    EXPECT_EQ(ezs_.GetTimePos(0), 0) << "a single pass ends at the start";
    EXPECT_EQ(ezs_.GetTimePos(1), 0) << "the loop wraps to the start";
    int64_t pulled = length;
    // The first round reaches frame 5226, which is frame 816 of the second pass, or 37 ms. The
    // sixth reaches 9306, frame 486 of the third pass, or 22 ms. The wave in slot 0 must not start
    // moving again meanwhile.
    for (int i = 0; i < 12; ++i) {
        PullFrames(816);  // 37 ms: never a whole number of passes
        pulled += 816;
        EXPECT_EQ(ezs_.GetTimePos(0), 0) << "the ended wave stays";
        EXPECT_EQ(ezs_.GetTimePos(1), MsAfter(pulled % length)) << "the looped wave goes round";
    }
    ASSERT_NE(ezs_.Play(0, 0), 0);
    Pull(60);
    EXPECT_EQ(ezs_.GetTimePos(0), 60) << "an ended wave plays again";
}

TEST_F(KitTest, FrequencySetsThePlaybackRate) {
    ASSERT_TRUE(Init());
    const std::string path = Wave("long.wav", {11025, 8, 1, false}, 4.0);
    ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
    ASSERT_NE(ezs_.LoadWave(1, path.c_str()), 0);
    ASSERT_NE(ezs_.SetFrequency(1, 2 * 11025), 0);
    // Integer division makes this 5512, which is why the expected position below uses 5512 instead
    // of half the rate: 800 * 5512 / 11025 gives 399.
    ASSERT_NE(ezs_.SetFrequency(0, 11025 / 2), 0);
    ezs_.Play(0, 0);
    ezs_.Play(1, 0);
    Pull(800);
    ezs_.Pause(0);
    ezs_.Pause(1);
    // 800 ms of output move a wave by 800 ms times its rate over its own.
    EXPECT_NEAR(ezs_.GetTimePos(0), 800 * 5512 / 11025, 1);
    EXPECT_NEAR(ezs_.GetTimePos(1), 1600, 1);
}

TEST_F(KitTest, ProgramPathsAreConvertedAndFoundWithoutCase) {
    ASSERT_TRUE(Init());
    const WavLayout w{16000, 16, 1, false};
    // 表 ends in the byte of '\' in CP932: the path must convert before separators are changed.
    WriteFile(dir_.File(u8"表示_Door.wav"), MakeWav(w, Sine(w, 0.25, 440, {0.5})));
    const std::string path = dir_.ProgramPath("") + "表示_door.WAV";
    // Checks the test itself: unless the compiler stored the literal above in CP932, the path
    // would not contain the troublesome byte and the rest would prove little.
    ASSERT_NE(path.find("\x95\x5C"), std::string::npos);
    EXPECT_NE(ezs_.LoadWave(1, path.c_str()), 0);
    EXPECT_EQ(ezs_.GetFrequency(1), 16000);
    EXPECT_NE(ezs_.OpenStream(path.c_str(), 200), 0);
    EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 250);
    // The kit itself takes OS paths only.
    using GetFunction = int (*)(EZS_FunctionTable*);
    // This table is filled by the library directly and so lacks the loader's path conversion. The
    // path that worked above must fail through it, while the UTF-8 path in its exact spelling
    // works.
    EZS_FunctionTable raw{};
    reinterpret_cast<GetFunction>(plat::GetModuleProc(module_, "EZS_GetFunction"))(&raw);
    EXPECT_EQ(raw.LoadWave(2, path.c_str()), 0);
    EXPECT_NE(raw.LoadWave(2, dir_.File(u8"表示_Door.wav").c_str()), 0);
}

TEST_F(KitTest, StreamPlaysStopsAndCloses) {
    ASSERT_TRUE(Init());
    EXPECT_EQ(ezs_.PlayStream(0), 0) << "no stream yet";
    // The two waves differ in rate, format and length, so the values read after the second open
    // show which of them is in place.
    const std::string a = Wave("a.wav", {}, 3.0), b = Wave("b.wav", {44100, 16, 2, false}, 1.5);
    ASSERT_NE(ezs_.OpenStream(a.c_str(), 200), 0);
    EXPECT_EQ(ezs_.GetFrequency(EZS_STREAM), 22050);
    EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 3000);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 0);
    ASSERT_NE(ezs_.PlayStream(0), 0);
    Pull(300);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 300);
    ASSERT_NE(ezs_.PauseStream(), 0);
    Pull(100);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 300);
    ASSERT_NE(ezs_.StopStream(), 0);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 0);
    EXPECT_NE(ezs_.SetTimePos(EZS_STREAM, 2000), 0);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 2000);
    ASSERT_NE(ezs_.PlayStream(0), 0);
    Pull(200);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 2200) << "plays from the seek";

    ASSERT_NE(ezs_.OpenStream(b.c_str(), 200), 0) << "replaces the open stream";
    EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 1500);
    EXPECT_EQ(ezs_.GetFrequency(EZS_STREAM), 44100);
    ASSERT_NE(ezs_.CloseStream(), 0);
    EXPECT_EQ(ezs_.CloseStream(), 0);
    EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 0);
    EXPECT_EQ(ezs_.PlayStream(0), 0);
}

TEST_F(KitTest, AStreamPathThatCannotBeConvertedClosesTheStreamBefore) {
    ASSERT_TRUE(Init());
    const std::string a = Wave("a.wav", {}, 1.0);
    // A name ending in a lone lead byte is no CP932 text; one with a drive letter no path here.
    for (const std::string& bad : {dir_.ProgramPath("") + "melody\x81", std::string("C:\\melody.wav")}) {
        SCOPED_TRACE(bad);
        // Opened anew for each bad path, because the failing call is expected to close it.
        ASSERT_NE(ezs_.OpenStream(a.c_str(), 200), 0);
        EXPECT_EQ(ezs_.OpenStream(bad.c_str(), 200), 0);
        EXPECT_EQ(ezs_.GetWaveTime(EZS_STREAM), 0);
        EXPECT_EQ(ezs_.PlayStream(0), 0) << "the file before must not play again";
    }
}

TEST_F(KitTest, StreamReadsAheadOfItsBuffer) {
    ASSERT_TRUE(Init());
    // The kit reads a second ahead; at four times the rate it must read on while playing.
    const std::string a = Wave("a.wav", {11025, 16, 1, false}, 4.0);
    ASSERT_NE(ezs_.OpenStream(a.c_str(), 200), 0);
    // 600 ms at four times the rate use up 2400 ms of the file. That is more than the second read
    // ahead, so the position gets there only if reading goes on during the pulls.
    ASSERT_NE(ezs_.SetFrequency(EZS_STREAM, 4 * 11025), 0);
    ASSERT_NE(ezs_.PlayStream(0), 0);
    Pull(600);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 2400);
}

TEST_F(KitTest, StreamLoopsOrEndsAtItsStart) {
    ASSERT_TRUE(Init());
    const std::string a = Wave("a.wav", {}, 0.3);
    const int64_t length = kRate * 3 / 10;
    ASSERT_NE(ezs_.OpenStream(a.c_str(), 50), 0);
    ASSERT_NE(ezs_.PlayStream(0), 0);
    PullFrames(int(length - 1));
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), MsAfter(length - 1));
    // One frame is left, so this runs far past the end; the position must settle at 0 and not
    // count on.
    Pull(300);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 0) << "a single pass ends at the start";
    Pull(100);
    EXPECT_EQ(ezs_.GetTimePos(EZS_STREAM), 0);

    ASSERT_NE(ezs_.PlayStream(1), 0);
    int64_t pulled = 0;
    int wraps = 0, prev = 0;
    for (int i = 0; i < 30; ++i) {
        // 30 pulls of 882 frames make 26460, exactly four passes of 6615. The first wrap is seen
        // in round 8, where the position falls from 280 to 20 ms, and the last in round 30, which
        // ends on 0. A step of 40 ms is far shorter than a pass, so no wrap can go unnoticed.
        PullFrames(882);  // 40 ms
        pulled += 882;
        const int p = ezs_.GetTimePos(EZS_STREAM);
        EXPECT_EQ(p, MsAfter(pulled % length));
        wraps += p < prev;
        prev = p;
    }
    EXPECT_EQ(wraps, 4) << "the looped stream goes round";
}

}  // namespace
