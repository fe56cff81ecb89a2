/*
 * Fills a SoundPlatform with the layer's functions and hands it to the sound output.
 */
#include "views/common/sound_platform.h"

#include "platform/sound/sound.h"
#include "platform/sound/sound_kit.h"
#include "sim/sound_output.h"

void InstallSoundPlatform() {
    SoundPlatform p;
    p.loadKit = &plat::LoadSoundKit;
    p.freeKit = &plat::FreeSoundKit;
    p.playPlain = &plat::sndPlaySound;
    SetSoundPlatform(p);
}
