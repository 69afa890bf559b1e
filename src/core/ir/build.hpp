#pragma once
// Short builders for hand-written IR trees (tests of the SQL writer and of the
// IR's readers). Each returns a complete value with the members it does not take
// empty, absent or false; set further members on the result directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::ir::build {

// ---- expressions
IrExpr col(std::string alias, std::string column, std::string pg_type);
// A column of uuids: an id, or a link's key.
IrExpr uuid_col(std::string alias, std::string column);
IrExpr param(std::uint64_t index);
IrExpr str(std::string v);
IrExpr int64(std::int64_t v);
IrExpr float64(double v);
IrExpr boolean(bool v);
IrExpr null();
IrExpr raw(std::string sql);
IrExpr bin(IrExpr left, BinOpKind op, IrExpr right);
IrExpr eq(IrExpr left, IrExpr right);
IrExpr and_(IrExpr left, IrExpr right);
IrExpr unary(UnaryOpKind op, IrExpr operand);
IrExpr not_(IrExpr operand);
IrExpr if_else(IrExpr condition, IrExpr if_, IrExpr else_);
IrExpr cast(IrExpr expr, std::string pg_type, std::optional<TupleCastShape> tuple_shape = std::nullopt);
// A call of a function by its bare name.
IrExpr call(std::string name, std::vector<IrExpr> args, std::optional<std::string> return_pg_type = std::nullopt);
// A call of a schema function, qualified by its module.
IrExpr schema_call(std::string module, std::string name, std::vector<IrExpr> args);
// A call written as an SQL template, "$1", "$2", ... standing for the arguments.
IrExpr template_call(std::string sql_template, std::vector<IrExpr> args);
// A call whose template runs a sub-select of its own.
IrExpr select_template_call(std::string sql_template, std::vector<IrExpr> args);
IrExpr array(std::vector<IrExpr> elements);
IrExpr tuple(std::vector<IrExpr> elements);
IrExpr enum_lit(std::string pg_type, std::string variant);
IrExpr cte_ref(std::string name, bool scalar = false, std::optional<std::string> pg_type = std::nullopt);
IrExpr for_var(std::string name, std::optional<std::string> pg_type = std::nullopt);
IrExpr fn_param(std::string name, std::string pg_type, std::uint32_t position = 1);
IrExpr global_param(std::uint64_t index, std::string pg_type);
IrExpr global_ref(std::string global_name);  // reads the CTE "__global__{}"
// A free object literal: a named `Row` with the free-object flag.
IrExpr free_object(std::vector<NamedIrExpr> fields);
IrExpr named_tuple(std::vector<NamedIrExpr> fields);
IrExpr subquery(IrSelect select);
IrExpr scalar_subquery(IrSelect select);
IrExpr object_subquery(IrSelect select);
IrExpr path_subquery(IrPathSelect path);
IrExpr object_path_subquery(IrPathSelect path);
IrExpr array_from(IrArraySource source);

// ---- row sources
// The table `table` of the module that qualifies `type_name`: objects of that type.
IrSource source(std::string type_name, std::string table, std::string alias);
// The objects of `type_name` in the statement's CTE `name`.
IrSource cte_source(std::string_view name, std::string type_name, std::string alias);
// The enclosing row `name` of a correlated sub-select, an object of `type_name`.
IrSource row_source(std::string_view name, std::string type_name, std::string alias);
IrSource source(RowKind kind, IrSource::From from, std::string alias);
IrPolyImplementor implementor(std::string type_name, std::string table, std::string module);
IrSort sort(IrExpr expr, IrSortDir direction = IrSortDir::Asc, IrNulls nulls = IrNulls::Last);

// ---- shape pointers
IrShapePointer scalar(std::string alias, std::string column, std::string pg_type);
// The key column the compiler adds on its own: alias and column `column`, uuid.
IrShapePointer implicit_id(std::string column = "id");
IrShapePointer computed(std::string alias, IrExpr expr);
// A single link kept in the foreign-key column `fk_column`.
IrShapePointer single_link(std::string alias, std::string fk_column, IrSelect subquery, std::string target_pk = "id");
IrShapePointer multi_link(std::string alias, IrMultiLinkJoin join, IrSelect subquery);
IrShapePointer asserted(std::string fn_name, IrShapePointer inner);
// The standard junction table (columns "source" and "target"), or any junction
// read as one.
IrMultiLinkJoin junction(std::string junction_table, std::string module);
IrMultiLinkJoin junction(IrSource::From junction);

// ---- selects and statements
IrSelect select(IrSource source, std::vector<IrShapePointer> shape, std::optional<IrExpr> filter = std::nullopt);
IrSelect free_select(IrFreeExpr row);
IrSelect scalar_select(IrExpr value);
IrPathSelect path_select(IrSource root, std::vector<IrPathJoin> joins, IrPathResult result);
// A forward single-link step from the rows under `source_alias` along `fk_col`.
IrPathJoin single_step(std::string source_alias, std::string fk_col, IrSource target);
IrPathResult object_result(std::string alias, std::string type_name, std::vector<IrShapePointer> shape);
IrPathResult scalar_result(IrExpr value);
// Link targets taken from the rows of a CTE, without link properties.
IrMultiLinkValues cte_values(std::string cte);
// A loop over a literal set of values cast to `pg_type`.
IrFor for_values(std::string var_name, std::vector<IrExpr> values, std::string pg_type, IrStmt body);
IrInsert insert(IrSource target, std::vector<NamedIrExpr> assignments);
IrUpdate update(IrSource target, std::optional<IrExpr> filter, std::vector<NamedIrExpr> assignments);
IrDelete delete_(IrSource target, std::optional<IrExpr> filter);
IrCteDef cte(std::string name, IrStmt stmt, RowKind kind);
IrOutput output(IrStmt stmt);

// ---- parameters of an output
// The position of parameter `name`: its existing one, or a new one at the end,
// appended with an absent tuple layout so both lists stay parallel.
std::uint64_t param_index(IrOutput& out, std::string_view name);
IrExpr param(IrOutput& out, std::string_view name);

}  // namespace zorva::ir::build
