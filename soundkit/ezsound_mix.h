/* The kit's mixer, pulled directly: for the kit's own tests and tools, beside the program's table
 * of EZS_* entries, which stays as it is. The audio device's callback renders through the same
 * function as EZSMix_Pull.
 */
#ifndef EZSOUND_MIX_H
#define EZSOUND_MIX_H

#include "ezsound.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1: the audio device stops pulling the mix (it plays silence), so the mix moves only by
 * EZSMix_Pull; 0: the device pulls it again. May be called before EZS_Init; kept across
 * EZS_Init and EZS_Release. Returns the previous setting. */
EZS_API int EZSMix_HoldDevice(int hold);

/* Renders the next frames of the mix into out, in the output format given to EZS_Init (frames
 * times channels samples, unsigned 8-bit or native 16-bit), exactly as the device receives them,
 * and moves every voice on. While the device is held, a pull waits for the stream reader to
 * supply what it renders, so what comes out never depends on the reader's pace. Returns the
 * frames rendered: 0 before EZS_Init or for a count below 1. */
EZS_API int EZSMix_Pull(void* out, int frames);

typedef int (*EZSMix_HoldDeviceFn)(int hold);
typedef int (*EZSMix_PullFn)(void* out, int frames);

#ifdef __cplusplus
}
#endif

#endif
