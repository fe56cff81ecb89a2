#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/file.h"
#include "platform/fs/path.h"
#include "platform/sound/sound.h"
#include "platform/sound/sound_mix.h"

namespace plat {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr size_t kResamplerPadFrames = 4096;
constexpr Sint64 kMaxFileBytes = Sint64(256) << 20;  // decoded whole; longer files are refused

struct Clip {
    std::vector<int16_t> pcm;  // interleaved at the device's format
    size_t pos = 0;
    bool loop = false;
    bool Active() const { return pos < pcm.size(); }
};

struct Player {
    std::mutex api;    // serialises the calls; taken before state
    std::mutex state;  // shared with the audio callback
    SDL_AudioDeviceID device = 0;
    bool failed = false;  // no device: do not retry on every sound
    bool held = false;    // the device plays silence; only PullPlainSound moves the mix
    Clip sound, beep;
    unsigned soundGen = 0;  // changes whenever the sound is replaced or stopped
    std::map<unsigned, std::vector<int16_t>> beeps;
    std::vector<int32_t> mix;  // the callback's buffer, sized at open

    ~Player() { ShutdownPlainSound(); }
};

Player g;

void MixClip(Clip& c, int32_t* mix, size_t count) {
    for (size_t i = 0; i < count && c.Active(); ++i) {
        mix[i] += c.pcm[c.pos++];
        if (c.loop && !c.Active()) c.pos = 0;
    }
}

// Mixes count samples into out; under g.state.
void Render(Uint8* out, size_t count) {
    if (g.mix.size() < count) g.mix.resize(count);
    std::fill(g.mix.begin(), g.mix.begin() + count, 0);
    MixClip(g.sound, g.mix.data(), count);
    MixClip(g.beep, g.mix.data(), count);
    for (size_t i = 0; i < count; ++i) {
        const int16_t v = int16_t(std::clamp<int32_t>(g.mix[i], -32768, 32767));
        std::memcpy(out + 2 * i, &v, 2);
    }
}

void Callback(void*, Uint8* out, int len) {
    std::lock_guard<std::mutex> lock(g.state);
    if (g.held) std::memset(out, 0, size_t(len));
    else Render(out, size_t(len) / sizeof(int16_t));
}

// Reads a WAVE (SDL owns the decoding) and converts it to the device's format.
bool Decode(SDL_RWops* rw, std::vector<int16_t>* pcm) {
    if (!rw) return false;
    if (SDL_RWsize(rw) > kMaxFileBytes) {
        SDL_RWclose(rw);
        return false;
    }
    SDL_AudioSpec format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &format, &buf, &len)) return false;
    bool ok = false;
    SDL_AudioStream* s =
        SDL_NewAudioStream(format.format, format.channels, format.freq, AUDIO_S16SYS, kChannels, kRate);
    // The resampler keeps back the end of what it was given, even on a flush: feed it silence
    // after the sound and cut the result to the sound's own length.
    const size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(format.format) / 8) * format.channels;
    const std::vector<Uint8> pad(kResamplerPadFrames * frameBytes,
                                 format.format == AUDIO_U8 ? 0x80 : 0);
    if (s && frameBytes > 0 && format.freq > 0 && SDL_AudioStreamPut(s, buf, int(len)) == 0 &&
        SDL_AudioStreamPut(s, pad.data(), int(pad.size())) == 0 && SDL_AudioStreamFlush(s) == 0) {
        const int avail = SDL_AudioStreamAvailable(s);
        pcm->assign(size_t(avail) / sizeof(int16_t), 0);
        ok = SDL_AudioStreamGet(s, pcm->data(), avail) == avail;
        const uint64_t rate = uint64_t(format.freq);
        const uint64_t frames = (uint64_t(len / frameBytes) * kRate + rate / 2) / rate;
        pcm->resize(std::min(pcm->size(), size_t(frames) * kChannels));
    }
    if (s) SDL_FreeAudioStream(s);
    SDL_FreeWAV(buf);
    return ok && !pcm->empty();
}

