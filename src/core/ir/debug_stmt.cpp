// Debug text of statements, their row sources and the compiler's output.
#include <array>
#include <variant>

#include "core/ir/debug_detail.hpp"

namespace zorva::ir::dbg {

void put(std::string& out, const IrPolyImplementor& v) {
    rec(out, "IrPolyImplementor", "type_name", v.type_name, "table", v.table);
}

void put(std::string& out, const IrPolyFanout& v) {
    rec(out, "IrPolyFanout", "implementors", v.implementors, "columns", v.columns);
}

void put(std::string& out, const IrSource::Table& v) { rec(out, "Table", "module", v.module, "name", v.name); }

void put(std::string& out, const IrSource::Written& v) {
    rec(out, "Written", "table", v.table, "source_col", v.source_col, "target_col", v.target_col, "rows_step",
        v.rows_step, "replaced", v.replaced, "written_steps", v.written_steps, "removed_steps", v.removed_steps);
}

// Adds no label for the variant itself: the text is that of the table or of the written rows it
// holds.
void put(std::string& out, const std::variant<IrSource::Table, IrSource::Written>& v) {
    if (const auto* table = std::get_if<IrSource::Table>(&v)) return put(out, *table);
    // std::get throws std::bad_variant_access if the variant holds neither alternative, so a
    // valueless one is reported instead of printed.
    put(out, std::get<IrSource::Written>(v));
}

// Prints where a source's rows come from. Table and Written have their own overloads and are
// passed on to them; the remaining alternatives have their fields listed here, the last branch
// taking the one with `parts` and `columns`.
void put(std::string& out, const IrSource::From& v) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // A Written sits behind a Box and is dereferenced before printing, so its text is the
            // same as for an unboxed one. The box must therefore hold a value when this runs.
            if constexpr (std::is_same_v<T, IrSource::Table>)
                put(out, x);
            else if constexpr (std::is_same_v<T, Box<IrSource::Written>>)
                put(out, *x);
            else if constexpr (std::is_same_v<T, IrSource::Cte>)
                rec(out, "Cte", "name", x.name);
            else if constexpr (std::is_same_v<T, IrSource::LoopRow>)
                rec(out, "LoopRow", "name", x.name);
            else
                rec(out, "Inherited", "parts", x.parts, "columns", x.columns);
        },
        v);
}

// The case labels are compile-time kind numbers, so two cases for one kind would not build. Within
// a case the matching get_if cannot return null, which is why its result is dereferenced without a
// test.
void put(std::string& out, const RowKind& v) {
    switch (v.kind()) {
    case RowKind::kind_of<RowKind::Objects>: return rec(out, "Objects", "type", v.get_if<RowKind::Objects>()->type);
    case RowKind::kind_of<RowKind::SearchHits>: {
        const auto& hits = *v.get_if<RowKind::SearchHits>();
        // Assembled by hand because the search kind is to appear as a bare word, not as a quoted
        // or numbered value. The literal opens the brace and names both fields, put adds the type,
        // and the closing literal ends the record: a vector search gives "SearchHits { search:
        // Vector, type: ", then the type, then " }". A search value other than Vector prints as
        // Fts.
        out += hits.search == RowKind::Search::Vector ? "SearchHits { search: Vector, type: "
                                                      : "SearchHits { search: Fts, type: ";
        put(out, hits.type);
        out += " }";
        return;
    }
    case RowKind::kind_of<RowKind::Values>: return rec(out, "Values", "pg_type", v.get_if<RowKind::Values>()->pg_type);
    case RowKind::kind_of<RowKind::JunctionRows>: {
        const auto& rows = *v.get_if<RowKind::JunctionRows>();
        return rec(out, "JunctionRows", "module", rows.module, "link", rows.link);
    }
    // Catches the kinds without a case above. A kind added to RowKind would also come out as None
    // until it gets its own case.
    default: return rec(out, "None");
    }
}

void put(std::string& out, const IrSource& v) {
    rec(out, "IrSource", "row_kind", v.row_kind, "from", v.from, "alias", v.alias, "poly", v.poly);
}

void put(std::string& out, const IrSort& v) {
    rec(out, "IrSort", "expr", v.expr, "direction", v.direction, "nulls", v.nulls, "shape_value", v.shape_value);
}

void put(std::string& out, const IrLockClause& v) {
    rec(out, "IrLockClause", "strength", v.strength, "wait", v.wait);
}

void put(std::string& out, const IrSelect& v) {
    rec(out, "IrSelect", "rows", v.rows, "filter", v.filter, "order_by", v.order_by, "offset", v.offset, "limit",
        v.limit, "distinct", v.distinct, "dml_source", v.dml_source, "polymorphic", v.polymorphic,
        "poly_implementors", v.poly_implementors, "poly_columns", v.poly_columns, "lock", v.lock);
}

