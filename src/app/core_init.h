// Start-up of the core. Parts of the model call each other through a few function pointers where a
// direct include would make headers circular; InitCore sets them. The program, the tools, the tests
// and the benchmarks call it once before using any table (calling it again does no harm). It is
// not left to static initialisers, which a static library drops when nothing else in their file
// is linked.
#pragma once

void InitCore();