bool DecodeFile(const char* programPath, std::vector<int16_t>* pcm) {
    // Opened by the file layer, which opens plain files only: a pipe would keep the open
    // waiting for a writer for ever.
    FILE* f = FOpen(programPath, "rb");
    if (!f) return false;
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    if (!rw) std::fclose(f);
    return Decode(rw, pcm);
}

const std::vector<int16_t>* BeepPcm(unsigned type) {
    const bool known = type == 0x10 || type == 0x20 || type == 0x30 || type == 0x40 ||
                       type == kBeepSimple;
    if (!known) type = 0;  // every other kind sounds the default; keep one copy of it
    auto it = g.beeps.find(type);
    if (it == g.beeps.end()) {
        const std::vector<uint8_t> wave = MakeBeepWave(type);
        std::vector<int16_t> pcm;
        if (!Decode(SDL_RWFromConstMem(wave.data(), int(wave.size())), &pcm)) return nullptr;
        it = g.beeps.emplace(type, std::move(pcm)).first;
    }
    return &it->second;
}

bool EnsureDevice() {
    if (g.device) return true;
    if (g.failed) return false;
    // Audio brings up SDL's events, which would take SIGINT and SIGTERM for a quit event that
    // nothing here reads: the program could then no longer be ended by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g.failed = true;
        return false;
    }
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &Callback;
    {
        std::lock_guard<std::mutex> lock(g.state);
        g.mix.assign(size_t(want.samples) * kChannels, 0);
    }
    g.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g.failed = true;
        return false;
    }
    SDL_PauseAudioDevice(g.device, 0);
    return true;
}

// Swaps the clip in; the old samples are freed by the caller's copy, outside the lock.
void Replace(Clip& slot, Clip& with) {
    std::lock_guard<std::mutex> lock(g.state);
    std::swap(slot, with);
    if (&slot == &g.sound) ++g.soundGen;
}

void WaitForSound(unsigned gen) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g.state);
            if (g.soundGen != gen) return;
            if (!g.sound.Active()) break;
        }
        SDL_Delay(5);
    }
    SDL_Delay(kBufferFrames * 1000 / kRate);  // the last buffer is still being heard
}

}  // namespace

bool HoldPlainSoundDevice(bool hold) {
    std::lock_guard<std::mutex> lock(g.state);
    const bool was = g.held;
    g.held = hold;
    return was;
}

void PullPlainSound(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> lock(g.state);
    Render(reinterpret_cast<Uint8*>(out), frames * kChannels);
}

bool sndPlaySound(const char* sound, unsigned flags) {
    std::lock_guard<std::mutex> api(g.api);
    Clip clip;
    if (!sound) {
        Replace(g.sound, clip);
        return true;
    }
    if (flags & SND_NOSTOP) {
        std::lock_guard<std::mutex> lock(g.state);
        if (g.sound.Active()) return false;
    }
    bool ok = DecodeFile(sound, &clip.pcm);
    if (!ok && !(flags & SND_NODEFAULT)) {
        const std::vector<int16_t>* beep = BeepPcm(0);
        ok = beep != nullptr;
        if (ok) clip.pcm = *beep;
    }
    if (!ok || !EnsureDevice()) {
        Clip none;
        Replace(g.sound, none);
        return false;
    }
    clip.loop = (flags & SND_LOOP) != 0;
    Replace(g.sound, clip);
    if (!(flags & SND_ASYNC) && !(flags & SND_LOOP)) {
        unsigned gen;
        {
            std::lock_guard<std::mutex> lock(g.state);
            gen = g.soundGen;
        }
        WaitForSound(gen);
    }
    return true;
}

bool PlayBeep(unsigned type) {
    std::lock_guard<std::mutex> api(g.api);
    const std::vector<int16_t>* pcm = BeepPcm(type);
    if (!pcm || !EnsureDevice()) return false;
    Clip clip;
    clip.pcm = *pcm;
    Replace(g.beep, clip);
    return true;
}

void ShutdownPlainSound() {
    std::lock_guard<std::mutex> api(g.api);
    if (g.device) {
        SDL_CloseAudioDevice(g.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g.device = 0;
    }
    g.failed = false;
    Clip none, none2;
    Replace(g.sound, none);
    Replace(g.beep, none2);
}

}  // namespace plat
