// RIFF WAVE reading for the kit: header parsing and decoding to float frames.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace ezs {

struct WavFormat {
    int channels = 0;       // channels in the file
    int rate = 0;           // frames per second
    int bytesPerSample = 0; // container size of one sample
    bool isFloat = false;
    int blockAlign = 0;     // bytes per frame in the file
    uint64_t dataOffset = 0;
    uint64_t frames = 0;    // whole frames present in the file
    // Channels kept after decoding: 1 or 2 (more than two are mixed to mono).
    int OutChannels() const { return channels == 2 ? 2 : 1; }
};

// Opens a file to read that is a plain file ("rb"); null for a missing one and at once for a pipe,
// device, socket or folder, which are never opened (a pipe would keep the open, or the reads,
// waiting for a writer for ever).
std::FILE* OpenPlainFile(const char* path);

// Reads the header from the start of the file; leaves the file position undefined.
bool ReadWavHeader(std::FILE* f, WavFormat* fmt);

// Decodes whole frames of the file's layout into interleaved floats of OutChannels() channels.
void DecodeFrames(const WavFormat& fmt, const uint8_t* bytes, uint64_t frames, float* out);

// A wave decoded into memory.
struct Wave {
    int rate = 0;
    int channels = 1;
    uint64_t frames = 0;
    std::vector<float> samples;  // interleaved
};

// Frames above this are refused for slots; streams have no such limit.
constexpr uint64_t kMaxWaveFrames = uint64_t(1) << 25;

bool LoadWaveFile(const char* path, Wave* wave);

}  // namespace ezs
