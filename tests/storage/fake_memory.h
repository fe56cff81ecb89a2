// A machine of the test's own for plat::GetMemoryStatus, for as long as the object lives.
#pragma once

#include <cstdint>

#include "platform/sys/system.h"

namespace storage_test {

class FakeMemory {
public:
    // availPhys free of totalPhys; the address space is never the limit unless set.
    explicit FakeMemory(std::uint64_t availPhys, std::uint64_t availVirtual = std::uint64_t{1} << 46) {
        status_.totalPhys = status_.totalPageFile = availPhys * 2;
        status_.availPhys = status_.availPageFile = availPhys;
        status_.totalVirtual = std::uint64_t{1} << 47;
        status_.availVirtual = availVirtual;
        plat::SetMemoryStatusSource([this](plat::MemoryStatus* s) {
            if (fails_) return false;
            *s = status_;
            return true;
        });
    }
    ~FakeMemory() { plat::SetMemoryStatusSource(nullptr); }
    FakeMemory(const FakeMemory&) = delete;
    FakeMemory& operator=(const FakeMemory&) = delete;

    void SetAvailPhys(std::uint64_t bytes) { status_.availPhys = status_.availPageFile = bytes; }
    void Fail() { fails_ = true; }

private:
    plat::MemoryStatus status_;
    bool fails_ = false;
};

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

}  // namespace storage_test
