// The kit's state, its SDL output, the stream reader and the C entry points.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "ezsound.h"
#include "ezsound_mix.h"
#include "mixer.h"
#include "wav.h"

namespace ezs {
namespace {

constexpr int kRampMs = 5;

// The one stream: a ring of decoded frames filled ahead of the voice by a reader thread.
struct Stream {
    WavFormat fmt;
    std::FILE* file = nullptr;
    int bufferMs = 200;
    int channels = 1;
    uint64_t capacity = 0;  // frames the ring holds
    std::vector<float> ring;
    // Absolute frame numbers since the last seek: the ring holds [ringStart, ringEnd).
    uint64_t ringStart = 0, ringEnd = 0;
    uint64_t base = 0;      // file frame of absolute frame 0
    uint64_t seekGen = 0;   // changes on every seek, so the reader drops what it was reading
    bool eof = false;       // the reader reached the file end of a single pass
    bool quit = false;
    std::condition_variable wake;
    std::thread reader;
    Voice voice;

    ~Stream() {
        if (file) std::fclose(file);
    }
};

// Source view of the stream's ring.
struct StreamSource {
    const Stream& s;
    int Channels() const { return s.channels; }
    bool Get(uint64_t i, float& l, float& r) const {
        if (i < s.ringStart || i >= s.ringEnd) {
            if (!s.eof || i < s.ringEnd) return false;
            l = r = 0;
            return true;
        }
        const float* p = &s.ring[size_t(i % s.capacity) * s.channels];
        l = p[0];
        r = s.channels == 2 ? p[1] : p[0];
        return true;
    }
    bool Finished(double& pos) const { return s.eof && uint64_t(pos) >= s.ringEnd; }
};

struct Kit {
    std::mutex api;  // serialises the entry points; taken before state
    std::mutex state;  // shared with the audio callback and the stream reader
    std::condition_variable streamFilled;  // the reader appended, ended or quit
    bool ready = false;
    bool held = false;  // the device plays silence; only EZSMix_Pull moves the mix
    SDL_AudioDeviceID device = 0;
    int rate = 0, bits = 0, channels = 0;
    int rampFrames = 0;
    void* window = nullptr;
    bool globalFocus = false;
    int masterVolume = 0;
    Ramp master;
    std::vector<Voice> slots;
    std::unique_ptr<Stream> stream;
    std::vector<float> mix;
    std::vector<float> tail;  // fade-outs of stopped voices still to be output

