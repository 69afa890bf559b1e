#pragma once
// The identity of the object a migration step is about. Operations recorded under equal keys
// form one step; the hash serves lookups only and never decides an order.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace zorva::diff {

namespace op_key {
// A module's schema.
struct Module {
    std::string module;
    friend bool operator==(const Module&, const Module&) = default;
};
// An enum type, a sequence or a domain.
struct Scalar {
    std::string module;
    std::string name;
    friend bool operator==(const Scalar&, const Scalar&) = default;
};
// One composite type, created or dropped.
struct TupleType {
    std::string module;
    std::string name;
    friend bool operator==(const TupleType&, const TupleType&) = default;
};
// The one step that rebuilds every changed composite type of a diff.
struct TupleTypeRebuild {
    friend bool operator==(const TupleTypeRebuild&, const TupleTypeRebuild&) = default;
};
// An object type's table, by its physical name.
struct Table {
    std::string module;
    std::string table;
    friend bool operator==(const Table&, const Table&) = default;
};
struct Function {
    std::string module;
    std::string name;
    friend bool operator==(const Function&, const Function&) = default;
};
// An interface view.
struct View {
    std::string module;
    std::string name;
    friend bool operator==(const View&, const View&) = default;
};
// A table's foreign keys, or its checks under "{table}#checks".
struct ForeignKey {
    std::string module;
    std::string table;
    friend bool operator==(const ForeignKey&, const ForeignKey&) = default;
};
}  // namespace op_key

struct OpKey {
    using Module = op_key::Module;
    using Scalar = op_key::Scalar;
    using TupleType = op_key::TupleType;
    using TupleTypeRebuild = op_key::TupleTypeRebuild;
    using Table = op_key::Table;
    using Function = op_key::Function;
    using View = op_key::View;
    using ForeignKey = op_key::ForeignKey;

    std::variant<Module, Scalar, TupleType, TupleTypeRebuild, Table, Function, View, ForeignKey> value;

    template <class Alternative>
        requires std::is_constructible_v<decltype(value), Alternative&&>
    OpKey(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

    // "module", "scalar", "tuple_type" (both composite variants), "table", "function", "view"
    // or "foreign_key".
    std::string_view kind() const noexcept;

    friend bool operator==(const OpKey&, const OpKey&) = default;
};

struct OpKeyHash {
    std::size_t operator()(const OpKey& key) const noexcept;
};

}  // namespace zorva::diff
