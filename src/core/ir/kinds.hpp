#pragma once
// The common surface of every IR type that is one of several kinds: built from
// any kind's payload (a record held boxed is boxed on the way in), and asked which
// kind it is through its base `VariantAccess<Self>` (common/variant_access.hpp).
//
// Every member that builds, copies, moves or destroys a `Node` is only declared
// here; core/ir/kinds.cpp defines them (expr.cpp those of IrExpr). Defined in the
// class, each would instantiate, in every file that builds or drops one value, the
// special members of all the variant's kinds and of the records under them down
// to the next kinds type, so that a file building one select paid for most of the
// tree. A payload therefore crosses into kinds.cpp by address, with its kind's
// number, and a table there holds one builder per kind.
#include <cstddef>
#include <type_traits>
#include <utility>

#include "common/variant_access.hpp"
#include "core/ir/box.hpp"

namespace zorva::ir::detail {

using ::zorva::detail::is_alternative_v;
using ::zorva::detail::kind_index;

// What becomes of the payload: the kind's own value, or a record that the kind
// holds in a Box.
enum class Take : unsigned char { Copy, Move, CopyIntoBox, MoveIntoBox };

// A payload on its way into a node of kind `index`; read only during the call
// that takes it.
struct KindArg {
    std::size_t index;
    void* payload;
    Take take;
};

template <class Kind, class Node, bool Boxed, class T>
KindArg kind_arg(T&& v) noexcept {
    constexpr bool move = !std::is_lvalue_reference_v<T>;
    constexpr Take take = Boxed ? (move ? Take::MoveIntoBox : Take::CopyIntoBox) : (move ? Take::Move : Take::Copy);
    // A const payload is only ever copied from.
    return {kind_index<Kind, Node>::value, const_cast<void*>(static_cast<const void*>(&v)), take};
}

}  // namespace zorva::ir::detail

// `Node` must be declared before the macro is used, and the type derive from
// `VariantAccess<Self>`. The default is the first kind
// with its members' defaults, unless the type says otherwise.
#define ZORVA_IR_KINDS(Self)                                                                                 \
    Self();                                                                                                  \
    Self(const Self&);                                                                                       \
    Self(Self&&) noexcept;                                                                                   \
    Self& operator=(const Self&);                                                                            \
    Self& operator=(Self&&) noexcept;                                                                        \
    ~Self();                                                                                                 \
    explicit Self(Node n);                                                                                   \
    template <class T_>                                                                                      \
        requires ::zorva::ir::detail::is_alternative_v<std::remove_cvref_t<T_>, Node>                        \
    Self(T_&& v) /* NOLINT(google-explicit-constructor) */                                                   \
        : Self(::zorva::ir::detail::kind_arg<std::remove_cvref_t<T_>, Node, false>(std::forward<T_>(v))) {}  \
    template <class T_>                                                                                      \
        requires ::zorva::ir::detail::is_alternative_v<::zorva::ir::Box<std::remove_cvref_t<T_>>, Node>      \
    Self(T_&& rec) /* NOLINT(google-explicit-constructor) */                                                 \
        : Self(::zorva::ir::detail::kind_arg<::zorva::ir::Box<std::remove_cvref_t<T_>>, Node, true>(         \
              std::forward<T_>(rec))) {}                                                                     \
                                                                                                             \
private:                                                                                                     \
    explicit Self(::zorva::ir::detail::KindArg a);                                                           \
                                                                                                             \
public:
