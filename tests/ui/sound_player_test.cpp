// The plain wave player and the beeps. The player's device is held, so its output moves only by
// the frames a test pulls from its mix.
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound.h"
#include "platform/watched_fifo.h"
#include "platform/sound/sound_mix.h"
#include "platform/sys/message_box.h"
#include "ui/sound_test_support.h"

using namespace soundtest;

namespace {

constexpr int kRate = 44100;  // the player's device: 44100 Hz, 16-bit stereo

// Runs each test with SDL's dummy driver and a held device, and closes the player afterwards so
// that no sound or failed start reaches the next test.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An audio subsystem left open by an earlier test would keep its old driver, so the test
        // stops here instead of giving misleading results.
        ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        UseDummyAudio();
        ASSERT_FALSE(dir_.path().empty());
        // Has to be set before the first sound, because that is what opens the device.
        plat::HoldPlainSoundDevice(true);
    }
    void TearDown() override {
        // The player is shut down while still held, so the device does not start running by itself
        // in between. The driver name is restored last for tests that changed it.
        plat::ShutdownPlainSound();
        plat::HoldPlainSoundDevice(false);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // Writes to the OS path but returns the path in the form the program would pass. The sine has
    // amplitude 0.5, so its RMS is 0.5 / sqrt(2) = 0.354, the level the checks below look for.
    std::string Wave(const std::string& name, double seconds, double freq, WavLayout w = {}) {
        WriteFile(dir_.File(name), MakeWav(w, Sine(w, seconds, freq, {0.5})));
        return dir_.ProgramPath(name);
    }
    // The left channel of the next ms of output.
    static std::vector<float> Pull(int ms) {
        const size_t frames = size_t(kRate) * size_t(ms) / 1000;
        // Two samples a frame, left and right in turn, so the left channel sits at the even
        // indexes.
        std::vector<int16_t> pcm(frames * 2);
        plat::PullPlainSound(pcm.data(), frames);
        std::vector<float> left;
        for (size_t i = 0; i < frames; ++i) left.push_back(pcm[2 * i] / 32767.0f);
        return left;
    }
    static void Append(std::vector<float>& to, const std::vector<float>& x) {
        to.insert(to.end(), x.begin(), x.end());
    }
    TempDir dir_;
};

using plat::SND_ASYNC;
using plat::SND_LOOP;
using plat::SND_NODEFAULT;
using plat::SND_NOSTOP;
using plat::SND_SYNC;

