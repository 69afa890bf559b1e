#pragma once
// An owning reference to exactly one value, for the members through which a tree
// type (the IR, the result-shape model) would otherwise contain itself. Copying
// copies the value; nothing is ever shared between two boxes.
#include <utility>

namespace zorva {

// Only a moved-from Box is empty; such a box may only be destroyed or assigned to.
// A raw pointer rather than std::unique_ptr: unique_ptr's members are constexpr in
// C++23, which makes clang instantiate them at the first use inside the header,
// while the boxed types are still incomplete.
template <class T>
class Box {
public:
    Box() : p_(new T()) {}
    Box(T value) : p_(new T(std::move(value))) {}  // NOLINT(google-explicit-constructor)
    Box(const Box& o) : p_(o.p_ ? new T(*o.p_) : nullptr) {}
    Box(Box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Box& operator=(const Box& o) {
        if (this != &o) {
            T* fresh = o.p_ ? new T(*o.p_) : nullptr;
            delete std::exchange(p_, fresh);
        }
        return *this;
    }
    Box& operator=(Box&& o) noexcept {
        if (this != &o) delete std::exchange(p_, std::exchange(o.p_, nullptr));
        return *this;
    }
    ~Box() { delete p_; }

    T& operator*() noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    T* operator->() noexcept { return p_; }
    const T* operator->() const noexcept { return p_; }
    T* get() noexcept { return p_; }
    const T* get() const noexcept { return p_; }

private:
    T* p_;
};

}  // namespace zorva
