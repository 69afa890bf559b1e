#pragma once
// The accessors of a type that is one of several kinds, held as a `std::variant`
// in its member `node`: `get_if<T>()`, `is<T>()`, `kind()` and `kind_of<T>`, the
// number `kind()` gives for kind `T`, a constant for the case labels of a `switch`.
// A type derives from `VariantAccess<Self>` (or `VariantAccess<Self, Enum>`,
// numbering its kinds by an enum in the variant's order); one whose `node` is
// private befriends it. The base has no equality: a defaulted one would let a type
// that has none of its own compare as always equal. Included by the heaviest
// headers of every layer, so it stays with what <variant> already brings.
#include <cstddef>
#include <type_traits>
#include <variant>

namespace zorva {
namespace detail {

template <class T, class V>
struct is_alternative : std::false_type {};
template <class T, template <class...> class V, class... Ts>
struct is_alternative<T, V<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};
// Whether `T` is one of the kinds of the variant `V`.
template <class T, class V>
inline constexpr bool is_alternative_v = is_alternative<T, V>::value;

// The place of `T` among the kinds of `V`; `T` must be one of them.
template <class T, class V>
struct kind_index;
template <class T, template <class...> class V, class... Ts>
struct kind_index<T, V<Ts...>> {
    static constexpr std::size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        std::size_t i = 0;
        while (!same[i]) ++i;
        return i;
    }();
};

}  // namespace detail

template <class Self, class Kind = std::size_t>
class VariantAccess {
public:
    template <class T>
    T* get_if() noexcept {
        return std::get_if<T>(&static_cast<Self&>(*this).node);
    }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&static_cast<const Self&>(*this).node);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(static_cast<const Self&>(*this).node);
    }
    // The kind's number: its place in the variant's order.
    Kind kind() const noexcept { return static_cast<Kind>(static_cast<const Self&>(*this).node.index()); }
    // The number of kind `T`, for a `switch` on kind().
    template <class T>
    static constexpr Kind kind_of = static_cast<Kind>(detail::kind_index<T, decltype(Self::node)>::value);
};

}  // namespace zorva
