#pragma once
// An owning reference to exactly one value, for the members through which an IR
// type would otherwise contain itself. Copying copies the value; nothing is ever
// shared between two boxes.
#include <memory>
#include <type_traits>
#include <utility>

namespace zorva::ir {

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

namespace detail {
template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, template <class...> class V, class... Ts>
struct is_alternative<T, V<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};
template <class T, class V>
inline constexpr bool is_alternative_v = is_alternative<T, V>::value;
}  // namespace detail

}  // namespace zorva::ir

// The common surface of every IR type that is one of several kinds: built from
// any kind's payload (a record held boxed is boxed on the way in), and asked which
// kind it is. `Node` must be declared before the macro is used.
//
// `Self(Node)` is only declared here; core/ir/kinds.cpp defines it. Defined in
// the class it would move and destroy a `Node` while the kinds' own types may
// still be incomplete, and clang instantiates the constexpr members of
// std::variant and std::vector that this needs on the spot.
#define ZORVA_IR_KINDS(Self)                                                                               \
    explicit Self(Node n);                                                                                 \
    template <class T_>                                                                                    \
        requires ::zorva::ir::detail::is_alternative_v<std::remove_cvref_t<T_>, Node>                      \
    Self(T_&& v) : node(std::forward<T_>(v)) {} /* NOLINT(google-explicit-constructor) */                  \
    template <class T_>                                                                                    \
        requires ::zorva::ir::detail::is_alternative_v<::zorva::ir::Box<std::remove_cvref_t<T_>>, Node>    \
    Self(T_&& rec) : node(::zorva::ir::Box<std::remove_cvref_t<T_>>(std::forward<T_>(rec))) {} /* NOLINT */ \
    template <class T_>                                                                                    \
    T_* get_if() noexcept {                                                                                \
        return std::get_if<T_>(&node);                                                                     \
    }                                                                                                      \
    template <class T_>                                                                                    \
    const T_* get_if() const noexcept {                                                                    \
        return std::get_if<T_>(&node);                                                                     \
    }                                                                                                      \
    template <class T_>                                                                                    \
    bool is() const noexcept {                                                                             \
        return std::holds_alternative<T_>(node);                                                           \
    }                                                                                                      \
    /* The kind's number: its place in the declaration order. */                                          \
    std::size_t kind() const noexcept { return node.index(); }
