#pragma once
// A value computed from the rest of a record on first request and kept for the record's life.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zorva::schema {

// Starts out uncomputed; `get_or_compute` runs its function at most once, even when several
// threads ask at the same time (the others wait and then see the same value). The holder takes
// no part in copies or comparisons of its record: a new record always starts uncomputed.
//
// The compute function must not ask the same holder again: that would wait on itself.
template <class T>
class Derived {
public:
    Derived() = default;
    Derived(const Derived&) = delete;
    Derived& operator=(const Derived&) = delete;

    // Moving a record carries a computed value along; moving needs exclusive access anyway.
    Derived(Derived&& other) noexcept : value_(std::move(other.value_)) {
        other.ready_.store(nullptr, std::memory_order_relaxed);
        ready_.store(value_.get(), std::memory_order_release);
    }
    Derived& operator=(Derived&& other) noexcept {
        if (this != &other) {
            value_ = std::move(other.value_);
            other.ready_.store(nullptr, std::memory_order_relaxed);
            ready_.store(value_.get(), std::memory_order_release);
        }
        return *this;
    }

    template <class F>
    const T& get_or_compute(F&& compute) const {
        if (const T* ready = ready_.load(std::memory_order_acquire)) return *ready;
        std::lock_guard lock(mutex_);
        if (!value_) {
            value_ = std::make_unique<T>(std::invoke(std::forward<F>(compute)));
            ready_.store(value_.get(), std::memory_order_release);
        }
        return *value_;
    }

    // The value when it has been computed, else nullptr.
    const T* get_if() const noexcept { return ready_.load(std::memory_order_acquire); }
    bool computed() const noexcept { return get_if() != nullptr; }

private:
    mutable std::mutex mutex_;
    mutable std::unique_ptr<T> value_;  // set once, under the mutex
    mutable std::atomic<const T*> ready_{nullptr};
};

}  // namespace zorva::schema
