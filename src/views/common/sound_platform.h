// Connects the core's sound output to the sound layer: the kit loader and the plain player.
#pragma once

// Installs the layer's kit loading and plain player as the sound output's platform.
void InstallSoundPlatform();
