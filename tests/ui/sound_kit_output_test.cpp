// What the kit plays comes out: the tests pull the mixed output from the kit's mixer and measure
// its pitch, level and smoothness; one test checks that the device plays what the mixer makes.
#include <functional>
#include <string>
#include <vector>

#include "ui/sound_kit_fixture.h"
#include "wait_until.h"

using namespace soundtest;

namespace {

class KitOutputTest : public KitFixture {
protected:
    // Starts the output, runs body (which may pull), pulls ms more, releases the kit and returns
    // every channel of what was pulled.
    std::vector<std::vector<float>> Run(int rate, int bits, int channels,
                                        const std::function<void()>& body, int ms) {
        if (!Open(rate, bits, channels)) {
            ADD_FAILURE() << "the kit did not start";
            return {};
        }
        body();
        Pull(ms);
        ezs_.Release();
        return std::move(out_);
    }
};

constexpr int kOut = 22050;  // the program's output: 22050 Hz, 8-bit, mono

TEST_F(KitOutputTest, WavesComeOutAtTheirPitchLevelAndLength) {
    struct Case {
        const char* what;
        WavLayout layout;
        double freq, amp;
        int playHz;   // 0: the wave's own rate
        int volume;
        double pitch, rms, seconds;
    } cases[] = {
        {"8-bit mono 11025", {11025, 8, 1, false}, 440, 0.5, 0, 0, 440, 0.354, 0.6},
        {"16-bit stereo 44100", {44100, 16, 2, false}, 440, 0.5, 0, 0, 440, 0.354, 0.6},
        {"16-bit mono at twice its rate", {22050, 16, 1, false}, 440, 0.5, 44100, 0, 880, 0.354,
         0.3},
        {"16-bit mono at half its rate", {16000, 16, 1, false}, 1000, 0.5, 8000, 0, 500, 0.354,
         1.2},
        {"8-bit stereo 8000 at -6 dB", {8000, 8, 2, false}, 300, 0.6, 0, -600, 300, 0.213, 0.6},
        {"24-bit six channels 48000 at -12 dB", {48000, 24, 6, false}, 500, 0.8, 0, -1200, 500,
         0.142, 0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double fileSeconds = c.playHz ? c.seconds * c.playHz / c.layout.rate : c.seconds;
        const std::string path = Wave("w.wav", c.layout, fileSeconds, c.freq, {c.amp});
        const auto out = Run(kOut, 8, 1, [&] {
            ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
            if (c.playHz) {
                ASSERT_NE(ezs_.SetFrequency(0, c.playHz), 0);
            }
            ASSERT_NE(ezs_.SetVolume(0, c.volume), 0);
            ASSERT_NE(ezs_.Play(0, 0), 0);
        }, int(c.seconds * 1000) + 300);
        ASSERT_EQ(out.size(), 1u);
        const Span on = Active(out[0], float(c.rms) * 0.1f);
        EXPECT_LT(on.begin, size_t(kOut / 200)) << "starts at the first frame, after the fade-in";
        EXPECT_NEAR(double(on.size()) / kOut, c.seconds, 0.01) << "played length";
        const Span mid = Shrink(on, kOut / 30);
        EXPECT_NEAR(Pitch(out[0], mid, kOut), c.pitch, c.pitch * 0.01);
        EXPECT_NEAR(Rms(out[0], mid), c.rms, c.rms * 0.08);
    }
}

TEST_F(KitOutputTest, PanAndStereoKeepTheirSides) {
    struct Case {
        const char* what;
        int channels;
        std::vector<double> amps;
        int pan;
        double left, right;  // expected rms
    } cases[] = {
        {"mono centred", 1, {0.5}, 0, 0.354, 0.354},
        {"mono, left 6 dB down", 1, {0.5}, 600, 0.177, 0.354},
        {"mono, right silenced", 1, {0.5}, EZS_PAN_LEFT, 0.354, 0},
        {"stereo sides", 2, {0.5, 0.2}, 0, 0.354, 0.141},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Wave("p.wav", {22050, 16, c.channels, false}, 0.5, 440, c.amps);
        const auto out = Run(kOut, 16, 2, [&] {
            ASSERT_NE(ezs_.LoadWave(4, path.c_str()), 0);
            ASSERT_NE(ezs_.SetPan(4, c.pan), 0);
            ASSERT_NE(ezs_.Play(4, 0), 0);
        }, 800);
        ASSERT_EQ(out.size(), 2u);
        // Measure both sides over the span of the louder one.
        const Span on = Shrink(Active(c.left >= c.right ? out[0] : out[1], 0.03f), kOut / 30);
        ASSERT_GT(on.size(), size_t(kOut / 3));
        EXPECT_NEAR(Rms(out[0], on), c.left, 0.01 + c.left * 0.05);
        EXPECT_NEAR(Rms(out[1], on), c.right, 0.01 + c.right * 0.05);
    }
}

TEST_F(KitOutputTest, MixingClipsInsteadOfWrapping) {
    const double freq = 430.6640625;  // ten cycles in 512 frames
    const std::string path = Wave("c.wav", {kOut, 16, 1, false}, 0.6, freq, {0.8});
    const auto out = Run(kOut, 8, 1, [&] {
        ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
        ASSERT_NE(ezs_.LoadWave(1, path.c_str()), 0);
        ASSERT_NE(ezs_.Play(0, 0), 0);
        ASSERT_NE(ezs_.Play(1, 0), 0);
    }, 900);
    ASSERT_EQ(out.size(), 1u);
    const Span mid = Shrink(Active(out[0], 0.05f), kOut / 30);
    ASSERT_GT(mid.size(), size_t(kOut / 3));
    size_t railed = 0;
    for (size_t i = mid.begin; i < mid.end; ++i) railed += std::fabs(out[0][i]) >= 0.99f;
    EXPECT_GT(double(railed) / mid.size(), 0.4) << "1.6 of full scale is held at the rails";
    EXPECT_NEAR(Pitch(out[0], mid, kOut), freq, freq * 0.01) << "a wrapped sum adds crossings";

    // The whole output's volume scales the mix before clipping.
    const auto quiet = Run(kOut, 8, 1, [&] {
        ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
        ASSERT_NE(ezs_.SetDSoundVol(-1200), 0);
        ASSERT_NE(ezs_.Play(0, 0), 0);
    }, 900);
    ASSERT_EQ(quiet.size(), 1u);
    const Span q = Shrink(Active(quiet[0], 0.02f), kOut / 30);
    EXPECT_NEAR(Rms(quiet[0], q), 0.8 / std::sqrt(2.0) * 0.251, 0.015);
}

TEST_F(KitOutputTest, ChangesWhilePlayingNeverStep) {
    const std::string path = Wave("s.wav", {kOut, 16, 1, false}, 2.0, 440, {0.5});
    const auto out = Run(kOut, 8, 1, [&] {
        ASSERT_NE(ezs_.LoadWave(0, path.c_str()), 0);
        ASSERT_NE(ezs_.Play(0, 1), 0);
        Pull(100);
        ezs_.SetFrequency(0, 33075);
        Pull(70);
        ezs_.SetVolume(0, -1500);
        Pull(70);
        ezs_.SetFrequency(0, 26000);
        ezs_.SetVolume(0, 0);
        Pull(70);
        ezs_.SetTimePos(0, 123);
        Pull(70);
        ezs_.Pause(0);
        Pull(50);
        ezs_.Play(0, 1);
        Pull(70);
        ezs_.SetVolume(0, EZS_VOLUME_MIN);
        Pull(50);
        ezs_.SetVolume(0, 0);
        Pull(70);
        ezs_.Stop(0);
    }, 100);
    ASSERT_EQ(out.size(), 1u);
    const Span on = Active(out[0]);
    EXPECT_LT(on.begin, size_t(kOut / 200));
    EXPECT_NEAR(double(on.end) / kOut, 0.62, 0.01) << "sounds until the stop";
    // A sine of 0.5 at 660 Hz moves at most 0.094 a sample; a step would be several times that.
    float step = 0;
    for (size_t i = 1; i < out[0].size(); ++i)
        step = std::fmax(step, std::fabs(out[0][i] - out[0][i - 1]));
    EXPECT_LT(step, 0.13f);
    // Paused and silenced stretches are quiet in the middle.
    EXPECT_LT(Peak(out[0], {size_t(kOut * 0.39), size_t(kOut * 0.42)}), 0.02f);
    EXPECT_LT(Peak(out[0], {size_t(kOut * 0.51), size_t(kOut * 0.54)}), 0.02f);
}

TEST_F(KitOutputTest, StreamComesOutWithoutGaps) {
    // Longer than the second the kit reads ahead and at twice its rate, so it plays whole only if
    // the reader refills its ring in order while the stream plays.
    const std::string path = Wave("m.wav", {44100, 16, 2, false}, 2.4, 660, {0.5});
    const auto out = Run(kOut, 8, 1, [&] {
        ASSERT_NE(ezs_.OpenStream(path.c_str(), 100), 0);
        ASSERT_NE(ezs_.SetFrequency(EZS_STREAM, 88200), 0);
        ASSERT_NE(ezs_.PlayStream(0), 0);
    }, 1500);
    ASSERT_EQ(out.size(), 1u);
    const Span on = Active(out[0], 0.03f);
    EXPECT_LT(on.begin, size_t(kOut / 200));
    EXPECT_NEAR(double(on.size()) / kOut, 1.2, 0.01);
    const Span mid = Shrink(on, kOut / 30);
    EXPECT_NEAR(Pitch(out[0], mid, kOut), 1320, 13.2);
    EXPECT_NEAR(Rms(out[0], mid), 0.354, 0.03);
    size_t quiet = 0, longest = 0;
    for (size_t i = mid.begin; i < mid.end; ++i) {
        quiet = std::fabs(out[0][i]) <= 0.03f ? quiet + 1 : 0;
        longest = std::max(longest, quiet);
    }
    EXPECT_LT(longest, 5u) << "a gap in the stream";
}

// The device itself: on SDL's disk driver, what the callback renders reaches the output file.
// However fast or slow the driver runs, a looped wave is heard sooner or later.
TEST(KitDeviceTest, SoundComesOutOfTheDevice) {
    // SDL picks its driver when audio starts; it must not be running already in this process.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    UseDummyAudio();
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    EZS_FunctionTable ezs{};
    void* module = plat::LoadSoundKit("EZSOUND.DLL", &ezs);
    ASSERT_NE(module, nullptr);
    const WavLayout w;
    WriteFile(dir.File("d.wav"), MakeWav(w, Sine(w, 0.2, 440, {0.5})));
    size_t loud = 0;
    {
        DiskAudio disk(dir.File("out.raw"));
        ASSERT_NE(ezs.Init(nullptr, kOut, 16, 1, 4), 0) << "the kit did not start on the disk driver";
        ASSERT_NE(ezs.LoadWave(0, dir.ProgramPath("d.wav").c_str()), 0);
        ASSERT_NE(ezs.Play(0, 1), 0);
        // Waits for the first loud frame; the bound only stops a broken device from hanging.
        testwait::WaitUntil([&] {
            for (float x : disk.Channel(16, 1, 0)) loud += std::fabs(x) > 0.1f;
            return loud > 0;
        });
        ezs.Release();
    }
    plat::FreeSoundKit(module);
    EXPECT_GT(loud, 0u) << "the device wrote only silence";
}

}  // namespace
