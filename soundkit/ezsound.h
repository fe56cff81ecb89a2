/* The sound kit: wave slots, one stream and a mixer on SDL2, loaded by the program at run time.
 *
 * Conventions of every entry point:
 * - Functions return int: non-zero for success, 0 for failure, unless a value is documented.
 * - Wave slots are numbered 0 .. slots-1 (the count given to EZS_Init). Where a function takes a
 *   slot, EZS_STREAM (-1) addresses the stream instead, except EZS_LoadWave and EZS_DeleteWave.
 * - Paths are UTF-8 paths of the operating system ('/' separators). The program's own loader
 *   converts its paths before they reach the kit.
 * - Volumes are hundredths of a decibel, -10000 (silence) .. 0 (full); values outside are clamped.
 * - Pan is hundredths of a decibel of attenuation: -10000 silences the right channel, 10000 the
 *   left one, 0 is centre; it has no effect on mono output.
 * - Frequencies are the playback rate of a slot in Hz, 100 .. 100000 (clamped); 0 restores the
 *   wave's own rate. A wave's frequency starts at its own rate.
 * - Times are milliseconds.
 * - Every call may come from any thread; the kit mixes on SDL's audio thread and reads the stream
 *   on a thread of its own.
 */
#ifndef EZSOUND_H
#define EZSOUND_H

#ifdef __cplusplus
extern "C" {
#endif

#define EZS_VERSION 0x0100
#define EZS_STREAM (-1)
#define EZS_VOLUME_MIN (-10000)
#define EZS_VOLUME_MAX 0
#define EZS_PAN_LEFT (-10000)
#define EZS_PAN_RIGHT 10000
#define EZS_FREQUENCY_ORIGINAL 0
#define EZS_FREQUENCY_MIN 100
#define EZS_FREQUENCY_MAX 100000
#define EZS_MAX_SLOTS 256

#if defined(__GNUC__)
#define EZS_API __attribute__((visibility("default")))
#else
#define EZS_API
#endif

/* The entry points in their table order. */
typedef struct EZS_FunctionTable {
    int (*GetVersion)(void);
    int (*Init)(void* window, int rate, int bits, int channels, int slots);
    int (*Release)(void);
    int (*LoadWave)(int slot, const char* path);
    int (*DeleteWave)(int slot);
    int (*DeleteWaveAll)(void);
    int (*OpenStream)(const char* path, int bufferMs);
    int (*CloseStream)(void);
    int (*Play)(int slot, int loop);
    int (*Pause)(int slot);
    int (*Stop)(int slot);
    int (*PlayStream)(int loop);
    int (*PauseStream)(void);
    int (*StopStream)(void);
    int (*GetPan)(int slot);
    int (*SetPan)(int slot, int pan);
    int (*GetFrequency)(int slot);
    int (*SetFrequency)(int slot, int hz);
    int (*GetVolume)(int slot);
    int (*SetVolume)(int slot, int volume);
    int (*GetDSoundVol)(void);
    int (*SetDSoundVol)(int volume);
    int (*GetTimePos)(int slot);
    int (*SetTimePos)(int slot, int ms);
    int (*GetWaveTime)(int slot);
    int (*SetGlobalFocus)(int on);
} EZS_FunctionTable;

/* Fills every member of the table; 0 when table is NULL. */
EZS_API int EZS_GetFunction(EZS_FunctionTable* table);

/* EZS_VERSION. */
EZS_API int EZS_GetVersion(void);
/* Opens the output: rate 8000..192000 Hz, bits 8 or 16, channels 1 or 2, slots 1..EZS_MAX_SLOTS.
 * window is the host's window; the kit sees no windows and only keeps it. Fails when the kit is
 * already initialised or no audio device can be opened (SDL_AUDIODRIVER chooses the driver). */
EZS_API int EZS_Init(void* window, int rate, int bits, int channels, int slots);
/* Closes the stream and the output and frees every wave; 0 when the kit was not initialised. */
EZS_API int EZS_Release(void);

/* Decodes a RIFF WAVE file into the slot, replacing its wave: PCM of 8, 16, 24 or 32 bits or IEEE
 * float of 32 or 64 bits, any rate from 1 Hz to 1 MHz, any channel count (more than two are mixed
 * to mono). Frequency, volume and pan return to their defaults. Waves above 2^25 frames are
 * refused (use the stream). On failure the slot is left empty. */
EZS_API int EZS_LoadWave(int slot, const char* path);
EZS_API int EZS_DeleteWave(int slot);
EZS_API int EZS_DeleteWaveAll(void);

/* Opens a WAVE file (same formats, no length limit) as the stream, closing the one before. The
 * kit reads it ahead on its own thread by four times bufferMs (clamped to 20..5000), at least a
 * second, and wakes to read at a quarter of bufferMs. The stream starts
 * stopped at its beginning with its file's rate, full volume and centre pan. */
EZS_API int EZS_OpenStream(const char* path, int bufferMs);
EZS_API int EZS_CloseStream(void);

/* Starts the slot; a slot already playing keeps its position and takes the new loop flag. A
 * paused slot resumes where it was, a stopped one starts at its beginning. A wave that is not
 * looped stops at its end and returns to its beginning. */
EZS_API int EZS_Play(int slot, int loop);
/* Stops and keeps the position. */
EZS_API int EZS_Pause(int slot);
/* Stops and returns to the beginning. */
EZS_API int EZS_Stop(int slot);
EZS_API int EZS_PlayStream(int loop);
EZS_API int EZS_PauseStream(void);
EZS_API int EZS_StopStream(void);

/* Getters return the value itself: pan 0, frequency 0 and volume -10000 for an empty slot. */
EZS_API int EZS_GetPan(int slot);
EZS_API int EZS_SetPan(int slot, int pan);
EZS_API int EZS_GetFrequency(int slot);
EZS_API int EZS_SetFrequency(int slot, int hz);
EZS_API int EZS_GetVolume(int slot);
EZS_API int EZS_SetVolume(int slot, int volume);
/* Volume of the whole output (applied after mixing, before clipping); 0 before EZS_Init. */
EZS_API int EZS_GetDSoundVol(void);
EZS_API int EZS_SetDSoundVol(int volume);

/* Position within the wave; 0 for an empty slot. Setting fails past the wave's end. */
EZS_API int EZS_GetTimePos(int slot);
EZS_API int EZS_SetTimePos(int slot, int ms);
/* Length of the wave; 0 for an empty slot. */
EZS_API int EZS_GetWaveTime(int slot);

/* Whether sound goes on while the host's window is inactive. The kit sees no windows, so output
 * never stops on focus; the mode is kept and only fails before EZS_Init. */
EZS_API int EZS_SetGlobalFocus(int on);

#ifdef __cplusplus
}
#endif

#endif
