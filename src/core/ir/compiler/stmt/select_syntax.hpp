#pragma once
// Small questions of a select's syntax tree, asked both where a select is
// classified and where its form compiles, and by the constructs that read or
// rewrite one.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/parse/ast.hpp"

namespace zorva::compiler {

// A filter, an ordering, an offset or a limit.
bool has_modifiers(const parse::SelectStmt& s);
// The select inside `(select …)`; none for any other expression.
const parse::SelectStmt* inner_select(const parse::Expr& e);
// The statement inside `(…)`, of any kind; none for any other expression.
const parse::Stmt* sub_stmt(const parse::Expr& e);
// The name of a path of one step that is a name; none for any other path.
const std::string* single_step_name(const parse::Path& path);
const std::string* single_step_name(const parse::ShapeElement& e);
// The shape `subject { elements }`.
parse::Expr shape_over(std::optional<parse::Expr> subject, std::vector<parse::ShapeElement> elements);
// The name of a path of one step, `Name` or `module::Name`; none for any other
// expression, or for a relative path.
const std::string* one_plain_name(const parse::Expr& e);
const std::string* one_plain_name(const parse::Path& path);
// `.name`: the name of a relative path of one step; none for any other expression.
const std::string* relative_name(const parse::Expr& e);
// An absolute path of at least two steps.
const parse::Path* walk_path(const parse::Expr& e);
// `assert_exists(f(…))` or `assert_distinct(f(…))`: one call as the only
// argument written by position.
bool asserts_over_call(const parse::FunctionCall& call);
// `f(Type.path)` or `f(distinct Type.path)`: the path of a call's one argument
// (an absolute path of two steps or more) and whether it is marked distinct;
// no path for any other call.
std::pair<const parse::Path*, bool> aggregated_path(const parse::FunctionCall& call);
// A cast to a type written with a module of the schema, not of the standard
// library: the object of that type with that id.
const parse::TypeExpr::Named* schema_cast_target(const parse::TypeCast& cast);
// The same select over another result expression (under `distinct` when asked),
// keeping its filter, ordering, page and lock.
parse::SelectStmt with_result(const parse::SelectStmt& select, parse::Expr result, bool distinct);

}  // namespace zorva::compiler
