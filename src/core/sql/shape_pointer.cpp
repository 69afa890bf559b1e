/*
 * Turns one pointer of an object's shape into the SQL text of its slot, paired with the node that
 * tells the decoder how to read that slot. emit_shape_pointer picks the emitter by pointer kind;
 * an assertion calls back into it for the pointer it wraps, so assertions nest to any depth.
 * Single links and the select over a step's CTE build a whole record through append_record and
 * describe it with an object node. Text and node are made together and must agree on slot order,
 * since the decoder finds values by position.
 */
#include "core/sql/shape_pointer.hpp"

#include "common/sql_quote.hpp"
#include "core/error/internal_error.hpp"
#include "core/sql/assertion.hpp"
#include "core/sql/clauses.hpp"
#include "core/sql/emit.hpp"
#include "core/sql/fanout.hpp"
#include "core/sql/multi_link.hpp"
#include "core/sql/scalar_column.hpp"
#include "core/sql/shape_build.hpp"
#include "core/sql/source_ref.hpp"

namespace zorva::sql {
namespace {

// Whether the innermost pointer under any assertions yields one object record.
bool yields_single_object(const ir::IrShapePointer& pointer) {
    // Assertions can wrap assertions, and none of them changes the kind of value, so they are
    // peeled off until a plain pointer is left.
    const ir::IrShapePointer* p = &pointer;
    while (const auto* asserted = p->get_if<ir::Box<ir::IrAssertedPointer>>()) p = &(*asserted)->inner;
    if (p->is<ir::IrSingleLinkPointer>()) return true;
    if (const auto* computed = p->get_if<ir::IrComputedPointer>()) {
        // A multi union is left out here, so emit_asserted uses its text without the ARRAY prefix.
        if (const auto* u = computed->expr.get_if<ir::IrExpr::ObjectPathUnion>()) return !u->multi;
        return computed->expr.is<ir::IrExpr::ObjectPathSubquery>();
    }
    return false;
}

ColumnAndNode emit_computed(const ir::IrComputedPointer& p, std::size_t position) {
    ShapeNode node = expr_shape_node(p.alias, position, p.expr);
    // The decoder reads an object's own pointers by slot: a value that would be
    // taken as it is at the root is read from its slot here.
    if (node.is<ShapeNode::RawScalar>()) node = ShapeNode::Scalar{p.alias, position};
    std::string column = emit_expr(p.expr);
    // A string literal is of no type in the record: a DISTINCT or a set
    // operation over such records finds no comparison for it.
    if (const auto* literal = p.expr.get_if<ir::IrLiteral>(); literal && literal->value.index() == 0) column += "::text";
    return {std::move(column), std::move(node)};
}

ColumnAndNode emit_scalar_set(const ir::IrScalarSetPointer& p, std::size_t position) {
    std::string from;
    if (!p.poly_implementors.empty()) {
        // The union takes the source's own alias, so the expression below reads its columns the
        // same way as from a plain table.
        from = "(\n" + emit_poly_union(p.poly_implementors, p.poly_columns) + "\n) AS " + qi(p.source.alias);
    } else {
        from = source_ref(p.source) + " AS " + qi(p.source.alias);
    }
    // array_agg over no rows gives NULL, so COALESCE turns that into an empty array. Each value is
    // wrapped in a record of one field, which the element node reads at slot 0.
    std::string column = "(SELECT COALESCE(array_agg(ROW(";
    column += emit_expr(p.bool_expr);
    column += ")::record), ARRAY[]::record[]) FROM ";
    column += from;
    column += ')';
    return {std::move(column), array_node(p.alias, position, ShapeNode::Scalar{"", 0})};
}

ColumnAndNode emit_asserted(const ir::IrAssertedPointer& p, std::string_view outer_alias, std::size_t position) {
    // The inner node is returned unchanged: the assertion alters only the SQL around the value,
    // not its shape or slot.
    auto [inner, node] = emit_shape_pointer(p.inner, outer_alias, position);
    std::string tested;
    if (p.check) {
        std::string check = emit_shape_pointer(*p.check, outer_alias, position).first;
        // A single object's text is a parenthesised sub-select, so the prefix makes it
        // `ARRAY(SELECT ...)`: an empty array for no row, one element for one row. Without a
        // separate check, any other value is read back as "_a"."v", which saves writing its
        // expression twice.
        tested = yields_single_object(*p.check) ? "ARRAY" + check : std::move(check);
    } else {
        tested = yields_single_object(p.inner) ? "ARRAY" + inner : std::string("\"_a\".\"v\"");
    }
    std::string column = "(SELECT \"_a\".\"v\" FROM (SELECT ";
    column += inner;
    // Only the helper's check matters here; an element it hands back is made an
    // array so that cardinality() takes it.
    const bool element = assertion_returns_element(p.fn_name);
    // An array's cardinality is never below 0, so this condition rejects no array by its length;
    // it is there to make the query call the helper. For an array helper the text becomes
    // `cardinality("_zorva"."f"(x::text[])) >= 0`, for an element helper
    // `cardinality(ARRAY["_zorva"."f"(x::text[])]) >= 0`.
    column += " AS \"v\") AS \"_a\"\n                     WHERE cardinality(";
    column += element ? "ARRAY[\"_zorva\"." : "\"_zorva\".";
    column += qi(p.fn_name);
    column += '(';
    column += tested;
    column += "::text[]";
    if (p.message) {
        column += ", (";
        column += emit_expr(*p.message);
        column += ")::text";
    }
    // The closing brackets must match the opening chosen above: the helper call, then the array if
    // there is one, then cardinality and the outer sub-select.
    column += element ? ")]) >= 0)" : ")) >= 0)";
    return {std::move(column), std::move(node)};
}

}  // namespace

void append_record(std::string& out, const std::vector<std::string>& slots, std::string_view inner,
                   std::string_view outer) {
    if (slots.empty()) {
        out += "ROW()";
        return;
    }
    out += slots.size() == 1 ? "ROW(\n" : "(\n";
    // The comma goes before every slot but the first, so slots a and b give `(a, b)`, each on its
    // own line. Only a slot's first line gets the indent.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i) out += ",\n";
        out += inner;
        out += slots[i];
    }
    out += '\n';
    out += outer;
    out += ')';
}

