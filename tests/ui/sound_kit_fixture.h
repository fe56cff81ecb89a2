// The sound kit loaded as the program loads it, on the dummy driver, with its device held: the
// mix moves only when a test pulls it, so nothing depends on the pace of a device or a thread.
#pragma once
#include <string>
#include <vector>

#include "../../soundkit/ezsound_mix.h"
#include "platform/sound/sound_kit.h"
#include "ui/sound_test_support.h"

namespace soundtest {

// Holds the device of a loaded kit, so that its mix moves only by a pull, and gives its pull.
inline void HoldKitDevice(void* module, EZSMix_HoldDeviceFn* hold, EZSMix_PullFn* pull) {
    *hold = reinterpret_cast<EZSMix_HoldDeviceFn>(plat::GetModuleProc(module, "EZSMix_HoldDevice"));
    *pull = reinterpret_cast<EZSMix_PullFn>(plat::GetModuleProc(module, "EZSMix_Pull"));
    ASSERT_NE(*hold, nullptr);
    ASSERT_NE(*pull, nullptr);
    (*hold)(1);
}

class KitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UseDummyAudio();
        ASSERT_FALSE(dir_.path().empty());
        module_ = plat::LoadSoundKit("EZSOUND.DLL", &ezs_);
        ASSERT_NE(module_, nullptr) << "the kit is built as ezsound.so beside the test program";
        HoldKitDevice(module_, &hold_, &pull_);
    }
    void TearDown() override {
        if (hold_) hold_(0);
        plat::FreeSoundKit(module_);
    }

    // Starts the kit's output; pulls come in this format.
    bool Open(int rate, int bits, int channels, int slots = 16) {
        rate_ = rate;
        bits_ = bits;
        channels_ = channels;
        out_.assign(size_t(channels), {});
        return ezs_.Init(nullptr, rate, bits, channels, slots) != 0;
    }

    // Pulls frames of output and appends each channel to out_.
    void PullFrames(int frames) {
        std::string raw(size_t(frames) * size_t(bits_ / 8 * channels_), '\0');
        ASSERT_EQ(pull_(raw.data(), frames), frames);
        for (int c = 0; c < channels_; ++c) {
            const std::vector<float> x = ChannelOf(raw, bits_, channels_, c);
            out_[size_t(c)].insert(out_[size_t(c)].end(), x.begin(), x.end());
        }
    }
    void Pull(int ms) { PullFrames(int(int64_t(rate_) * ms / 1000)); }

    // Writes a sine wave file; returns its program path.
    std::string Wave(const std::string& name, WavLayout w, double seconds, double freq = 440,
                     std::vector<double> amps = {0.5}) {
        WriteFile(dir_.File(name), MakeWav(w, Sine(w, seconds, freq, amps)));
        return dir_.ProgramPath(name);
    }

    EZS_FunctionTable ezs_{};
    void* module_ = nullptr;
    EZSMix_HoldDeviceFn hold_ = nullptr;
    EZSMix_PullFn pull_ = nullptr;
    TempDir dir_;
    int rate_ = 0, bits_ = 0, channels_ = 0;
    std::vector<std::vector<float>> out_;  // every channel of what was pulled since Open
};

}  // namespace soundtest
