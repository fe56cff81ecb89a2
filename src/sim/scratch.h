// Buffers kept from one call to the next by the walks that run for many trains every simulated
// second, so a call does not allocate (and free) its working lists each time.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace sim {

// A pool of vectors. A Lease takes one, empty but with the room of its earlier uses, and gives
// it back when it ends; a call reached again while an outer one holds a lease (a nested request)
// takes another vector, so the two never share one.
template <class T>
class ScratchPool {
public:
    class Lease {
    public:
        explicit Lease(ScratchPool& pool) : pool_(pool) {
            if (pool_.free_.empty()) {
                v_ = std::make_unique<std::vector<T>>();
            } else {
                v_ = std::move(pool_.free_.back());
                pool_.free_.pop_back();
                v_->clear();
            }
        }
        ~Lease() { pool_.free_.push_back(std::move(v_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& operator*() { return *v_; }
        std::vector<T>* operator->() { return v_.get(); }

    private:
        ScratchPool& pool_;
        std::unique_ptr<std::vector<T>> v_;
    };

    // How many vectors are in the pool now (held ones not counted).
    std::size_t Idle() const { return free_.size(); }

private:
    std::vector<std::unique_ptr<std::vector<T>>> free_;
};

}  // namespace sim