TEST_F(PlayerTest, PlaysReplacesAndStops) {
    // A null name means stop, and succeeds even when there is nothing to stop.
    EXPECT_TRUE(plat::sndPlaySound(nullptr, SND_ASYNC)) << "stopping with nothing playing";
    const std::string missing = dir_.ProgramPath("missing.wav");
    EXPECT_FALSE(plat::sndPlaySound(missing.c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_TRUE(plat::sndPlaySound(missing.c_str(), SND_ASYNC)) << "the default beep instead";
    // Both tags are in place, but no usable chunk follows, so the file fails in its content and
    // not in its first bytes.
    WriteFile(dir_.File("junk.wav"), "RIFF....WAVEjunk");
    EXPECT_FALSE(plat::sndPlaySound(dir_.ProgramPath("junk.wav").c_str(),
                                    SND_ASYNC | SND_NODEFAULT));

    // 表 carries the byte of '\' in CP932; the name is found without regard to case.
    const WavLayout w{11025, 8, 2, false};
    WriteFile(dir_.File(u8"表示_Bell.wav"), MakeWav(w, Sine(w, 2.0, 440, {0.5})));
    const std::string bell = dir_.ProgramPath("") + "表示_bell.WAV";
    // Looped so that it is certain to be still playing when the next call asks not to interrupt
    // it.
    EXPECT_TRUE(plat::sndPlaySound(bell.c_str(), SND_ASYNC | SND_NODEFAULT | SND_LOOP));
    const std::string other = Wave("other.wav", 0.2, 880);
    EXPECT_FALSE(plat::sndPlaySound(other.c_str(), SND_ASYNC | SND_NOSTOP))
        << "a sound is still playing";
    EXPECT_TRUE(plat::sndPlaySound(other.c_str(), SND_ASYNC)) << "replaces it";
    EXPECT_TRUE(plat::sndPlaySound(nullptr, 0));
    // The same flags that were refused above succeed now, because the call before stopped the
    // sound.
    EXPECT_TRUE(plat::sndPlaySound(other.c_str(), SND_ASYNC | SND_NOSTOP));
}

// A sound file that is a pipe is refused without being opened (an open would wait for a writer
// for ever); the default beep sounds instead, as for a missing file.
TEST_F(PlayerTest, APipeIsNeverOpened) {
    plat_test::WatchedFifo pipe(dir_.File("pipe.wav"));
    ASSERT_TRUE(pipe.made());
    const std::string path = dir_.ProgramPath("pipe.wav");
    EXPECT_FALSE(plat::sndPlaySound(path.c_str(), SND_ASYNC | SND_NODEFAULT));
    EXPECT_TRUE(plat::sndPlaySound(path.c_str(), SND_ASYNC)) << "the default beep instead";
    // Covers both calls: falling back to the beep must not open the pipe either.
    EXPECT_EQ(0, pipe.Opens());
}

TEST_F(PlayerTest, SyncWaitsForTheEndAsyncAndLoopDoNot) {
    const std::string a = Wave("a.wav", 0.3, 440);
    // Nothing is pulled: a call that returns has not waited for the sound.
    ASSERT_TRUE(plat::sndPlaySound(a.c_str(), SND_ASYNC | SND_NODEFAULT));
    // Pulls 200 ms more than the sound lasts, so a sound that ran on or repeated would measure
    // longer than 0.3 s.
    EXPECT_NEAR(double(Active(Pull(500)).size()) / kRate, 0.3, 0.005) << "plays once, whole";
    ASSERT_TRUE(plat::sndPlaySound(a.c_str(), SND_SYNC | SND_LOOP | SND_NODEFAULT))
        << "a looped sound never ends, so it does not wait";
    // One second is more than three passes of the 0.3 s wave; 99 percent of it must be sounding,
    // which leaves no room for a gap at the wraps.
    EXPECT_GT(Active(Pull(1000)).size(), size_t(kRate * 99 / 100)) << "and goes on";

    // A waiting call returns only after its whole sound has been pulled.
    ASSERT_TRUE(plat::sndPlaySound(nullptr, 0));
    std::atomic<bool> done{false};
    // The waiting call needs a thread of its own, since it returns only once this thread has
    // pulled the sound; made here, it would wait for ever.
    std::thread sync([&] {
        EXPECT_TRUE(plat::sndPlaySound(a.c_str(), SND_SYNC | SND_NODEFAULT));
        done = true;
    });
    std::vector<float> before;
    // Pulling stops as soon as the call returns. Had it returned early, the collected output would
    // be shorter than 0.3 s. Silence pulled between the end and the return does no harm, because
    // just the sounding span is measured.
    while (!done) {
        Append(before, Pull(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // lets the caller run
    }
    sync.join();
    EXPECT_NEAR(double(Active(before).size()) / kRate, 0.3, 0.005) << "returned before its end";
    EXPECT_LT(Peak(Pull(100), {0, size_t(kRate / 10)}), 0.01f) << "nothing plays after it";
}

TEST_F(PlayerTest, SoundsKeepTheirLengthAtEveryRate) {
    // The device's rate is 44100 Hz: every other rate is resampled, and must not lose its end.
    for (int rate : {8000, 11025, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::string a = Wave("r.wav", 0.25, 440, {rate, 16, 1});
        ASSERT_TRUE(plat::sndPlaySound(a.c_str(), SND_ASYNC | SND_NODEFAULT));
        const std::vector<float> x = Pull(400);
        const Span on = Active(x);
        // The sound must begin within 1 ms (44 frames), so a delay added by resampling shows up
        // here and a lost end in the length below.
        EXPECT_LT(on.begin, size_t(kRate / 1000));
        EXPECT_NEAR(double(on.size()) / kRate, 0.25, 0.002);
        // The level is taken from the inside of the sound, 20 ms (882 frames) away from its edges,
        // where the start and end of resampling would disturb it.
        EXPECT_NEAR(Rms(x, Shrink(on, kRate / 50)), 0.354, 0.02);
    }
}

TEST_F(PlayerTest, NoDeviceFailsQuietlyUntilOutputIsReopened) {
    const std::string a = Wave("a.wav", 0.2, 440);
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    EXPECT_FALSE(plat::sndPlaySound(a.c_str(), SND_ASYNC));
    EXPECT_FALSE(plat::PlayBeep(0));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver is valid again, but the failed open is remembered. Shutting the player down
    // clears that, and the next sound then tries the device anew.
    EXPECT_FALSE(plat::sndPlaySound(a.c_str(), SND_ASYNC)) << "not retried on every sound";
    plat::ShutdownPlainSound();
    EXPECT_TRUE(plat::sndPlaySound(a.c_str(), SND_ASYNC));
    EXPECT_TRUE(plat::PlayBeep(0x30));
}

TEST_F(PlayerTest, PlayingLeavesInterruptAndTerminateEndingTheProgram) {
    DefaultEndSignals();
    ASSERT_TRUE(plat::PlayBeep(0));
    // Shows that audio really started; without it, untouched signals would prove nothing.
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(EndSignalsAreDefault()) << "a kill must still end the program once a sound has played";
}

// A RIFF WAVE image as the beeps make it: 22050 Hz, 16-bit mono PCM.
std::vector<float> BeepSamples(const std::vector<uint8_t>& w) {
    // Puts the little-endian bytes together by hand, so the result does not depend on the
    // machine's byte order or on alignment.
    auto u16 = [&](size_t at) { return unsigned(w[at] | w[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_GE(w.size(), 44u);
    // The check above records a failure but does not stop the function, so this return keeps the
    // fixed offsets below from reading past the end.
    if (w.size() < 44) return {};
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte header, and the data size further down leaves out
    // all 44 bytes before the samples.
    EXPECT_EQ(u32(4), w.size() - 8);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(u32(40), w.size() - 44);
    std::vector<float> x;
    // The cast to int16_t brings the sign back: the bytes FF FF are 65535 unsigned and become -1.
    for (size_t at = 44; at + 1 < w.size(); at += 2) x.push_back(int16_t(u16(at)) / 32768.0f);
    return x;
}

TEST(SoundBeeps, EveryKindIsAShortCleanDistinctWave) {
    UseDummyAudio();
    const unsigned kinds[] = {0, 0x10, 0x20, 0x30, 0x40, plat::kBeepSimple};
    // Holds whole wave images, so two kinds that sounded alike would merge and leave fewer than
    // six.
    std::set<std::vector<uint8_t>> seen;
    for (unsigned kind : kinds) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> wave = plat::MakeBeepWave(kind);
        const std::vector<float> x = BeepSamples(wave);
        ASSERT_FALSE(x.empty());
        const double seconds = double(x.size()) / 22050;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 0.6);
        const Span all{0, x.size()};
        EXPECT_GT(Peak(x, all), 0.2f);
        EXPECT_LT(Peak(x, all), 0.95f);
        EXPECT_GT(Rms(x, all), 0.05);
        // Starts and ends at rest, so no beep clicks.
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_LT(std::fabs(x[i]), 0.05f) << i;
            // The end is held to a tighter limit than the start, because the sound is cut off
            // there.
            EXPECT_LT(std::fabs(x[x.size() - 1 - i]), 0.02f) << i;
        }
        seen.insert(wave);
    }
    EXPECT_EQ(seen.size(), 6u) << "each kind sounds its own";
    EXPECT_EQ(plat::MakeBeepWave(0x12345), plat::MakeBeepWave(0)) << "others are the default";
    for (unsigned kind : kinds) EXPECT_TRUE(plat::PlayBeep(kind)) << kind;
    // This test has no fixture to clean up after it, and the set-up of the player tests demands
    // that SDL's audio is closed.
    plat::ShutdownPlainSound();
}

// Classifies 50 ms windows of the output: 'S' silence, 'A' 440 Hz, 'B' 880 Hz, '?' other.
std::string Windows(const std::vector<float>& x) {
    std::string out;
    // 2205 frames, which hold 22 periods of 440 Hz or 44 of 880 Hz. A shorter remainder at the end
    // of the output is left out.
    const size_t n = kRate / 20;
    for (size_t at = 0; at + n <= x.size(); at += n) {
        const Span s{at, at + n};
        const double rms = Rms(x, s), pitch = Pitch(x, s, kRate);
        // Silence is decided first, as a pitch measured on it means nothing. A window that spans a
        // change, or has a beep mixed in, misses the pitch or the level and becomes '?'.
        if (rms < 0.01) out += 'S';
        else if (std::fabs(pitch - 440) < 15 && std::fabs(rms - 0.354) < 0.04) out += 'A';
        else if (std::fabs(pitch - 880) < 30 && std::fabs(rms - 0.354) < 0.04) out += 'B';
        else out += '?';
    }
    return out;
}

// Runs of the same class, with unclassified windows dropped.
std::string Runs(const std::string& w) {
    std::string out;
    // For example, "AAA?BB?SS" gives "ABS" and "AA?AA" gives "A", because a dropped window does
    // not split a run.
    for (char c : w)
        if (c != '?' && (out.empty() || out.back() != c)) out += c;
    return out;
}

TEST_F(PlayerTest, OneSoundAtATimeComesOut) {
    // The second wave also has another rate and sample size, so the replacement has to change the
    // conversion as well as the data.
    const std::string a = Wave("a.wav", 1.0, 440), b = Wave("b.wav", 1.0, 880, {8000, 8, 1});
    std::vector<float> x;
    ASSERT_TRUE(plat::sndPlaySound(a.c_str(), SND_ASYNC | SND_LOOP | SND_NODEFAULT));
    Append(x, Pull(400));
    ASSERT_TRUE(plat::sndPlaySound(b.c_str(), SND_ASYNC | SND_LOOP | SND_NODEFAULT));
    Append(x, Pull(400));
    ASSERT_TRUE(plat::sndPlaySound(nullptr, 0));
    Append(x, Pull(300));
    const std::string windows = Windows(x);
    SCOPED_TRACE(windows);
    std::string runs = Runs(windows);
    // Silence before the first sound is allowed for; silence later on stays in the string and
    // would fail the check.
    if (!runs.empty() && runs[0] == 'S') runs.erase(0, 1);
    EXPECT_EQ(runs, "ABS") << "the second sound replaces the first, none stops it";
    // 400 ms make 8 windows for each sound, so 5 leaves room for windows lost around the changes,
    // while the limit on '?' keeps that loss small.
    EXPECT_GE(std::count(windows.begin(), windows.end(), 'A'), 5);
    EXPECT_GE(std::count(windows.begin(), windows.end(), 'B'), 5);
    EXPECT_LE(std::count(windows.begin(), windows.end(), '?'), 3);
}

TEST_F(PlayerTest, BeepsPlayBesideTheSound) {
    const std::string a = Wave("a.wav", 1.0, 440);
    std::vector<float> x;
    ASSERT_TRUE(plat::sndPlaySound(a.c_str(), SND_ASYNC | SND_LOOP | SND_NODEFAULT));
    Append(x, Pull(300));
    // The program beeps through MessageBeep; the application hands that to the player.
    auto previous = plat::SetMessageBeepHandler([](unsigned kind) { plat::PlayBeep(kind); });
    plat::MessageBeep(plat::kBeepSimple);
    // Put back before the checks, since a failing ASSERT leaves the test at once and would keep
    // this handler for later tests.
    plat::SetMessageBeepHandler(std::move(previous));
    Append(x, Pull(500));
    const std::string windows = Windows(x);
    SCOPED_TRACE(windows);
    std::string runs = Runs(windows);
    if (!runs.empty() && runs[0] == 'S') runs.erase(0, 1);
    // Windows with the beep mixed in are dropped, so a single run means the sound neither stopped
    // nor gave way to silence.
    EXPECT_EQ(runs, "A") << "the sound goes on through the beep and after it";
    const size_t beepWindows = std::count(windows.begin(), windows.end(), '?');
    // Two to five windows are 100 to 250 ms of beep. None would mean it was not mixed in, and many
    // more that it did not end.
    EXPECT_GE(beepWindows, 2u) << "the beep is heard";
    EXPECT_LE(beepWindows, 5u);
    // The beep sits between sound windows, not at the end.
    const size_t firstBeep = windows.find('?'), lastA = windows.rfind('A');
    ASSERT_NE(firstBeep, std::string::npos);
    // The 300 ms before the beep fill windows 0 to 5, so it shows first at about window 6, and the
    // last clear window must then come after window 9.
    EXPECT_LT(firstBeep + 3, lastA);
}

}  // namespace
