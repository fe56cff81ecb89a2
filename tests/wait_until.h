// Waiting for what another process, thread or event loop does. The bound only keeps a broken
// test from hanging; no test expects anything to happen within a time.
#pragma once
#include <chrono>
#include <thread>

namespace testwait {

constexpr auto kGiveUp = std::chrono::seconds(60);

// Runs step until done() holds; false when it never did.
template <class Done, class Step>
bool WaitUntil(Done done, Step step) {
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        step();
    }
    return true;
}

template <class Done>
bool WaitUntil(Done done) {
    return WaitUntil(done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

}  // namespace testwait
