#pragma once
// Internal to the IR's implementation: the definitions of the members that
// ZORVA_IR_KINDS only declares (see core/ir/kinds.hpp). Only the files that define
// a kinds type's members include it.
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/ir/ir.hpp"

namespace zorva::ir::detail {

template <class K>
struct boxed_record {
    using type = void;
};
template <class T>
struct boxed_record<Box<T>> {
    using type = T;
};

template <class Node, std::size_t I>
Node make_kind(void* payload, Take take) {
    using K = std::variant_alternative_t<I, Node>;
    using R = typename boxed_record<K>::type;
    if constexpr (!std::is_void_v<R>) {
        if (take == Take::CopyIntoBox) return Node(std::in_place_index<I>, K(*static_cast<const R*>(payload)));
        if (take == Take::MoveIntoBox) return Node(std::in_place_index<I>, K(std::move(*static_cast<R*>(payload))));
    }
    if (take == Take::Copy) return Node(std::in_place_index<I>, *static_cast<const K*>(payload));
    return Node(std::in_place_index<I>, std::move(*static_cast<K*>(payload)));
}

// The node of kind `a.index` built from the payload: one function per kind, chosen
// through a table.
template <class Node>
Node make_node(KindArg a) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        static constexpr Node (*kMakers[])(void*, Take) = {&make_kind<Node, I>...};
        return kMakers[a.index](a.payload, a.take);
    }(std::make_index_sequence<std::variant_size_v<Node>>{});
}

}  // namespace zorva::ir::detail

#define ZORVA_IR_DEFINE_KIND_NODE(Self)        \
    Self::Self(Node n) : node(std::move(n)) {} \
    Self::Self(::zorva::ir::detail::KindArg a) : node(::zorva::ir::detail::make_node<Node>(a)) {}

#define ZORVA_IR_DEFINE_KIND_COPIES(Self)             \
    Self::Self(const Self&) = default;                \
    Self::Self(Self&&) noexcept = default;            \
    Self& Self::operator=(const Self&) = default;     \
    Self& Self::operator=(Self&&) noexcept = default; \
    Self::~Self() = default;

#define ZORVA_IR_DEFINE_KIND_DEFAULTS(Self) \
    Self::Self() = default;                 \
    ZORVA_IR_DEFINE_KIND_COPIES(Self)       \
    ZORVA_IR_DEFINE_KIND_NODE(Self)
