// Fuzz target: the sound kit's wave reader. A file is read as a slot wave (decoded whole) and as a
// stream (its header, then its frames from the data offset), the two ways the kit reads one.
// Every frame the header counts must be in the file, and a wave holds the frames it names, with
// finite samples only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "wav.h"

namespace {

// The frames of a stream, read as the kit's stream reader does: in chunks from the data offset.
bool ReadAsStream(const std::string& os, ezs::WavFormat* fmt) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(os.c_str(), "rb"), &std::fclose);
    if (!f) std::abort();
    if (!ezs::ReadWavHeader(f.get(), fmt)) return false;
    const uint64_t chunk = 4096;
    std::vector<uint8_t> raw;
    std::vector<float> out(size_t(chunk) * fmt->OutChannels());
    for (uint64_t done = 0; done < fmt->frames;) {
        const uint64_t n = fmt->frames - done < chunk ? fmt->frames - done : chunk;
        raw.resize(size_t(n * fmt->blockAlign));
        const uint64_t pos = fmt->dataOffset + done * fmt->blockAlign;
        if (fseeko(f.get(), off_t(pos), SEEK_SET) != 0 || std::fread(raw.data(), 1, raw.size(), f.get()) != raw.size())
            std::abort();  // a frame the header counted is not in the file
        ezs::DecodeFrames(*fmt, raw.data(), n, out.data());
        for (size_t i = 0; i < size_t(n) * fmt->OutChannels(); ++i)
            if (!std::isfinite(out[i])) std::abort();
        done += n;
    }
    return true;
}

// Whether the last input was loaded as a wave (see the replay's "whole-" inputs).
int g_lastLoaded = 0;

}  // namespace

extern "C" int VelmoraFuzzTakenWhole() { return g_lastLoaded; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string os = fuzz::ScratchOs() + "/in.wav";
    fuzz::WriteOsFile(os, data, size);

    ezs::WavFormat fmt;
    const bool stream = ReadAsStream(os, &fmt);

    ezs::Wave wave;
    const bool loaded = ezs::LoadWaveFile(os.c_str(), &wave);
    g_lastLoaded = loaded;
    // A slot takes every file a stream takes, up to its frame limit.
    if (loaded != (stream && fmt.frames <= ezs::kMaxWaveFrames)) std::abort();
    if (!loaded) return 0;
    if (wave.rate != fmt.rate || wave.frames != fmt.frames || wave.channels != fmt.OutChannels() ||
        wave.samples.size() != size_t(wave.frames) * size_t(wave.channels))
        std::abort();
    for (float s : wave.samples)
        if (!std::isfinite(s)) std::abort();
    return 0;
}
