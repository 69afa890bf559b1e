/*
 * Supplies expected, unexpected and bad_expected_access in namespace std when the library's
 * feature macro is missing. Both expected templates keep their state in one variant, where index 0
 * means success and index 1 means error, so has_value() is an index test and the accessors pick an
 * alternative by number. An error enters through unexpected or the unexpect tag, a value through
 * conversion or in_place. In the primary template the monadic members pass themselves to static
 * _impl helpers, which carry the caller's value category on to the callback; the void
 * specialization writes its own, as it has no value to hand over.
 */
#pragma once
// std::expected for the fuzz build only. The libFuzzer toolchain is clang 14,
// which cannot compile libstdc++'s <expected> (it needs constrained special
// members), so CMake force-includes this header into every C++ file of a fuzz
// build with clang before 16. With a standard library that has std::expected
// this header does nothing; the product builds never see it.
#include <version>

#if !defined(__cpp_lib_expected)

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace std {

// Declared ahead of its definition because the trait below has to name it.
template <class E>
class unexpected;

namespace zorva_expected_detail {
// Lets the value constructor, the value assignment and the value comparison of expected refuse an
// unexpected. Without it, a T constructible from anything would swallow an error as a success. The
// specialization matches only a plain unexpected<E>, so callers strip const and references first.
template <class T>
inline constexpr bool is_unexpected = false;
template <class E>
inline constexpr bool is_unexpected<unexpected<E>> = true;
}  // namespace zorva_expected_detail

// Marks a value as an error, which keeps the two apart even when T and E are one type: for
// expected<int, int>, returning 5 gives index 0 and returning unexpected(5) gives index 1.
template <class E>
class unexpected {
public:
    // The first two conditions leave copies and moves to the implicit constructors and the
    // in_place tag to the constructor below; a greedy Err&& would otherwise compete for both.
    template <class Err = E>
        requires(!is_same_v<remove_cvref_t<Err>, unexpected> && !is_same_v<remove_cvref_t<Err>, in_place_t> &&
                 is_constructible_v<E, Err>)
    constexpr explicit unexpected(Err&& e) : e_(std::forward<Err>(e)) {}
    template <class... Args>
    constexpr explicit unexpected(in_place_t, Args&&... args) : e_(std::forward<Args>(args)...) {}

    // The four overloads repeat the value category of the object, so std::move(u).error() yields
    // an rvalue that expected can move from, while a named object is only read or edited in place.
    constexpr const E& error() const& noexcept { return e_; }
    constexpr E& error() & noexcept { return e_; }
    constexpr const E&& error() const&& noexcept { return std::move(e_); }
    constexpr E&& error() && noexcept { return std::move(e_); }

    // The error types may differ, as long as E and G can be compared with ==.
    template <class G>
    friend constexpr bool operator==(const unexpected& a, const unexpected<G>& b) {
        return a.error() == b.error();
    }

private:
    E e_;
};
// The constructors take Err or Args, from which E cannot be deduced, so unexpected(x) needs this
// guide. Its by-value parameter decays: unexpected("bad") becomes unexpected<const char*>, not an
// array.
template <class E>
unexpected(E) -> unexpected<E>;

// The explicit default constructor stops a bare {} argument from turning into this tag and
// choosing the error constructor by accident.
struct unexpect_t {
    explicit unexpect_t() = default;
};
inline constexpr unexpect_t unexpect{};

template <class E>
class bad_expected_access;

// Common base that does not depend on E, so one handler for bad_expected_access<void> catches the
// exception for every error type. It has to be complete before the template below can derive from
// it.
template <>
class bad_expected_access<void> : public exception {
public:
    const char* what() const noexcept override { return "bad access to std::expected without expected value"; }
};

// Owns its error by value, so the exception stays usable after the expected that threw it is gone
// during unwinding.
template <class E>
class bad_expected_access : public bad_expected_access<void> {
public:
    explicit bad_expected_access(E e) : e_(std::move(e)) {}
    const E& error() const& noexcept { return e_; }
    E& error() & noexcept { return e_; }
    E&& error() && noexcept { return std::move(e_); }

private:
    E e_;
};

// The primary template, for a T that a variant can hold; void has its own specialization below.
// Copy, move and destruction are left to the variant, so they exist exactly where T and E allow
// them.
template <class T, class E>
class expected {
public:
    using value_type = T;
    using error_type = E;
    using unexpected_type = unexpected<E>;
    template <class U>
    using rebind = expected<U, E>;

    // The constraint removes this constructor, instead of failing inside it, when T has no
    // default. A default-constructed expected is a success holding T().
    constexpr expected()
        requires is_default_constructible_v<T>
        : v_(in_place_index<0>) {}

    // Takes a plain value as a success. The excluded types each have their own constructor: the
    // tags, expected itself for copy and move, and unexpected for errors. It is implicit only
    // where U converts implicitly to T, so a function can return "abc" as expected<string, E>,
    // while an explicit T constructor still has to be spelled out.
    template <class U = T>
        requires(!is_same_v<remove_cvref_t<U>, in_place_t> && !is_same_v<remove_cvref_t<U>, expected> &&
                 !is_same_v<remove_cvref_t<U>, unexpect_t> &&
                 !zorva_expected_detail::is_unexpected<remove_cvref_t<U>> && is_constructible_v<T, U>)
    constexpr explicit(!is_convertible_v<U, T>) expected(U&& v) : v_(in_place_index<0>, std::forward<U>(v)) {}

    // The unexpected constructors come as a pair: this one copies the error out of a named object,
    // the next moves it out of a temporary. Both select index 1 whatever T is.
    template <class G>
        requires is_constructible_v<E, const G&>
    constexpr explicit(!is_convertible_v<const G&, E>) expected(const unexpected<G>& u)
        : v_(in_place_index<1>, u.error()) {}
    template <class G>
        requires is_constructible_v<E, G>
    constexpr explicit(!is_convertible_v<G, E>) expected(unexpected<G>&& u)
        : v_(in_place_index<1>, std::move(u).error()) {}

    // The tags name the alternative outright, which is needed when T and E are the same type or
    // when the object is built from several arguments or none.
    template <class... Args>
    constexpr explicit expected(in_place_t, Args&&... args) : v_(in_place_index<0>, std::forward<Args>(args)...) {}
    template <class... Args>
    constexpr explicit expected(unexpect_t, Args&&... args) : v_(in_place_index<1>, std::forward<Args>(args)...) {}

    // Converts between expected types that differ in T, E or both. Both arms of the conditional
    // must have one type, so each builds a whole variant; has_value() is tested first because only
    // the held side of o may be read.
    template <class U, class G>
        requires(!is_same_v<expected<U, G>, expected> && is_constructible_v<T, const U&> &&
                 is_constructible_v<E, const G&>)
    constexpr explicit(!is_convertible_v<const U&, T> || !is_convertible_v<const G&, E>)
        expected(const expected<U, G>& o)
        : v_(o.has_value() ? variant<T, E>(in_place_index<0>, *o) : variant<T, E>(in_place_index<1>, o.error())) {}
    template <class U, class G>
        requires(!is_same_v<expected<U, G>, expected> && is_constructible_v<T, U> && is_constructible_v<E, G>)
    constexpr explicit(!is_convertible_v<U, T> || !is_convertible_v<G, E>) expected(expected<U, G>&& o)
        : v_(o.has_value() ? variant<T, E>(in_place_index<0>, std::move(*o))
                           : variant<T, E>(in_place_index<1>, std::move(o.error()))) {}

    // Goes through emplace, so T must be constructible from the argument but need not be
    // assignable from it. An error held before is dropped and the object becomes a success.
    template <class U = T>
        requires(!is_same_v<remove_cvref_t<U>, expected> &&
                 !zorva_expected_detail::is_unexpected<remove_cvref_t<U>> && is_constructible_v<T, U>)
    constexpr expected& operator=(U&& v) {
        v_.template emplace<0>(std::forward<U>(v));
        return *this;
    }
    // Switches to index 1 and drops a held value; the rvalue overload below moves the error
    // instead of copying it.
    template <class G>
    constexpr expected& operator=(const unexpected<G>& u) {
        v_.template emplace<1>(u.error());
        return *this;
    }
    template <class G>
    constexpr expected& operator=(unexpected<G>&& u) {
        v_.template emplace<1>(std::move(u).error());
        return *this;
    }
    template <class... Args>
    constexpr T& emplace(Args&&... args) {
        return v_.template emplace<0>(std::forward<Args>(args)...);
    }

    constexpr bool has_value() const noexcept { return v_.index() == 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }

    // Yields null while an error is held, since get_if checks the index. The operator* overloads
    // dereference that same result without a test, so the caller must know that has_value() is
    // true; value() is the checked way in.
    constexpr const T* operator->() const noexcept { return std::get_if<0>(&v_); }
    constexpr T* operator->() noexcept { return std::get_if<0>(&v_); }
    constexpr const T& operator*() const& noexcept { return *std::get_if<0>(&v_); }
    constexpr T& operator*() & noexcept { return *std::get_if<0>(&v_); }
    constexpr const T&& operator*() const&& noexcept { return std::move(*std::get_if<0>(&v_)); }
    constexpr T&& operator*() && noexcept { return std::move(*std::get_if<0>(&v_)); }

    // Each value() overload runs check() first, so an error leaves as an exception before the
    // dereference is reached.
    constexpr const T& value() const& {
        check();
        return **this;
    }
    constexpr T& value() & {
        check();
        return **this;
    }
    constexpr const T&& value() const&& {
        check();
        return std::move(**this);
    }
    constexpr T&& value() && {
        check();
        return std::move(**this);
    }

    // The mirror of operator*: valid only while has_value() is false, because get_if<1> gives null
    // on a success.
    constexpr const E& error() const& noexcept { return *std::get_if<1>(&v_); }
    constexpr E& error() & noexcept { return *std::get_if<1>(&v_); }
    constexpr const E&& error() const&& noexcept { return std::move(*std::get_if<1>(&v_)); }
    constexpr E&& error() && noexcept { return std::move(*std::get_if<1>(&v_)); }

    // The fallback argument is evaluated by the caller in either case, but is converted to T only
    // when an error is held. This overload copies the value out; the rvalue one below moves it.
    template <class U>
    constexpr T value_or(U&& fallback) const& {
        return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    constexpr T value_or(U&& fallback) && {
        return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(fallback));
    }
    template <class G = E>
    constexpr E error_or(G&& fallback) const& {
        return has_value() ? static_cast<E>(std::forward<G>(fallback)) : error();
    }

    // The and_then, or_else, transform and transform_error families differ only in how they pass
    // *this: as a mutable lvalue, a const lvalue or an rvalue. The shared helper then decides from
    // Self whether the callback sees a reference or something it may move from.
    template <class F>
    constexpr auto and_then(F&& f) & {
        return and_then_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto and_then(F&& f) const& {
        return and_then_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto and_then(F&& f) && {
        return and_then_impl(std::move(*this), std::forward<F>(f));
    }
    template <class F>
    constexpr auto or_else(F&& f) & {
        return or_else_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto or_else(F&& f) const& {
        return or_else_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto or_else(F&& f) && {
        return or_else_impl(std::move(*this), std::forward<F>(f));
    }
    template <class F>
    constexpr auto transform(F&& f) & {
        return transform_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto transform(F&& f) const& {
        return transform_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto transform(F&& f) && {
        return transform_impl(std::move(*this), std::forward<F>(f));
    }
    template <class F>
    constexpr auto transform_error(F&& f) & {
        return transform_error_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto transform_error(F&& f) const& {
        return transform_error_impl(*this, std::forward<F>(f));
    }
    template <class F>
    constexpr auto transform_error(F&& f) && {
        return transform_error_impl(std::move(*this), std::forward<F>(f));
    }

    // The states are compared before the contents, so a success holding 1 and an error holding 1
    // are unequal, and each side is read only through the alternative it holds.
    template <class U, class G>
    friend constexpr bool operator==(const expected& a, const expected<U, G>& b) {
        if (a.has_value() != b.has_value()) return false;
        return a.has_value() ? *a == *b : a.error() == b.error();
    }
    // The constraint keeps an unexpected away from this overload, so it is compared with the error
    // below and never with the value. An expected holding an error equals no plain value.
    template <class U>
        requires(!zorva_expected_detail::is_unexpected<U>)
    friend constexpr bool operator==(const expected& a, const U& v) {
        return a.has_value() && *a == v;
    }
    template <class G>
    friend constexpr bool operator==(const expected& a, const unexpected<G>& u) {
        return !a.has_value() && a.error() == u.error();
    }

private:
    // Being const, it copies the error into the exception even for the rvalue value() overloads,
    // so E has to be copyable wherever value() is used.
    constexpr void check() const {
        if (!has_value()) throw bad_expected_access<E>(error());
    }

    // The callback itself returns an expected, of type R, which is passed on unwrapped. On an
    // error the callback is not called and the error is rebuilt inside R, so R's error type must
    // be constructible from E. Only one branch runs, so forwarding self in both moves from it at
    // most once.
    template <class Self, class F>
    static constexpr auto and_then_impl(Self&& self, F&& f) {
        using R = remove_cvref_t<invoke_result_t<F, decltype(*std::forward<Self>(self))>>;
        if (self.has_value()) return std::invoke(std::forward<F>(f), *std::forward<Self>(self));
        return R(unexpect, std::forward<Self>(self).error());
    }
    // The reverse of and_then_impl: a success skips the callback and its value is carried into R,
    // while an error goes to the callback, which may recover with a value or return another error.
    template <class Self, class F>
    static constexpr auto or_else_impl(Self&& self, F&& f) {
        using R = remove_cvref_t<invoke_result_t<F, decltype(std::forward<Self>(self).error())>>;
        if (self.has_value()) return R(in_place, *std::forward<Self>(self));
        return std::invoke(std::forward<F>(f), std::forward<Self>(self).error());
    }
    // Here the callback returns a plain U, which is wrapped as a success: an expected<int, E>
    // holding 3, given a callback that doubles, becomes one holding 6. An error passes through
    // with its type unchanged.
    template <class Self, class F>
    static constexpr auto transform_impl(Self&& self, F&& f) {
        using U = remove_cv_t<invoke_result_t<F, decltype(*std::forward<Self>(self))>>;
        if (!self.has_value()) return expected<U, E>(unexpect, std::forward<Self>(self).error());
        // A void result cannot be handed to a constructor, so the callback is run for its effect
        // and a default-constructed expected<void, E> reports success.
        if constexpr (is_void_v<U>) {
            std::invoke(std::forward<F>(f), *std::forward<Self>(self));
            return expected<U, E>();
        } else {
            return expected<U, E>(in_place, std::invoke(std::forward<F>(f), *std::forward<Self>(self)));
        }
    }
    // Replaces the error type E by the callback's result G and carries a value over untouched,
    // without calling the callback.
    template <class Self, class F>
    static constexpr auto transform_error_impl(Self&& self, F&& f) {
        using G = remove_cv_t<invoke_result_t<F, decltype(std::forward<Self>(self).error())>>;
        if (self.has_value()) return expected<T, G>(in_place, *std::forward<Self>(self));
        return expected<T, G>(unexpect, std::invoke(std::forward<F>(f), std::forward<Self>(self).error()));
    }

    // Accessed by index and never by type, because get_if<T> would not compile when T and E are
    // the same.
    variant<T, E> v_;
};

// For operations that either succeed with nothing to return or fail with an E. A monostate takes
// the place of T at index 0, so the index rule of the primary template holds here too.
template <class E>
class expected<void, E> {
public:
    using value_type = void;
    using error_type = E;
    using unexpected_type = unexpected<E>;
    template <class U>
    using rebind = expected<U, E>;

    // Default construction means success, which transform, transform_error and or_else rely on
    // when they return an empty-handed result.
    constexpr expected() noexcept : v_(in_place_index<0>) {}
    constexpr explicit expected(in_place_t) noexcept : v_(in_place_index<0>) {}
    template <class G>
        requires is_constructible_v<E, const G&>
    constexpr explicit(!is_convertible_v<const G&, E>) expected(const unexpected<G>& u)
        : v_(in_place_index<1>, u.error()) {}
    template <class G>
        requires is_constructible_v<E, G>
    constexpr explicit(!is_convertible_v<G, E>) expected(unexpected<G>&& u)
        : v_(in_place_index<1>, std::move(u).error()) {}
    template <class... Args>
    constexpr explicit expected(unexpect_t, Args&&... args) : v_(in_place_index<1>, std::forward<Args>(args)...) {}

    template <class G>
    constexpr expected& operator=(const unexpected<G>& u) {
        v_.template emplace<1>(u.error());
        return *this;
    }
    template <class G>
    constexpr expected& operator=(unexpected<G>&& u) {
        v_.template emplace<1>(std::move(u).error());
        return *this;
    }
    // Drops a held error and turns the object back into a success.
    constexpr void emplace() noexcept { v_.template emplace<0>(); }

    constexpr bool has_value() const noexcept { return v_.index() == 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    // Does nothing and does not look at the state, so it is no test for success; value() throws on
    // an error.
    constexpr void operator*() const noexcept {}
    constexpr void value() const& {
        if (!has_value()) throw bad_expected_access<E>(error());
    }
    // Unlike the primary template, the rvalue overload moves the error into the exception. The
    // std::move is needed because *this is an lvalue inside the member, so a bare error() would
    // pick the E& overload.
    constexpr void value() && {
        if (!has_value()) throw bad_expected_access<E>(std::move(error()));
    }
    constexpr const E& error() const& noexcept { return *std::get_if<1>(&v_); }
    constexpr E& error() & noexcept { return *std::get_if<1>(&v_); }
    constexpr const E&& error() const&& noexcept { return std::move(*std::get_if<1>(&v_)); }
    constexpr E&& error() && noexcept { return std::move(*std::get_if<1>(&v_)); }
    template <class G = E>
    constexpr E error_or(G&& fallback) const& {
        return has_value() ? static_cast<E>(std::forward<G>(fallback)) : error();
    }

    // The callback takes no arguments, as there is no value. There is no overload for mutable
    // lvalues, so they bind here and are treated as const.
    template <class F>
    constexpr auto and_then(F&& f) const& {
        using R = remove_cvref_t<invoke_result_t<F>>;
        if (has_value()) return std::invoke(std::forward<F>(f));
        return R(unexpect, error());
    }
    template <class F>
    constexpr auto and_then(F&& f) && {
        using R = remove_cvref_t<invoke_result_t<F>>;
        if (has_value()) return std::invoke(std::forward<F>(f));
        return R(unexpect, std::move(error()));
    }
    // On success the result is R(), so the callback should return an expected<void, G>, whose
    // default state is success.
    template <class F>
    constexpr auto or_else(F&& f) const& {
        using R = remove_cvref_t<invoke_result_t<F, const E&>>;
        if (has_value()) return R();
        return std::invoke(std::forward<F>(f), error());
    }
    template <class F>
    constexpr auto or_else(F&& f) && {
        using R = remove_cvref_t<invoke_result_t<F, E&&>>;
        if (has_value()) return R();
        return std::invoke(std::forward<F>(f), std::move(error()));
    }
    // Neither transform nor transform_error has an rvalue overload here, so a temporary also binds
    // to const& and its error is copied or read, not moved.
    template <class F>
    constexpr auto transform(F&& f) const& {
        using U = remove_cv_t<invoke_result_t<F>>;
        if (!has_value()) return expected<U, E>(unexpect, error());
        if constexpr (is_void_v<U>) {
            std::invoke(std::forward<F>(f));
            return expected<U, E>();
        } else {
            return expected<U, E>(in_place, std::invoke(std::forward<F>(f)));
        }
    }
    template <class F>
    constexpr auto transform_error(F&& f) const& {
        using G = remove_cv_t<invoke_result_t<F, const E&>>;
        if (has_value()) return expected<void, G>();
        return expected<void, G>(unexpect, std::invoke(std::forward<F>(f), error()));
    }

    // Two successes are equal with nothing further to compare; the || reaches the errors only when
    // both sides hold one, since the states were matched just before.
    template <class G>
    friend constexpr bool operator==(const expected& a, const expected<void, G>& b) {
        if (a.has_value() != b.has_value()) return false;
        return a.has_value() || a.error() == b.error();
    }
    template <class G>
    friend constexpr bool operator==(const expected& a, const unexpected<G>& u) {
        return !a.has_value() && a.error() == u.error();
    }

private:
    variant<monostate, E> v_;
};

}  // namespace std

#endif  // !__cpp_lib_expected