    ~Kit();
};

Kit g;

// --- mixing (under g.state) ---

template <class Source>
void AddTail(const Voice& v, const Source& src) {
    if (!v.playing) return;
    Voice fade = v;
    fade.gainL.Set(0, g.rampFrames);
    fade.gainR.Set(0, g.rampFrames);
    std::vector<float> buf(size_t(g.rampFrames) * g.channels, 0.0f);
    RenderVoice(fade, src, buf.data(), g.rampFrames, g.channels, g.rate);
    if (g.tail.size() < buf.size()) g.tail.resize(buf.size(), 0.0f);
    for (size_t i = 0; i < buf.size(); ++i) g.tail[i] += buf[i];
}

void AddTail(const Voice& v) {
    if (v.wave) AddTail(v, WaveSource{*v.wave, v.loop});
    else if (g.stream && &v == &g.stream->voice) AddTail(v, StreamSource{*g.stream});
}

// Starts the gains from silence so a start or a jump never clicks.
void FadeIn(Voice& v) {
    float l, r;
    TargetGains(v, g.channels, &l, &r);
    v.gainL.Jump(0);
    v.gainR.Jump(0);
    v.gainL.Set(l, g.rampFrames);
    v.gainR.Set(r, g.rampFrames);
}

void RetargetGains(Voice& v) {
    float l, r;
    TargetGains(v, g.channels, &l, &r);
    v.gainL.Set(l, g.rampFrames);
    v.gainR.Set(r, g.rampFrames);
}

void SeekStream(Stream& s, uint64_t fileFrame) {
    s.base = fileFrame;
    s.ringStart = s.ringEnd = 0;
    s.voice.pos = 0;
    s.eof = false;
    ++s.seekGen;
    s.wake.notify_one();
}

// While the device is held, a pull waits until the reader holds what the stream voice will
// render next (or cannot add more), so pulled output is as if the reader always kept up.
void AwaitStream(std::unique_lock<std::mutex>& lock, int frames) {
    Stream* s = g.stream.get();
    if (!s || !s->voice.playing) return;
    const uint64_t need = uint64_t(s->voice.pos + double(frames) * s->voice.freq / g.rate) + 2;
    s->wake.notify_one();
    g.streamFilled.wait(lock, [&] {
        return g.stream.get() != s || !s->voice.playing || s->quit || s->eof ||
               s->ringEnd >= need || s->ringEnd - s->ringStart >= s->capacity;
    });
}

// Mixes the next frames into out (the output's format) and moves every voice on. Both the
// device's callback and EZSMix_Pull come here; under g.state.
void Render(Uint8* out, int frames) {
    const int bytes = g.bits / 8;
    const size_t count = size_t(frames) * g.channels;
    if (g.mix.size() < count) g.mix.resize(count);
    float* mix = g.mix.data();
    std::fill(mix, mix + count, 0.0f);

    const size_t t = std::min(count, g.tail.size());
    std::copy(g.tail.begin(), g.tail.begin() + t, mix);
    g.tail.erase(g.tail.begin(), g.tail.begin() + t);

    for (Voice& v : g.slots)
        if (v.playing && v.wave)
            RenderVoice(v, WaveSource{*v.wave, v.loop}, mix, frames, g.channels, g.rate);
    if (g.stream && g.stream->voice.playing) {
        Stream& s = *g.stream;
        if (RenderVoice(s.voice, StreamSource{s}, mix, frames, g.channels, g.rate)) {
            SeekStream(s, 0);
        } else {
            s.ringStart = std::max(s.ringStart, std::min(uint64_t(s.voice.pos), s.ringEnd));
            if ((s.ringEnd - s.ringStart) * 4 < s.capacity * 3) s.wake.notify_one();
        }
    }

    for (int n = 0; n < frames; ++n) {
        const float m = g.master.Next();
        for (int c = 0; c < g.channels; ++c) {
            const float x = std::clamp(mix[size_t(n) * g.channels + c] * m, -1.0f, 1.0f);
            const size_t k = size_t(n) * g.channels + c;
            if (bytes == 1) {
                out[k] = Uint8(int(std::lrint(x * 127.0f)) + 128);
            } else {
                const Sint16 v = Sint16(std::lrint(x * 32767.0f));
                std::memcpy(out + 2 * k, &v, 2);
            }
        }
    }
}

void Callback(void*, Uint8* out, int len) {
    std::lock_guard<std::mutex> lock(g.state);
    if (g.held) {
        std::memset(out, g.bits == 8 ? 0x80 : 0, size_t(len));
        return;
    }
    Render(out, len / (g.bits / 8 * g.channels));
}

// --- the stream reader ---

bool ReadFrames(Stream& s, uint64_t at, uint64_t n, std::vector<uint8_t>& raw, float* out) {
    raw.resize(size_t(n * s.fmt.blockAlign));
    const uint64_t pos = s.fmt.dataOffset + at * s.fmt.blockAlign;
    if (fseeko(s.file, off_t(pos), SEEK_SET) != 0 ||
        std::fread(raw.data(), 1, raw.size(), s.file) != raw.size())
        return false;
    DecodeFrames(s.fmt, raw.data(), n, out);
    return true;
}

void Append(Stream& s, const float* frames, uint64_t n) {
    for (uint64_t k = 0; k < n; ++k) {
        float* dst = &s.ring[size_t((s.ringEnd + k) % s.capacity) * s.channels];
        std::copy(frames + k * s.channels, frames + (k + 1) * s.channels, dst);
    }
    s.ringEnd += n;
}

void ReaderLoop(Stream* s) {
    constexpr uint64_t kChunk = 4096;
    std::vector<uint8_t> raw;
    std::vector<float> decoded(size_t(kChunk) * s->channels);
    const auto nap = std::chrono::milliseconds(std::max(5, s->bufferMs / 4));
    std::unique_lock<std::mutex> lock(g.state);
    uint64_t gen = s->seekGen;
    uint64_t cursor = s->base + s->ringEnd;  // the opener filled the ring's start
    while (!s->quit) {
        if (gen != s->seekGen) {
            gen = s->seekGen;
            cursor = s->base;
        }
        const uint64_t room = s->capacity - (s->ringEnd - s->ringStart);
        if (room == 0 || s->eof) {
            s->wake.wait_for(lock, nap);
            continue;
        }
        if (cursor >= s->fmt.frames) {
            if (s->voice.loop) {
                cursor = 0;
            } else {
                s->eof = true;
                g.streamFilled.notify_all();
            }
            continue;
        }
        const uint64_t n = std::min({room, s->fmt.frames - cursor, kChunk});
        lock.unlock();
        const bool ok = ReadFrames(*s, cursor, n, raw, decoded.data());
        lock.lock();
        if (s->quit) break;
        if (gen != s->seekGen) continue;
        if (!ok) {
            s->eof = true;  // a file that shrank or fails to read ends the stream there
            g.streamFilled.notify_all();
            continue;
        }
        Append(*s, decoded.data(), n);
        cursor += n;
        g.streamFilled.notify_all();
    }
}

// Takes the stream out of the kit, stops its reader and frees it. Caller holds g.api only.
void CloseStreamNow() {
    std::unique_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> lock(g.state);
        if (!g.stream) return;
        AddTail(g.stream->voice);
        s = std::move(g.stream);
        s->quit = true;
        s->wake.notify_one();
        g.streamFilled.notify_all();
    }
    if (s->reader.joinable()) s->reader.join();
}

void ReleaseNow() {
    SDL_AudioDeviceID device;
    {
        std::lock_guard<std::mutex> lock(g.state);
        if (!g.ready) return;
        g.ready = false;
        device = g.device;
        g.device = 0;
    }
    CloseStreamNow();
    SDL_CloseAudioDevice(device);
    std::vector<Voice> slots;
    {
        std::lock_guard<std::mutex> lock(g.state);
        slots.swap(g.slots);
        g.tail.clear();
        g.mix.clear();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Kit::~Kit() {
    // Unloading or exiting while initialised must stop the audio thread before the state goes.
    ReleaseNow();
}

// Voice of a slot holding a wave, or of the open stream; null otherwise. Under g.state.
Voice* VoiceOf(int slot) {
    if (!g.ready) return nullptr;
    if (slot == EZS_STREAM) return g.stream ? &g.stream->voice : nullptr;
    if (slot < 0 || size_t(slot) >= g.slots.size() || !g.slots[size_t(slot)].wave) return nullptr;
    return &g.slots[size_t(slot)];
}

int RateOf(const Voice& v) { return v.wave ? v.wave->rate : g.stream->fmt.rate; }
uint64_t FramesOf(const Voice& v) { return v.wave ? v.wave->frames : g.stream->fmt.frames; }

// Every entry point: serialised, and never lets an exception out into C.
template <class F>
int Call(int failed, F&& body) {
    try {
        std::lock_guard<std::mutex> api(g.api);
        return body();
    } catch (...) {
        return failed;
    }
}

template <class F>
int WithVoice(int slot, int failed, F&& body) {
    return Call(failed, [&] {
        std::lock_guard<std::mutex> lock(g.state);
        Voice* v = VoiceOf(slot);
        return v ? body(*v) : failed;
    });
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace
}  // namespace ezs

using namespace ezs;

extern "C" {

EZS_API int EZS_GetVersion(void) { return EZS_VERSION; }

EZS_API int EZS_Init(void* window, int rate, int bits, int channels, int slots) {
    if (rate < 8000 || rate > 192000 || (bits != 8 && bits != 16) ||
        (channels != 1 && channels != 2) || slots < 1 || slots > EZS_MAX_SLOTS)
        return 0;
    return Call(0, [&] {
        if (g.ready) return 0;
        // SDL's events come with audio; their SIGINT and SIGTERM handlers would swallow both
        // signals, as the program reads no SDL events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = rate;
        want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
        want.channels = Uint8(channels);
        int samples = 256;
        while (samples < rate / 50) samples *= 2;  // about 20 ms per callback
        want.samples = Uint16(samples);
        want.callback = &Callback;
        {
            std::lock_guard<std::mutex> lock(g.state);
            g.rate = rate;
            g.bits = bits;
            g.channels = channels;
            g.rampFrames = std::max(1, rate * kRampMs / 1000);
            g.window = window;
            g.globalFocus = false;
            g.masterVolume = 0;
            g.master.Jump(1.0f);
            g.slots.assign(size_t(slots), Voice{});
            g.tail.clear();
            g.mix.assign(size_t(samples) * channels, 0.0f);
        }
        // No changes allowed: SDL converts to the device, so the callback sees exactly this.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            std::lock_guard<std::mutex> lock(g.state);
            g.slots.clear();
            return 0;
        }
        {
            std::lock_guard<std::mutex> lock(g.state);
            g.device = device;
            g.ready = true;
        }
        SDL_PauseAudioDevice(device, 0);
        return 1;
    });
}

EZS_API int EZS_Release(void) {
    return Call(0, [] {
        if (!g.ready) return 0;
        ReleaseNow();
        return 1;
    });
}

EZS_API int EZS_LoadWave(int slot, const char* path) {
    return Call(0, [&] {
        if (!g.ready || slot < 0 || size_t(slot) >= g.slots.size()) return 0;
        auto wave = std::make_shared<Wave>();
        const bool ok = LoadWaveFile(path, wave.get());
        Voice old;
        {
            std::lock_guard<std::mutex> lock(g.state);
            Voice& v = g.slots[size_t(slot)];
            AddTail(v);
            old = std::move(v);
            v = Voice{};
            if (ok) {
                v.freq = wave->rate;
                v.wave = std::move(wave);
            }
        }
        return ok ? 1 : 0;
    });
}

EZS_API int EZS_DeleteWave(int slot) {
    return Call(0, [&] {
        Voice old;
        std::lock_guard<std::mutex> lock(g.state);
        Voice* v = VoiceOf(slot);
        if (!v || slot == EZS_STREAM) return 0;
        AddTail(*v);
        old = std::move(*v);
        *v = Voice{};
        return 1;
    });
}

EZS_API int EZS_DeleteWaveAll(void) {
    return Call(0, [] {
        std::vector<Voice> old;
        std::lock_guard<std::mutex> lock(g.state);
        if (!g.ready) return 0;
        for (const Voice& v : g.slots) AddTail(v);
        old.swap(g.slots);
        g.slots.assign(old.size(), Voice{});
        return 1;
    });
}

EZS_API int EZS_OpenStream(const char* path, int bufferMs) {
    return Call(0, [&] {
        if (!g.ready || !path) return 0;
        CloseStreamNow();
        auto s = std::make_unique<Stream>();
        s->file = OpenPlainFile(path);
        if (!s->file || !ReadWavHeader(s->file, &s->fmt)) return 0;
        s->bufferMs = Clamp(bufferMs, 20, 5000);
        s->channels = s->fmt.OutChannels();
        // Four buffers and at least a second ahead, so a reader held up by the system for a
        // moment does not leave a gap.
        const uint64_t aheadMs = std::max(1000, 4 * s->bufferMs);
        s->capacity = std::max<uint64_t>(2048, uint64_t(s->fmt.rate) * aheadMs / 1000);
        s->ring.assign(size_t(s->capacity) * s->channels, 0.0f);
        s->voice.freq = s->fmt.rate;
        // Read the first buffer here so that playing at once does not start with a gap.
        const uint64_t first = std::min(s->capacity, s->fmt.frames);
        std::vector<uint8_t> raw;
        std::vector<float> decoded(size_t(first) * s->channels);
        if (!ReadFrames(*s, 0, first, raw, decoded.data())) return 0;
        Append(*s, decoded.data(), first);
        Stream* raw_stream = s.get();
        {
            std::lock_guard<std::mutex> lock(g.state);
            g.stream = std::move(s);
        }
        try {
            raw_stream->reader = std::thread(ReaderLoop, raw_stream);
        } catch (...) {
            std::lock_guard<std::mutex> lock(g.state);
            g.stream.reset();
            return 0;
        }
        return 1;
    });
}

EZS_API int EZS_CloseStream(void) {
    return Call(0, [] {
        if (!g.ready || !g.stream) return 0;
        CloseStreamNow();
        return 1;
    });
}

EZS_API int EZS_Play(int slot, int loop) {
    return WithVoice(slot, 0, [&](Voice& v) {
        v.loop = loop != 0;
        if (!v.playing) {
            v.playing = true;
            FadeIn(v);
        }
        if (slot == EZS_STREAM && v.loop && g.stream->eof) {
            g.stream->eof = false;  // the reader goes on from the file's start
            g.stream->wake.notify_one();
        }
        return 1;
    });
}

EZS_API int EZS_Pause(int slot) {
    return WithVoice(slot, 0, [&](Voice& v) {
        AddTail(v);
        v.playing = false;
        return 1;
    });
}

EZS_API int EZS_Stop(int slot) {
    return WithVoice(slot, 0, [&](Voice& v) {
        AddTail(v);
        v.playing = false;
        if (slot == EZS_STREAM) SeekStream(*g.stream, 0);
        else v.pos = 0;
        return 1;
    });
}

EZS_API int EZS_PlayStream(int loop) { return EZS_Play(EZS_STREAM, loop); }
EZS_API int EZS_PauseStream(void) { return EZS_Pause(EZS_STREAM); }
EZS_API int EZS_StopStream(void) { return EZS_Stop(EZS_STREAM); }

EZS_API int EZS_GetPan(int slot) {
    return WithVoice(slot, 0, [](Voice& v) { return v.pan; });
}

EZS_API int EZS_SetPan(int slot, int pan) {
    return WithVoice(slot, 0, [&](Voice& v) {
        v.pan = Clamp(pan, EZS_PAN_LEFT, EZS_PAN_RIGHT);
        RetargetGains(v);
        return 1;
    });
}

EZS_API int EZS_GetFrequency(int slot) {
    return WithVoice(slot, 0, [](Voice& v) { return v.freq; });
}

EZS_API int EZS_SetFrequency(int slot, int hz) {
    return WithVoice(slot, 0, [&](Voice& v) {
        v.freq = hz == EZS_FREQUENCY_ORIGINAL ? RateOf(v)
                                              : Clamp(hz, EZS_FREQUENCY_MIN, EZS_FREQUENCY_MAX);
        return 1;
    });
}

EZS_API int EZS_GetVolume(int slot) {
    return WithVoice(slot, EZS_VOLUME_MIN, [](Voice& v) { return v.volume; });
}

EZS_API int EZS_SetVolume(int slot, int volume) {
    return WithVoice(slot, 0, [&](Voice& v) {
        v.volume = Clamp(volume, EZS_VOLUME_MIN, EZS_VOLUME_MAX);
        RetargetGains(v);
        return 1;
    });
}

EZS_API int EZS_GetDSoundVol(void) {
    return Call(0, [] {
        std::lock_guard<std::mutex> lock(g.state);
        return g.ready ? g.masterVolume : 0;
    });
}

EZS_API int EZS_SetDSoundVol(int volume) {
    return Call(0, [&] {
        std::lock_guard<std::mutex> lock(g.state);
        if (!g.ready) return 0;
        g.masterVolume = Clamp(volume, EZS_VOLUME_MIN, EZS_VOLUME_MAX);
        g.master.Set(CentibelGain(g.masterVolume), g.rampFrames);
        return 1;
    });
}

EZS_API int EZS_GetTimePos(int slot) {
    return WithVoice(slot, 0, [&](Voice& v) {
        uint64_t frame = uint64_t(v.pos);
        if (slot == EZS_STREAM) frame = (g.stream->base + frame) % g.stream->fmt.frames;
        return int(std::min<uint64_t>(frame * 1000 / uint64_t(RateOf(v)), INT32_MAX));
    });
}

EZS_API int EZS_SetTimePos(int slot, int ms) {
    return WithVoice(slot, 0, [&](Voice& v) {
        if (ms < 0) return 0;
        // Rounded up, so that the position reads back as the time that was set.
        const uint64_t frame = (uint64_t(ms) * uint64_t(RateOf(v)) + 999) / 1000;
        if (frame >= FramesOf(v)) return 0;
        AddTail(v);
        if (v.playing) FadeIn(v);
        if (slot == EZS_STREAM) SeekStream(*g.stream, frame);
        else v.pos = double(frame);
        return 1;
    });
}

EZS_API int EZS_GetWaveTime(int slot) {
    return WithVoice(slot, 0, [](Voice& v) {
        return int(std::min<uint64_t>(FramesOf(v) * 1000 / uint64_t(RateOf(v)), INT32_MAX));
    });
}

EZS_API int EZS_SetGlobalFocus(int on) {
    return Call(0, [&] {
        std::lock_guard<std::mutex> lock(g.state);
        if (!g.ready) return 0;
        g.globalFocus = on != 0;
        return 1;
    });
}

EZS_API int EZSMix_HoldDevice(int hold) {
    std::lock_guard<std::mutex> lock(g.state);
    const bool was = g.held;
    g.held = hold != 0;
    return was ? 1 : 0;
}

EZS_API int EZSMix_Pull(void* out, int frames) {
    if (!out || frames < 1) return 0;
    try {
        std::unique_lock<std::mutex> lock(g.state);
        if (!g.ready) return 0;
        // In short blocks, so that what one block needs from the stream always fits its ring.
        constexpr int kBlock = 64;
        const int frameBytes = g.bits / 8 * g.channels;
        for (int done = 0; done < frames; done += kBlock) {
            const int n = std::min(kBlock, frames - done);
            if (g.held) AwaitStream(lock, n);
            if (!g.ready) return 0;  // released while waiting
            Render(static_cast<Uint8*>(out) + size_t(done) * frameBytes, n);
        }
        return frames;
    } catch (...) {
        return 0;
    }
}

EZS_API int EZS_GetFunction(EZS_FunctionTable* table) {
    if (!table) return 0;
    *table = EZS_FunctionTable{
        EZS_GetVersion,   EZS_Init,        EZS_Release,      EZS_LoadWave,    EZS_DeleteWave,
        EZS_DeleteWaveAll, EZS_OpenStream, EZS_CloseStream,  EZS_Play,        EZS_Pause,
        EZS_Stop,         EZS_PlayStream,  EZS_PauseStream,  EZS_StopStream,  EZS_GetPan,
        EZS_SetPan,       EZS_GetFrequency, EZS_SetFrequency, EZS_GetVolume,  EZS_SetVolume,
        EZS_GetDSoundVol, EZS_SetDSoundVol, EZS_GetTimePos,  EZS_SetTimePos,  EZS_GetWaveTime,
        EZS_SetGlobalFocus,
    };
    return 1;
}

}  // extern "C"