// A bound source prints its fields by name, while a free expression is a single unnamed value and
// so goes through tup.
void put(std::string& out, const IrRowSource& v) {
    if (const auto* bound = v.get_if<IrRowSource::Bound>()) {
        rec(out, "Bound", "source", bound->source, "shape", bound->shape);
    } else {
        // Reached when the source is not Bound; std::get throws if `node` does not hold an
        // IrFreeExpr, so no other content can be printed under this label.
        tup(out, "Free", std::get<IrFreeExpr>(v.node));
    }
}

void put(std::string& out, const IrPathJoin& v) {
    using J = IrPathJoin;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Six joins exist, as asserted in expr.cpp, and five are tested by type, so the last
            // branch is BacklinkMulti. The field lists differ on purpose: the present and skipped
            // flags are named after the target in Single and Multi but after the owner in
            // BacklinkMulti, and a label has to follow the member it prints.
            if constexpr (std::is_same_v<T, J::Single>)
                rec(out, "Single", "source_alias", x.source_alias, "fk_col", x.fk_col, "target", x.target, "target_present",
                    x.target_present, "source_indexed", x.source_indexed);
            else if constexpr (std::is_same_v<T, J::Multi>)
                rec(out, "Multi", "source_alias", x.source_alias, "junction_alias", x.junction_alias, "join", x.join,
                    "target", x.target, "target_present", x.target_present, "target_skipped", x.target_skipped);
            else if constexpr (std::is_same_v<T, J::BacklinkSingle>)
                rec(out, "BacklinkSingle", "source_alias", x.source_alias, "fk_col", x.fk_col, "target", x.target,
                    "owner_indexed", x.owner_indexed);
            else if constexpr (std::is_same_v<T, J::Function>)
                rec(out, "Function", "fn_module", x.fn_module, "fn_name", x.fn_name, "args", x.args, "target",
                    x.target);
            else if constexpr (std::is_same_v<T, J::Lateral>) rec(out, "Lateral", "inner", x.inner, "target", x.target);
            else
                rec(out, "BacklinkMulti", "source_alias", x.source_alias, "junction_alias", x.junction_alias,
                    "junction", x.junction, "owner_col", x.owner_col, "current_col",
                    x.current_col, "target", x.target, "owner_present", x.owner_present,
                    "owner_skipped", x.owner_skipped);
        },
        v.node);
}

// An object result names its fields, whereas a scalar result is a tuple of two values told apart
// by position: first the value, then its tuple shape. Swapping them would change the meaning of
// the text without a compile error.
void put(std::string& out, const IrPathResult& v) {
    if (const auto* obj = v.get_if<IrPathResult::Object>()) {
        rec(out, "Object", "alias", obj->alias, "type_name", obj->type_name, "shape", obj->shape);
    } else {
        const auto& s = std::get<IrPathResult::Scalar>(v.node);
        tup(out, "Scalar", s.value, s.tuple_shape);
    }
}

void put(std::string& out, const IrPathSelect& v) {
    rec(out, "IrPathSelect", "root", v.root, "joins", v.joins, "result", v.result, "filter", v.filter, "order_by",
        v.order_by, "offset", v.offset, "limit", v.limit, "distinct", v.distinct, "poly_implementors",
        v.poly_implementors);
}

void put(std::string& out, const IrFunctionSelect& v) {
    rec(out, "IrFunctionSelect", "fn_module", v.fn_module, "fn_name", v.fn_name, "fn_args", v.fn_args, "alias",
        v.alias, "type_name", v.type_name, "polymorphic", v.polymorphic, "poly_implementors", v.poly_implementors,
        "poly_columns", v.poly_columns, "shape", v.shape, "filter", v.filter, "order_by", v.order_by, "offset",
        v.offset, "limit", v.limit, "distinct", v.distinct);
}

void put(std::string& out, const IrGroupProjection& v) {
    rec(out, "IrGroupProjection", "pointers", v.pointers, "order_by", v.order_by, "offset", v.offset, "limit",
        v.limit);
}

// Projection carries data and is printed with it. The other outcomes have nothing to show beyond
// their name, so rec is called with a label and no fields.
void put(std::string& out, const IrGroupOutput& v) {
    if (const auto* p = v.get_if<IrGroupOutput::Projection>()) {
        tup(out, "Projection", p->projection);
    } else {
        // Whatever is neither Projection nor Groups prints as Elements, so a further output kind
        // would need its own test before this line.
        rec(out, v.is<IrGroupOutput::Groups>() ? "Groups" : "Elements");
    }
}

