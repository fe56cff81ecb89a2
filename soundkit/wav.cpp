/*
 * Turns RIFF/WAVE files into interleaved float samples for the mixer. A file is opened first, then
 * its header is walked and checked into a WavFormat, and that format steers how raw bytes become
 * frames. LoadWaveFile runs the whole path for a wave kept in memory, while the stream in kit.cpp
 * calls the same steps itself and reads piece by piece. Decoding does no checks of its own, so it
 * must only be given a format that ReadWavHeader accepted.
 */
#include "wav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace ezs {
namespace {

// Built from single bytes, so neither the host's byte order nor the alignment of p matters. The
// casts come before the shifts to keep the top byte out of a signed int's sign bit.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

bool Seek(std::FILE* f, uint64_t pos) {
    return pos <= uint64_t(INT64_MAX) && fseeko(f, off_t(pos), SEEK_SET) == 0;
}

// Integer formats scale to -1 up to just below 1. Float samples keep their size, even beyond 1,
// and Render clamps after mixing.
float Sample(const WavFormat& fmt, const uint8_t* p) {
    if (fmt.isFloat) {
        double v;
        if (fmt.bytesPerSample == 4) {
            float x;
            std::memcpy(&x, p, 4);
            v = x;
        } else {
            std::memcpy(&v, p, 8);
        }
        // A 64-bit value beyond the float range would turn into an infinity; it counts as not finite.
        return std::isfinite(v) && std::fabs(v) <= FLT_MAX ? float(v) : 0.0f;
    }
    switch (fmt.bytesPerSample) {
    // 8-bit samples are unsigned around 128: 0 gives -1.0, 128 gives 0 and 255 gives about 0.992.
    case 1: return (int(p[0]) - 128) / 128.0f;
    case 2: return int16_t(Le16(p)) / 32768.0f;
    // The three bytes fill the top of the word, so the sign lands in bit 31: 00 00 80 becomes
    // 0x80000000, which is -1.0.
    case 3: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) /
                   2147483648.0f;
    default: return int32_t(Le32(p)) / 2147483648.0f;
    }
}

}  // namespace

// Returns null unless path is a regular file; the caller must fclose the result.
std::FILE* OpenPlainFile(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return nullptr;
    }
    // Without waiting all the same: the name may have become a pipe since.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const int fl = fcntl(fd, F_GETFL);
    std::FILE* f = nullptr;
    // Checks the opened descriptor itself, as the earlier stat only looked at the name.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fl >= 0 && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0)
        f = fdopen(fd, "rb");
    if (!f) {
        // Without a FILE the descriptor is still ours to close; errno is set afterwards because
        // close may change it.
        close(fd);
        errno = EINVAL;
    }
    return f;
}

