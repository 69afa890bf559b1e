#pragma once
// Owning wrappers for C library handles. Every C handle the core keeps is held
// by one of these, so early returns and exceptions can never leak it:
//
//   using PgConnHandle = zorva::CHandle<PGconn, PQfinish>;
//   PgConnHandle conn{PQconnectdb(dsn)};
#include <memory>

namespace zorva {

template <auto Free>
struct CFree {
    template <class T>
    void operator()(T* p) const noexcept {
        if (p != nullptr) Free(p);
    }
};

template <class T, auto Free>
using CHandle = std::unique_ptr<T, CFree<Free>>;

// Runs a callable when the scope ends, unless released.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (armed_) f_();
    }
    void release() noexcept { armed_ = false; }

private:
    F f_;
    bool armed_ = true;
};

}  // namespace zorva
