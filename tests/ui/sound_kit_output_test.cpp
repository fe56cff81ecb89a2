// What the kit plays comes out: the disk driver writes the mixed output, and the tests measure
// its pitch, level and smoothness.
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/sound_kit.h"
#include "ui/sound_test_support.h"

using namespace soundtest;

namespace {

class KitOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its driver when audio starts; it must not be running already in this process.
        ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        UseDummyAudio();
        ASSERT_FALSE(dir_.path().empty());
        module_ = plat::LoadSoundKit("EZSOUND.DLL", &ezs_);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { plat::FreeSoundKit(module_); }

    std::string Wave(const std::string& name, WavLayout w, double seconds, double freq,
                     std::vector<double> amps) {
        WriteFile(dir_.File(name), MakeWav(w, Sine(w, seconds, freq, amps)));
        return dir_.ProgramPath(name);
    }

    // Runs the kit on the disk driver for ms after body and returns each output channel.
    std::vector<std::vector<float>> Run(int rate, int bits, int channels,
                                        const std::function<void()>& body, int ms) {
        const std::string file = dir_.File("out" + std::to_string(runs_++) + ".raw");
        std::vector<std::vector<float>> out;
        {
            DiskAudio disk(file);
            if (!ezs_.Init(nullptr, rate, bits, channels, 16)) {
                ADD_FAILURE() << "the kit did not start on the disk driver";
                return out;
            }
            body();
            SleepMs(ms);
            ezs_.Release();
            for (int c = 0; c < channels; ++c) out.push_back(disk.Channel(bits, channels, c));
        }
        return out;
    }

    EZS_FunctionTable ezs_{};
    void* module_ = nullptr;
    TempDir dir_;
    int runs_ = 0;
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
        EXPECT_NEAR(double(on.size()) / kOut, c.seconds, 0.03) << "played length";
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
    // Ten whole cycles per SDL buffer, so two slots started in different buffers stay in phase.
    const double freq = kOut * 10 / 512.0;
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
        SleepMs(100);
        ezs_.SetFrequency(0, 33075);
        SleepMs(70);
        ezs_.SetVolume(0, -1500);
        SleepMs(70);
        ezs_.SetFrequency(0, 26000);
        ezs_.SetVolume(0, 0);
        SleepMs(70);
        ezs_.SetTimePos(0, 123);
        SleepMs(70);
        ezs_.Pause(0);
        SleepMs(50);
        ezs_.Play(0, 1);
        SleepMs(70);
        ezs_.SetVolume(0, EZS_VOLUME_MIN);
        SleepMs(50);
        ezs_.SetVolume(0, 0);
        SleepMs(70);
        ezs_.Stop(0);
    }, 100);
    ASSERT_EQ(out.size(), 1u);
    const Span on = Active(out[0]);
    ASSERT_GT(on.size(), size_t(kOut / 2));
    // A sine of 0.5 at 660 Hz moves at most 0.094 a sample; a step would be several times that.
    float step = 0;
    for (size_t i = 1; i < out[0].size(); ++i)
        step = std::fmax(step, std::fabs(out[0][i] - out[0][i - 1]));
    EXPECT_LT(step, 0.13f);
}

TEST_F(KitOutputTest, StreamComesOutWithoutGaps) {
    // Longer than the second the kit reads ahead, so it plays only if the reader keeps up; at
    // twice its rate, so that it also has to read faster than the output runs.
    const std::string path = Wave("m.wav", {44100, 16, 2, false}, 2.4, 660, {0.5});
    const auto out = Run(kOut, 8, 1, [&] {
        ASSERT_NE(ezs_.OpenStream(path.c_str(), 100), 0);
        ASSERT_NE(ezs_.SetFrequency(EZS_STREAM, 88200), 0);
        ASSERT_NE(ezs_.PlayStream(0), 0);
    }, 1500);
    ASSERT_EQ(out.size(), 1u);
    const Span on = Active(out[0], 0.03f);
    EXPECT_NEAR(double(on.size()) / kOut, 1.2, 0.03);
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

}  // namespace
