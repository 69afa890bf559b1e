/*
 * Builds row sources, shape pointers, selects, path selects, writes, CTEs and outputs of the
 * intermediate representation. A source goes into a select or a write, and that statement in turn
 * becomes a loop's body, a CTE or the statement of an output. Fields a builder does not set keep
 * their defaults. Only param_index, and param through it, change an object they are given: they
 * list names in an IrOutput, so that output must be at hand while the expressions are built.
 */
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::ir::build {

IrSource source(std::string type_name, std::string table, std::string alias) {
    const auto parts = schema::split_qualified_name(type_name);
    // Copies the module into a string of its own while type_name is intact, since the return moves
    // type_name away and a view into it could not be relied on. "blog::Post" gives the module
    // "blog"; a name that does not split is used whole as the module.
    std::string module(parts ? parts->module : std::string_view(type_name));
    return IrSource{std::move(type_name), IrSource::Table{std::move(module), std::move(table)}, std::move(alias),
                    std::nullopt};
}

IrSource cte_source(std::string_view name, std::string type_name, std::string alias) {
    return IrSource{std::move(type_name), IrSource::Cte{std::string(name)}, std::move(alias), std::nullopt};
}

IrSource row_source(std::string_view name, std::string type_name, std::string alias) {
    return IrSource{std::move(type_name), IrSource::LoopRow{std::string(name)}, std::move(alias), std::nullopt};
}

// For a From the caller has already made: type_name is stored as given and no module is derived
// from it.
IrSource source(std::string type_name, IrSource::From from, std::string alias) {
    return IrSource{std::move(type_name), std::move(from), std::move(alias), std::nullopt};
}

// Takes the table before the module, while IrTable holds the module first. Both are strings, so
// the compiler cannot tell a swap.
IrPolyImplementor implementor(std::string type_name, std::string table, std::string module) {
    return IrPolyImplementor{std::move(type_name), IrTable{std::move(module), std::move(table)}};
}

IrSort sort(IrExpr expr, IrSortDir direction, IrNulls nulls) { return IrSort{std::move(expr), direction, nulls, std::nullopt}; }

IrShapePointer scalar(std::string alias, std::string column, std::string pg_type) {
    IrScalarPointer p;
    p.alias = std::move(alias);
    p.column = std::move(column);
    p.pg_type = std::move(pg_type);
    return p;
}

IrShapePointer implicit_id(std::string column) {
    IrScalarPointer p;
    // Copied, not moved, because the next line still needs the value: implicit_id("id") has "id"
    // as both alias and column.
    p.alias = column;
    p.column = std::move(column);
    p.pg_type = "uuid";
    p.implicit_id = true;
    return p;
}

IrShapePointer computed(std::string alias, IrExpr expr) {
    return IrComputedPointer{std::move(alias), std::move(expr), std::nullopt};
}

IrShapePointer single_link(std::string alias, std::string fk_column, IrSelect subquery, std::string target_pk) {
    IrSingleLinkPointer p;
    p.alias = std::move(alias);
    // The pair of columns that ties the link to its target is stored beside the subquery, which
    // goes in unchanged.
    p.correlation = IrSingleLinkCorrelation::Fk{std::move(fk_column), std::move(target_pk)};
    p.subquery = std::move(subquery);
    return p;
}

IrShapePointer multi_link(std::string alias, IrMultiLinkJoin join, IrSelect subquery) {
    IrMultiLinkPointer p;
    p.alias = std::move(alias);
    p.join = std::move(join);
    p.subquery = std::move(subquery);
    return p;
}

// Wraps a finished pointer, its subquery included, so the assertion is applied last.
IrShapePointer asserted(std::string fn_name, IrShapePointer inner) {
    return IrAssertedPointer{std::move(fn_name), std::move(inner), std::nullopt, std::nullopt};
}

// Has the same argument order as implementor, table before module, and turns it round for
// IrSource::Table.
IrMultiLinkJoin junction(std::string junction_table, std::string module) {
    return IrMultiLinkJoin::Standard{IrSource::Table{std::move(module), std::move(junction_table)}};
}

IrMultiLinkJoin junction(IrSource::From junction) { return IrMultiLinkJoin::Standard{std::move(junction)}; }

IrSelect select(IrSource source, std::vector<IrShapePointer> shape, std::optional<IrExpr> filter) {
    return IrSelect::schema_bound(std::move(source), std::move(shape), std::move(filter));
}

// Appends a single row and sets no source, unlike select, which goes through schema_bound.
// scalar_select(int64(1)) is thus a select of one row holding 1.
IrSelect free_select(IrFreeExpr row) {
    IrSelect s;
    s.rows.emplace_back(std::move(row));
    return s;
}

IrSelect scalar_select(IrExpr value) { return free_select(IrFreeExpr::Scalar{std::move(value)}); }

IrPathSelect path_select(IrSource root, std::vector<IrPathJoin> joins, IrPathResult result) {
    IrPathSelect p;
    p.root = std::move(root);
    p.joins = std::move(joins);
    p.result = std::move(result);
    return p;
}

IrPathJoin single_step(std::string source_alias, std::string fk_col, IrSource target) {
    return IrPathJoin::Single{std::move(source_alias), std::move(fk_col), std::move(target), false, false};
}

IrPathResult object_result(std::string alias, std::string type_name, std::vector<IrShapePointer> shape) {
    return IrPathResult::Object{std::move(alias), std::move(type_name), std::move(shape)};
}

IrPathResult scalar_result(IrExpr value) { return IrPathResult::Scalar{std::move(value), std::nullopt}; }

IrMultiLinkValues cte_values(std::string cte) {
    return IrMultiLinkValues{IrMultiLinkValueSource::CteRef{std::move(cte)}, {}};
}

// The type is given apart from the values, so an empty list still has an element type.
IrFor for_values(std::string var_name, std::vector<IrExpr> values, std::string pg_type, IrStmt body) {
    IrFor f;
    f.var_name = std::move(var_name);
    f.iterator = IrForIterator::Values{std::move(values), std::move(pg_type)};
    f.body = std::move(body);
    return f;
}

IrInsert insert(IrSource target, std::vector<NamedIrExpr> assignments) {
    IrInsert s;
    s.target = std::move(target);
    s.assignments = std::move(assignments);
    return s;
}

IrUpdate update(IrSource target, std::optional<IrExpr> filter, std::vector<NamedIrExpr> assignments) {
    IrUpdate s;
    s.target = std::move(target);
    s.filter = std::move(filter);
    s.assignments = std::move(assignments);
    return s;
}

// A filter of none is stored as none, here as in update; no condition is made up in its place.
IrDelete delete_(IrSource target, std::optional<IrExpr> filter) {
    IrDelete s;
    s.target = std::move(target);
    s.filter = std::move(filter);
    return s;
}

IrCteDef cte(std::string name, IrStmt stmt, std::string type_name) {
    return IrCteDef{std::move(name), std::move(stmt), std::move(type_name), std::nullopt};
}

IrOutput output(IrStmt stmt) {
    IrOutput out;
    out.stmt = std::move(stmt);
    return out;
}

// Gives the position of a parameter, listing it on first use. On an empty output "a" gives 0, "b"
// gives 1, and "a" again gives 0 without a second entry. The match is exact and the search linear.
std::uint64_t param_index(IrOutput& out, std::string_view name) {
    auto it = std::find(out.param_names.begin(), out.param_names.end(), name);
    if (it != out.param_names.end()) return static_cast<std::uint64_t>(it - out.param_names.begin());
    out.param_names.emplace_back(name);
    // param_tuple_types holds one entry per name at the same position, so it must grow together
    // with param_names; none stands for a parameter with no tuple layout.
    out.param_tuple_types.emplace_back(std::nullopt);
    return out.param_names.size() - 1;
}

IrExpr param(IrOutput& out, std::string_view name) { return param(param_index(out, name)); }

}  // namespace zorva::ir::build