void put(std::string& out, const IrGroup& v) {
    // The key links are stored as a narrower type than IrPathJoin. Each is copied into an
    // IrPathJoin, in the same order, so that the list prints through the path join overload above
    // and a link looks the same here as among the joins of a path select. The copies live until
    // this function returns, and `v` is left unchanged.
    std::vector<IrPathJoin> key_links;
    for (const auto& link : v.key_links) key_links.push_back(IrPathJoin{link});
    rec(out, "IrGroup", "source", v.source, "shape", v.shape, "keys", v.keys, "key_links", key_links, "filter", v.filter,
        "order_by", v.order_by, "offset", v.offset, "limit", v.limit, "output", v.output);
}

void put(std::string& out, const IrVectorSearch& v) {
    rec(out, "IrVectorSearch", "source", v.source, "vector_col", v.vector_col, "distance_op", v.distance_op,
        "query_expr", v.query_expr, "object_shape", v.object_shape, "filter", v.filter, "order_by_distance",
        v.order_by_distance, "offset", v.offset, "limit", v.limit, "inference_query_param_name",
        v.inference_query_param_name, "inference_query_literal", v.inference_query_literal, "inference_model",
        v.inference_model, "inference_type_name", v.inference_type_name, "inference_index_name",
        v.inference_index_name);
}

void put(std::string& out, const IrFtsSearch& v) {
    rec(out, "IrFtsSearch", "source", v.source, "backend", v.backend, "search_col", v.search_col, "tsquery_fn",
        v.tsquery_fn, "query_expr", v.query_expr, "object_shape", v.object_shape, "filter", v.filter,
        "order_by_rank", v.order_by_rank, "offset", v.offset, "limit", v.limit, "deferred_index_name",
        v.deferred_index_name, "deferred_query_param_name", v.deferred_query_param_name, "deferred_query_literal",
        v.deferred_query_literal, "deferred_ids_param", v.deferred_ids_param, "deferred_scores_param",
        v.deferred_scores_param);
}

void put(std::string& out, const IrConflict& v) {
    rec(out, "IrConflict", "on", v.on, "do_update", v.do_update, "do_update_where", v.do_update_where);
}

void put(std::string& out, const IrRewrite& v) { rec(out, "IrRewrite", "column", v.column, "expr", v.expr); }

void put(std::string& out, const SearchEnqueueInfo& v) {
    rec(out, "SearchEnqueueInfo", "type_name", v.type_name, "index_name", v.index_name, "operation", v.operation,
        "backend", v.backend);
}

void put(std::string& out, const VectorEnqueueInfo& v) {
    rec(out, "VectorEnqueueInfo", "type_name", v.type_name, "index_name", v.index_name);
}

void put(std::string& out, const IrMultiLinkClear& v) {
    rec(out, "IrMultiLinkClear", "junction_table", v.junction_table, "module", v.module, "source_col", v.source_col);
}

// The label tells the alternatives apart even where their payloads share a member name: Select and
// Function both print `x.select`, and without the label a reader could not tell which of the two
// was stored.
void put(std::string& out, const IrMultiLinkValueSource& v) {
    using S = IrMultiLinkValueSource;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Union passes its operands left first, then right, with no names, so their order is
            // the only thing that distinguishes them. The last branch needs `fn_name`, `inner` and
            // `message`; an added alternative lacking them fails to compile instead of being
            // mislabelled.
            if constexpr (std::is_same_v<T, S::CteRef>) tup(out, "CteRef", x.cte);
            else if constexpr (std::is_same_v<T, S::Select>) tup(out, "Select", x.select);
            else if constexpr (std::is_same_v<T, S::PathSelect>) tup(out, "PathSelect", x.path);
            else if constexpr (std::is_same_v<T, S::Function>) tup(out, "Function", x.select);
            else if constexpr (std::is_same_v<T, S::Union>) tup(out, "Union", x.left, x.right);
            else rec(out, "Asserted", "fn_name", x.fn_name, "inner", x.inner, "message", x.message);
        },
        v.node);
}

void put(std::string& out, const IrMultiLinkValues& v) {
    rec(out, "IrMultiLinkValues", "source", v.source, "link_props", v.link_props);
}

void put(std::string& out, const IrMultiLinkMutation& v) {
    rec(out, "IrMultiLinkMutation", "junction_table", v.junction_table, "module", v.module, "source_col",
        v.source_col, "target_col", v.target_col, "values", v.values, "single", v.single);
}

void put(std::string& out, const IrInsert& v) {
    rec(out, "IrInsert", "guard", v.guard, "target", v.target, "assignments", v.assignments, "unless_conflict",
        v.unless_conflict, "rewrites", v.rewrites, "returning", v.returning, "enqueue_vector", v.enqueue_vector,
        "enqueue_search", v.enqueue_search, "multi_link_appends", v.multi_link_appends, "id_default_sql",
        v.id_default_sql, "nested_ctes", v.nested_ctes);
}