// Writes *fmt only on success and leaves the file position anywhere, so callers seek to dataOffset
// before reading.
bool ReadWavHeader(std::FILE* f, WavFormat* fmt) {
    if (!f || fseeko(f, 0, SEEK_END) != 0) return false;
    const off_t endPos = ftello(f);
    if (endPos < 12 || !Seek(f, 0)) return false;
    const uint64_t fileSize = uint64_t(endPos);
    uint8_t riff[12];
    if (std::fread(riff, 1, 12, f) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;

    bool haveFmt = false, haveData = false;
    uint64_t dataOffset = 0, dataSize = 0;
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    uint64_t pos = 12;
    // The RIFF size is often wrong in files written by streaming tools, so walk to the file end.
    while (pos + 8 <= fileSize && !(haveFmt && haveData)) {
        uint8_t head[8];
        if (!Seek(f, pos) || std::fread(head, 1, 8, f) != 8) return false;
        const uint64_t size = Le32(head + 4);
        const uint64_t body = pos + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t b[40] = {};
            if (size < 16) return false;
            const size_t want = size < sizeof b ? size_t(size) : sizeof b;
            if (std::fread(b, 1, want, f) != want) return false;
            tag = Le16(b);
            channels = Le16(b + 2);
            rate = Le32(b + 4);
            blockAlign = Le16(b + 12);
            bits = Le16(b + 14);
            if (tag == kTagExtensible) {
                if (want < 40) return false;
                tag = Le16(b + 24);  // first bytes of the sub-format GUID
            }
            haveFmt = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            dataOffset = body;
            // A size beyond the file end is cut to what is there: 0xFFFFFFFF with the body at 44
            // of 1044 bytes gives 1000. The loop condition keeps body within fileSize, so the
            // subtraction can't wrap.
            dataSize = size <= fileSize - body ? size : fileSize - body;
            haveData = true;
        }
        // Chunks are padded to even length: a body at 44 with size 5 puts the next chunk at 50.
        pos = body + size + (size & 1);
    }
    if (!haveFmt || !haveData) return false;

    WavFormat out;
    if (tag == kTagPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        out.isFloat = false;
    } else if (tag == kTagFloat && (bits == 32 || bits == 64)) {
        out.isFloat = true;
    } else {
        return false;
    }
    out.bytesPerSample = bits / 8;
    if (channels < 1 || channels > 64 || rate < 1 || rate > 1000000) return false;
    // Wider frames are fine, but narrower ones would make DecodeFrames read past a frame. This
    // also rules out a zero divisor below.
    if (blockAlign < channels * out.bytesPerSample) return false;
    out.channels = channels;
    out.rate = int(rate);
    out.blockAlign = blockAlign;
    out.dataOffset = dataOffset;
    out.frames = dataSize / blockAlign;
    // Looping and stream positions are taken modulo the frame count, so it must not be zero.
    if (out.frames == 0) return false;
    *fmt = out;
    return true;
}

// Mono and stereo keep their channels; more are averaged into one, so out needs frames times
// OutChannels() floats.
void DecodeFrames(const WavFormat& fmt, const uint8_t* bytes, uint64_t frames, float* out) {
    const int step = fmt.bytesPerSample;
    for (uint64_t i = 0; i < frames; ++i) {
        const uint8_t* frame = bytes + i * fmt.blockAlign;
        if (fmt.channels == 1) {
            *out++ = Sample(fmt, frame);
        } else if (fmt.channels == 2) {
            *out++ = Sample(fmt, frame);
            *out++ = Sample(fmt, frame + step);
        } else {
            // Summed in double: loud float channels could add up beyond the float range.
            double sum = 0;
            for (int c = 0; c < fmt.channels; ++c) sum += Sample(fmt, frame + c * step);
            *out++ = float(sum / fmt.channels);
        }
    }
}

bool LoadWaveFile(const char* path, Wave* wave) {
    if (!path) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenPlainFile(path), &std::fclose);
    WavFormat fmt;
    if (!f || !ReadWavHeader(f.get(), &fmt) || fmt.frames > kMaxWaveFrames) return false;
    if (!Seek(f.get(), fmt.dataOffset)) return false;
    Wave w;
    w.rate = fmt.rate;
    w.channels = fmt.OutChannels();
    w.frames = fmt.frames;
    w.samples.resize(size_t(fmt.frames) * w.channels);
    // Decode in chunks so a long file never needs its raw bytes in memory at once.
    std::vector<uint8_t> raw;
    const uint64_t chunk = 16384;
    for (uint64_t done = 0; done < fmt.frames;) {
        const uint64_t n = fmt.frames - done < chunk ? fmt.frames - done : chunk;
        raw.resize(size_t(n * fmt.blockAlign));
        // Chunks follow on from the single seek above. A short read fails the whole load and
        // leaves *wave untouched.
        if (std::fread(raw.data(), 1, raw.size(), f.get()) != raw.size()) return false;
        DecodeFrames(fmt, raw.data(), n, w.samples.data() + done * w.channels);
        done += n;
    }
    *wave = std::move(w);
    return true;
}

}  // namespace ezs
