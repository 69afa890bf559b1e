#pragma once
// Save-and-restore of the compiler's scoped fields. A construct that opens a
// scope (a flag cleared around a nested compile, an anchor pushed for a select)
// holds one of these; the destructor puts the field back on every exit, the
// thrown failure included.
#include <utility>
#include <vector>

namespace zorva::compiler {

// Replaces `field` with `value` for the guard's lifetime.
template <class T>
class [[nodiscard]] Scoped {
public:
    template <class U>
    Scoped(T& field, U&& value) : field_(field), saved_(std::exchange(field, std::forward<U>(value))) {}
    ~Scoped() { field_ = std::move(saved_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

    // The value the field held before the scope opened.
    const T& saved() const noexcept { return saved_; }

private:
    T& field_;
    T saved_;
};

template <class T, class U>
Scoped(T&, U&&) -> Scoped<T>;

// Pushes `value` onto `stack` for the guard's lifetime.
template <class T>
class [[nodiscard]] Pushed {
public:
    template <class U>
    Pushed(std::vector<T>& stack, U&& value) : stack_(stack) {
        stack_.push_back(std::forward<U>(value));
    }
    ~Pushed() { stack_.pop_back(); }
    Pushed(const Pushed&) = delete;
    Pushed& operator=(const Pushed&) = delete;

private:
    std::vector<T>& stack_;
};

template <class T, class U>
Pushed(std::vector<T>&, U&&) -> Pushed<T>;

}  // namespace zorva::compiler
