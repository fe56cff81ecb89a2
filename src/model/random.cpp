#include "model/random.h"

#include <ctime>

namespace {

unsigned g_randState = 1;
bool g_randSeeded = false;

}  // namespace

namespace model {

void SeedRandom(unsigned seed) {
    g_randState = seed;
    g_randSeeded = true;
}

int RandomDraw() {
    // Seeded once for both helpers: a second seed from the same clock second would restart
    // the sequence.
    if (!g_randSeeded) SeedRandom(static_cast<unsigned>(std::time(nullptr)));
    g_randState = g_randState * 1103515245u + 12345u;
    return static_cast<int>((g_randState / 65536u) % 32768u);
}

}  // namespace model

int g_useRandom = 1;

int RandomBelow(int n) {
    if (!g_useRandom) return n / 2;
    int r = model::RandomDraw();
    // The factor sits just below 1 / 32767, so even r = 32767 stays below n.
    return static_cast<int>(static_cast<double>(r) * n * 0.000030518509);
}

int RandomBetween(int a, int b, int c) {
    if (!g_useRandom) return b;
    int r1 = model::RandomDraw();
    float f = static_cast<float>(r1 * 0.000030518509);
    int r2 = model::RandomDraw();
    long long d = static_cast<int>(r2 * 0.000061037019) >= 1 ? static_cast<long long>(c) - b
                                                             : static_cast<long long>(a) - b;
    return static_cast<int>(static_cast<double>(d) * f * f + b);
}

int RandomSpread(int value, int percent) {
    long long v = value;
    long long base = v * (100 - percent) / 100;
    long long span = v * percent * 2 / 100;
    return static_cast<int>(base + RandomBelow(static_cast<int>(span)));
}