void put(std::string& out, const IrUpdate& v) {
    rec(out, "IrUpdate", "target", v.target, "filter", v.filter, "assignments", v.assignments, "rewrites", v.rewrites,
        "returning", v.returning, "enqueue_vector", v.enqueue_vector, "enqueue_search", v.enqueue_search,
        "poly_implementors", v.poly_implementors, "poly_columns", v.poly_columns, "multi_link_clears",
        v.multi_link_clears, "multi_link_replaces", v.multi_link_replaces, "multi_link_appends",
        v.multi_link_appends, "multi_link_removals", v.multi_link_removals, "nested_ctes", v.nested_ctes);
}

void put(std::string& out, const IrDelete& v) {
    rec(out, "IrDelete", "target", v.target, "filter", v.filter, "returning", v.returning, "poly_implementors",
        v.poly_implementors, "poly_columns", v.poly_columns, "enqueue_search", v.enqueue_search);
}

void put(std::string& out, const IrForIterator& v) {
    using I = IrForIterator;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Values and SetReturning both carry a `pg_type`, while Query has a `scalar` flag in
            // its place. The final branch accepts whatever has `expr` and `pg_type`, so a new
            // iterator of that form would need a test before it.
            if constexpr (std::is_same_v<T, I::Values>) rec(out, "Values", "exprs", x.exprs, "pg_type", x.pg_type);
            else if constexpr (std::is_same_v<T, I::Query>) rec(out, "Query", "stmt", x.stmt, "scalar", x.scalar);
            else rec(out, "SetReturning", "expr", x.expr, "pg_type", x.pg_type);
        },
        v.node);
}

void put(std::string& out, const IrFor& v) {
    rec(out, "IrFor", "var_name", v.var_name, "iterator", v.iterator, "body", v.body, "body_ctes", v.body_ctes);
}

// Takes the label from a table by the variant's index, then visits the variant to print the
// contents. The two steps agree as long as the table follows the order of the alternatives in
// IrStmt::Node.
void put(std::string& out, const IrStmt& v) {
    // Must list the names in the order in which IrStmt::Node declares its alternatives: index 0
    // gives "Select" and index 10 gives "ScalarUnion". The assertions in expr.cpp pin the count at
    // 11 and ScalarUnion at 10, but swapping two earlier alternatives would still build and would
    // print the wrong names. The array's fixed size also rejects a twelfth name, though a missing
    // one would be left as an empty string.
    static constexpr std::array<std::string_view, 11> kKinds{
        "Select", "PathSelect",     "Insert",       "Update",    "Delete",     "For",
        "Group",  "FunctionSelect", "VectorSearch", "FtsSearch", "ScalarUnion"};
    // For a valueless variant index() is std::variant_npos, far outside the table, and std::visit
    // would throw. Returning first leaves `out` as it was.
    if (v.node.valueless_by_exception()) return;
    const std::string_view name = kKinds[v.node.index()];
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // ScalarUnion is a wrapper around its operand list, so the list is passed directly and
            // the label is not followed by a second layer. The other alternatives are passed
            // whole.
            if constexpr (std::is_same_v<T, IrStmt::ScalarUnion>) tup(out, name, x.operands);
            else tup(out, name, x);
        },
        v.node);
}

void put(std::string& out, const IrCteDef& v) {
    rec(out, "IrCteDef", "name", v.name, "stmt", v.stmt, "row_kind", v.row_kind, "correlated_to", v.correlated_to);
}

void put(std::string& out, const IrComputedGlobalCte& v) {
    rec(out, "IrComputedGlobalCte", "name", v.name, "global_name", v.global_name, "stmt", v.stmt, "ctes", v.ctes);
}

// A parameter has its fields listed here, while a computed global is passed on, still in its Box,
// as the single value of a tuple. std::get throws if the node holds neither.
void put(std::string& out, const IrGlobalCte& v) {
    if (const auto* p = v.get_if<IrGlobalCte::Param>()) {
        rec(out, "Param", "name", p->name, "global_name", p->global_name, "pg_type", p->pg_type, "param_index",
            p->param_index);
    } else {
        tup(out, "Computed", std::get<Box<IrComputedGlobalCte>>(v.node));
    }
}

void put(std::string& out, const IrOutput& v) {
    // `subtype_fanouts` is held through a pointer and dereferenced here so that the text shows the
    // contents, not an address. It must not be null, even when there are no fanouts to list. The
    // other members are passed as they are.
    rec(out, "IrOutput", "stmt", v.stmt, "param_names", v.param_names, "param_tuple_types", v.param_tuple_types,
        "param_types", v.param_types, "ctes", v.ctes, "global_ctes", v.global_ctes, "warnings", v.warnings,
        "subtype_fanouts", *v.subtype_fanouts, "needs_globals", v.needs_globals);
}

}  // namespace zorva::ir::dbg
