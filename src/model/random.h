// Random numbers.
#pragma once

// One generator of this program, range 0..32767, seeded from the clock at the first draw unless
// model::SeedRandom was called. With g_useRandom 0 every helper returns its middle value.

extern int g_useRandom;  // 1 from the start; "/norand" toggles it

int RandomBelow(int n);                // 0..n-1; n / 2 without randomness
int RandomBetween(int a, int b, int c);  // between a and c, concentrated near b; b without randomness
int RandomSpread(int value, int percent);  // value spread by about +-percent

namespace model {

// Random generator: seeds it (repeatable runs and tests) and draws one number 0..32767.
void SeedRandom(unsigned seed);
int RandomDraw();

}  // namespace model
