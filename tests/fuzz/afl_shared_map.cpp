// Linked into the AFL builds of the harnesses only.
//
// The classic instrumentation starts a fork server of its own at the first instrumented block a
// process runs, unless the map is already known to it. In a harness whose program has static
// constructors (the core's tables and hooks) that block runs before main, so that server, which
// cannot stop and resume a persistent loop, would serve every input and each one times out. The
// runtime maps the fuzzer's map in its early constructors; this constructor runs next, before any
// constructor of the program, and hands that map to the instrumentation, which then starts no
// server. The driver starts its deferred server in main, after all constructors.
//
// The function sits outside .text, where the instrumentation adds nothing, so that it does not
// set off the very thing it prevents.

extern "C" {
extern unsigned char* __afl_area_ptr;         // the runtime's map
extern unsigned char* __afl_global_area_ptr;  // taken by the instrumentation instead of its own set-up
}

__attribute__((constructor(101), section("afl_early"), used)) static void ShareTheRuntimesMap() {
    __afl_global_area_ptr = __afl_area_ptr;
}