ColumnAndNode emit_shape_pointer(const ir::IrShapePointer& pointer, std::string_view outer_alias,
                                 std::size_t position) {
    using P = ir::IrShapePointer;
    switch (pointer.kind()) {
        case P::kind_of<ir::IrScalarPointer>:
            return emit_scalar(*pointer.get_if<ir::IrScalarPointer>(), outer_alias, position);
        case P::kind_of<ir::IrSingleLinkPointer>:
            return emit_single_link(*pointer.get_if<ir::IrSingleLinkPointer>(), outer_alias, position);
        case P::kind_of<ir::IrMultiLinkPointer>:
            return emit_multi_link(*pointer.get_if<ir::IrMultiLinkPointer>(), outer_alias, position);
        case P::kind_of<ir::IrComputedPointer>: return emit_computed(*pointer.get_if<ir::IrComputedPointer>(), position);
        case P::kind_of<ir::IrScalarSetPointer>:
            return emit_scalar_set(*pointer.get_if<ir::IrScalarSetPointer>(), position);
        // The default takes whatever is left to be an assertion, so a new pointer kind needs its
        // own case above; otherwise get_if finds no box to dereference.
        default: return emit_asserted(**pointer.get_if<ir::Box<ir::IrAssertedPointer>>(), outer_alias, position);
    }
}

ColumnAndNode emit_single_link(const ir::IrSingleLinkPointer& p, std::string_view outer_alias, std::size_t position) {
    const auto& sub = p.subquery;
    const auto* bound = sub.rows.size() == 1 ? sub.rows[0].get_if<ir::IrRowSource::Bound>() : nullptr;
    if (bound == nullptr) error::unreachable("single-link subquery is always schema-bound");
    const auto& target = bound->source;
    // The link's own properties go into the record along with the target's pointers, and the slots
    // and nodes come from the same call so that they stay in step.
    auto [slots, nodes] = linked_record(target, bound->shape, p.link_properties);
    LinkJoin join;
    using C = ir::IrSingleLinkCorrelation;
    if (const auto* fk = p.correlation.get_if<C::Fk>()) {
        const std::string ta = qi(target.alias);
        join.from = "FROM " + source_ref(target) + " AS " + ta;
        // The outer row holds the key, for example `"b"."author_id" = "a"."id"`. A null key
        // matches nothing, and the sub-select then gives NULL.
        join.where = qi(outer_alias) + "." + qi(fk->fk_column) + " = " + ta + "." + qi(fk->target_pk);
    } else {
        const auto& junction = p.correlation.get_if<C::Junction>()->join;
        if (!junction.is<ir::IrMultiLinkJoin::Standard>() && !junction.is<ir::IrMultiLinkJoin::Through>()) {
            error::unreachable("a junction-backed single link's own forward join is always Standard or Through");
        }
        join = link_join(junction, target, outer_alias);
    }
    // These are references into `join`, so the filter appended below extends the join's own
    // condition.
    auto& [from, condition] = join;
    if (sub.filter) {
        condition += " AND ";
        condition += emit_expr(*sub.filter);
    }

    std::string column = "(SELECT ";
    append_record(column, slots, "        ", "    ");
    column += "\n    ";
    column += from;
    column += "\n    WHERE ";
    column += condition;
    if (!sub.order_by.empty()) {
        column += "\n    ORDER BY ";
        append_sort_items(column, sub.order_by);
    }
    column += ')';
    // Optional, because a sub-select that finds no row gives NULL in this slot.
    return {std::move(column), object_node(p.alias, target.row_kind.object_type_name(), position,
                                           Cardinality::Optional, std::move(nodes), bound->shape)};
}

SelectFromCte shape_select_from_cte(const ir::IrSource& target, const std::vector<ir::IrShapePointer>& pointers,
                                    std::string_view step_name) {
    if (pointers.empty()) return {ShapeNode::Scalar{"", 0}, std::nullopt};
    // The FROM below names only the step, so the target's alias is not in scope and an empty one
    // is passed. Two pointers make three slots, with the type name first.
    auto [slots, nodes] = object_record(type_disc(target.row_kind.object_type_name()), pointers, "");
    std::string sql = "SELECT ";
    append_record(sql, slots, "    ", "");
    sql += " AS result\nFROM ";
    sql += qi(step_name);
    // This is the root of the result, hence no name and position 0; it is Required because each
    // row of the step yields a record.
    return {object_node("", target.row_kind.object_type_name(), 0, Cardinality::Required, std::move(nodes), pointers),
            std::move(sql)};
}

}  // namespace zorva::sql
