// Helpers of the sound tests: WAVE files made here, a temp folder, output analysis.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace soundtest {

constexpr double kPi = 3.14159265358979323846;

struct WavLayout {
    int rate = 22050;
    int bits = 16;      // 8, 16, 24, 32 PCM, or 32/64 with isFloat
    int channels = 1;
    bool isFloat = false;
};

inline void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// Encodes samples (-1..1, interleaved) in the layout of w.
inline std::string EncodeSamples(const WavLayout& w, const std::vector<double>& x) {
    std::string data;
    for (double v : x) {
        v = std::fmax(-1.0, std::fmin(1.0, v));
        if (w.isFloat && w.bits == 32) {
            float f = float(v);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Put(data, u, 4);
        } else if (w.isFloat) {
            uint64_t u;
            std::memcpy(&u, &v, 8);
            Put(data, uint32_t(u), 4);
            Put(data, uint32_t(u >> 32), 4);
        } else if (w.bits == 8) {
            Put(data, uint32_t(std::lrint(v * 127) + 128), 1);
        } else {
            const double scale = std::ldexp(1.0, w.bits - 1) - 1;
            Put(data, uint32_t(int64_t(std::llrint(v * scale))), w.bits / 8);
        }
    }
    return data;
}

inline std::string FmtChunk(const WavLayout& w) {
    std::string c = "fmt ";
    Put(c, 16, 4);
    Put(c, w.isFloat ? 3 : 1, 2);
    Put(c, uint32_t(w.channels), 2);
    Put(c, uint32_t(w.rate), 4);
    Put(c, uint32_t(w.rate * w.channels * w.bits / 8), 4);
    Put(c, uint32_t(w.channels * w.bits / 8), 2);
    Put(c, uint32_t(w.bits), 2);
    return c;
}

inline std::string DataChunk(const std::string& data) {
    std::string c = "data";
    Put(c, uint32_t(data.size()), 4);
    return c + data;
}

inline std::string Riff(const std::string& chunks) {
    std::string f = "RIFF";
    Put(f, uint32_t(4 + chunks.size()), 4);
    return f + "WAVE" + chunks;
}

inline std::string MakeWav(const WavLayout& w, const std::vector<double>& x) {
    return Riff(FmtChunk(w) + DataChunk(EncodeSamples(w, x)));
}

// A sine of the frequency in every channel (channel c gets amplitude amps[c], or amps[0]).
inline std::vector<double> Sine(const WavLayout& w, double seconds, double freq,
                                std::vector<double> amps) {
    const size_t frames = size_t(seconds * w.rate);
    std::vector<double> x;
    x.reserve(frames * w.channels);
    for (size_t i = 0; i < frames; ++i) {
        const double s = std::sin(2 * kPi * freq * double(i) / w.rate);
        for (int c = 0; c < w.channels; ++c)
            x.push_back(s * (size_t(c) < amps.size() ? amps[size_t(c)] : amps[0]));
    }
    return x;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Channel c of raw output frames (unsigned 8-bit or native 16-bit), as floats in -1..1.
inline std::vector<float> ChannelOf(const std::string& raw, int bits, int channels, int c) {
    std::vector<float> out;
    const size_t frame = size_t(bits / 8 * channels);
    for (size_t at = 0; at + frame <= raw.size(); at += frame) {
        const unsigned char* p =
            reinterpret_cast<const unsigned char*>(raw.data()) + at + size_t(c * bits / 8);
        if (bits == 8) out.push_back((int(p[0]) - 128) / 127.0f);
        else out.push_back(int16_t(uint16_t(p[0] | p[1] << 8)) / 32767.0f);
    }
    return out;
}

// A fresh folder under the system's temp folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/velmora_sound_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // The folder as the program writes paths: '\' separators (ASCII, so no conversion needed).
    std::string ProgramPath(const std::string& name) const {
        std::string p = File(name);
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }

private:
    std::string path_;
};

// Tests never play on a real device, whatever the environment says.
inline void UseDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

// SIGINT and SIGTERM as the process gets them with nobody handling them: it ends.
inline void DefaultEndSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}
// Whether both still end the process (no handler took them).
inline bool EndSignalsAreDefault() {
    struct sigaction in {}, term {};
    sigaction(SIGINT, nullptr, &in);
    sigaction(SIGTERM, nullptr, &term);
    return in.sa_handler == SIG_DFL && term.sa_handler == SIG_DFL;
}

// Points SDL at the disk driver for the next audio start in this process, and back to dummy.
class DiskAudio {
public:
    explicit DiskAudio(const std::string& file) : file_(file) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~DiskAudio() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
    // Channel c of what the device has written so far.
    std::vector<float> Channel(int bits, int channels, int c) const {
        return ChannelOf(ReadFile(file_), bits, channels, c);
    }

private:
    std::string file_;
};

struct Span {
    size_t begin = 0, end = 0;
    size_t size() const { return end - begin; }
};

// From the first to the last sample louder than the threshold.
inline Span Active(const std::vector<float>& x, float threshold = 0.02f) {
    Span s;
    size_t i = 0;
    while (i < x.size() && std::fabs(x[i]) <= threshold) ++i;
    size_t j = x.size();
    while (j > i && std::fabs(x[j - 1]) <= threshold) --j;
    s.begin = i;
    s.end = j;
    return s;
}

inline Span Shrink(Span s, size_t by) {
    if (s.size() <= 2 * by) return Span{s.begin, s.begin};
    return Span{s.begin + by, s.end - by};
}

// Frequency from rising zero crossings (with a little hysteresis against quantisation noise).
inline double Pitch(const std::vector<float>& x, Span s, int rate) {
    const float h = 0.01f;
    bool low = false;
    long first = -1, last = -1, count = 0;
    for (size_t i = s.begin; i < s.end; ++i) {
        if (x[i] < -h) low = true;
        else if (low && x[i] > h) {
            low = false;
            if (first < 0) first = long(i);
            last = long(i);
            ++count;
        }
    }
    if (count < 2) return 0;
    return double(count - 1) * rate / double(last - first);
}

inline double Rms(const std::vector<float>& x, Span s) {
    if (s.size() == 0) return 0;
    double sum = 0;
    for (size_t i = s.begin; i < s.end; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(s.size()));
}

inline float Peak(const std::vector<float>& x, Span s) {
    float p = 0;
    for (size_t i = s.begin; i < s.end; ++i) p = std::fmax(p, std::fabs(x[i]));
    return p;
}

}  // namespace soundtest
