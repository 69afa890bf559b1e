// Debug text of shape pointers and the ways links are joined.
#include <variant>

#include "core/ir/debug_detail.hpp"

namespace zorva::ir::dbg {

// Visits the variant in `node` and picks the label by the alternative's type; rec is given that
// label, then field names and values in turn. Each name is a hand-written literal paired with its
// value by position, so renaming or reordering a field means changing both halves together.
void put(std::string& out, const IrMultiLinkJoin& v) {
    using J = IrMultiLinkJoin;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The tests need the decayed type, since `x` is a const reference and is_same_v would
            // not match it. Whatever fails all three tests lands in the last branch: a new
            // alternative without `owner_col` and `current_col` stops the build there, while one
            // that has the same fields would be printed as BacklinkJunction.
            if constexpr (std::is_same_v<T, J::Standard>)
                rec(out, "Standard", "junction", x.junction);
            else if constexpr (std::is_same_v<T, J::Through>)
                rec(out, "Through", "junction", x.junction, "source_col",
                    x.source_col, "target_col", x.target_col);
            else if constexpr (std::is_same_v<T, J::BacklinkFk>) rec(out, "BacklinkFk", "fk_col", x.fk_col);
            else
                rec(out, "BacklinkJunction", "junction", x.junction, "owner_col",
                    x.owner_col, "current_col", x.current_col);
        },
        v.node);
}

void put(std::string& out, const IrSingleLinkCorrelation& v) {
    using C = IrSingleLinkCorrelation;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // A correlation that is not Fk must offer `join` and `target_pk`, or this branch does
            // not compile.
            if constexpr (std::is_same_v<T, C::Fk>)
                rec(out, "Fk", "fk_column", x.fk_column, "target_pk", x.target_pk);
            else rec(out, "Junction", "join", x.join, "target_pk", x.target_pk);
        },
        v.node);
}

void put(std::string& out, const IrLinkProp& v) { rec(out, "IrLinkProp", "name", v.name); }

void put(std::string& out, const IrScalarPointer& v) {
    rec(out, "IrScalarPointer", "alias", v.alias, "column", v.column, "pg_type", v.pg_type, "tuple_shape",
        v.tuple_shape, "marker_offset", v.marker_offset, "implicit_id", v.implicit_id);
}

void put(std::string& out, const IrSingleLinkPointer& v) {
    rec(out, "IrSingleLinkPointer", "alias", v.alias, "correlation", v.correlation, "subquery", v.subquery,
        "link_properties", v.link_properties, "marker_offset", v.marker_offset);
}

void put(std::string& out, const IrMultiLinkPointer& v) {
    rec(out, "IrMultiLinkPointer", "alias", v.alias, "join", v.join, "subquery", v.subquery, "link_properties",
        v.link_properties, "marker_offset", v.marker_offset, "single", v.single);
}

void put(std::string& out, const IrComputedPointer& v) {
    rec(out, "IrComputedPointer", "alias", v.alias, "expr", v.expr, "marker_offset", v.marker_offset);
}

void put(std::string& out, const IrScalarSetPointer& v) {
    rec(out, "IrScalarSetPointer", "alias", v.alias, "source", v.source, "poly_implementors", v.poly_implementors,
        "poly_columns", v.poly_columns, "bool_expr", v.bool_expr);
}

void put(std::string& out, const IrAssertedPointer& v) {
    rec(out, "IrAssertedPointer", "fn_name", v.fn_name, "inner", v.inner, "check", v.check, "message", v.message);
}

void put(std::string& out, const IrShapePointer& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Five of the six alternatives (the count is asserted in expr.cpp) are tested by type,
            // which leaves IrAssertedPointer for the final branch. A seventh alternative needs a
            // test of its own here, or it would be labelled Asserted too. tup takes the label and
            // the pointer without a field name.
            if constexpr (std::is_same_v<T, IrScalarPointer>) tup(out, "Scalar", x);
            else if constexpr (std::is_same_v<T, IrSingleLinkPointer>) tup(out, "SingleLink", x);
            else if constexpr (std::is_same_v<T, IrMultiLinkPointer>) tup(out, "MultiLink", x);
            else if constexpr (std::is_same_v<T, IrComputedPointer>) tup(out, "Computed", x);
            else if constexpr (std::is_same_v<T, IrScalarSetPointer>) tup(out, "ScalarSet", x);
            else tup(out, "Asserted", x);
        },
        v.node);
}

}  // namespace zorva::ir::dbg
