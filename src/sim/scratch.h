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
// A lease of at least n entries takes one that holds whatever its earlier uses left, grown to n
// where it is shorter: for a caller that writes every entry before it reads it, so that the
// entries are not filled for each use.
template <class T>
class ScratchPool {
public:
    class Lease {
    public:
        explicit Lease(ScratchPool& pool) : pool_(pool) { Take()->clear(); }
        Lease(ScratchPool& pool, std::size_t atLeast) : pool_(pool) {
            if (Take()->size() < atLeast) v_->resize(atLeast);
        }
        ~Lease() { pool_.free_.push_back(std::move(v_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& operator*() { return *v_; }
        std::vector<T>* operator->() { return v_.get(); }

    private:
        std::vector<T>* Take() {
            if (pool_.free_.empty()) {
                v_ = std::make_unique<std::vector<T>>();
            } else {
                v_ = std::move(pool_.free_.back());
                pool_.free_.pop_back();
            }
            return v_.get();
        }
        ScratchPool& pool_;
        std::unique_ptr<std::vector<T>> v_;
    };

    // How many vectors are in the pool now (held ones not counted).
    std::size_t Idle() const { return free_.size(); }

private:
    std::vector<std::unique_ptr<std::vector<T>>> free_;
};

}  // namespace sim
