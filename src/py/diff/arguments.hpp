#pragma once
// The Python shapes the diff functions and classes share: schemas and snapshots as arguments,
// renames and fills as sequences of 4-tuples of str, input overrides as a dict, operations as
// (sql, non_transactional) tuples.
#include <optional>
#include <vector>

#include "core/diff/diff_op.hpp"
#include "core/diff/migration_diff.hpp"
#include "core/diff/migration_step.hpp"
#include "core/diff/renames.hpp"
#include "py/bind/bind.hpp"
#include "py/diff/db_state.hpp"
#include "py/schema/classes.hpp"

namespace zorva::py::diff_args {

inline constexpr auto schema = instance<schema_classes::SchemaDescriptorClass>;
inline constexpr auto maybe_schema = opt(instance<schema_classes::SchemaDescriptorClass>);
inline constexpr auto db_state = instance<DbStateClass>;

// The schema record of an optional schema argument, or null.
inline const zorva::schema::SchemaDescriptor* schema_or_null(
    const std::optional<Obj<schema_classes::SchemaDescriptorClass>>& arg) noexcept {
    return arg ? &(*arg)->schema : nullptr;
}

// A sequence (not a str) of tuples of exactly four str.
struct TypeRenamesConverter {
    std::vector<diff::TypeRename> operator()(PyObject* obj) const;
};
struct ColRenamesConverter {
    std::vector<diff::ColRename> operator()(PyObject* obj) const;
};
struct FillsConverter {
    std::vector<diff::Fill> operator()(PyObject* obj) const;
};
inline constexpr TypeRenamesConverter type_renames{};
inline constexpr ColRenamesConverter col_renames{};
inline constexpr FillsConverter fills{};

// A dict whose keys and values are str.
struct OverridesConverter {
    diff::InputOverrides operator()(PyObject* obj) const;
};
inline constexpr OverridesConverter overrides{};

// A new list of (sql, non_transactional) tuples, in order.
Ref operations(const std::vector<diff::DiffOp>& ops);

// A new tuple of the given objects.
template <class... R>
Ref tuple(const R&... items) {
    return Ref::checked(PyTuple_Pack(sizeof...(R), items.get()...));
}

}  // namespace zorva::py::diff_args
