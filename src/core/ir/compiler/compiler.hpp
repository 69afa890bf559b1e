#pragma once
// The query compiler: one mutable Compiler per compile call, turning a syntax
// tree into the intermediate representation. Its operations are spread over
// one file per construct under expr/, path/, read/ and stmt/; the declarations
// below are grouped the same way. README.md beside this file gives the
// conventions (failure, declining, dispatch, scopes, where helpers go).
//
// Only the compile entry (compile.hpp) is meant for the rest of the system;
// this header is for the construct files and the compiler's own tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/error/vexl_error.hpp"
#include "core/ir/compiler/expr_context.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/ir/compiler/name_map.hpp"
#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::schema {
struct SchemaDescriptor;
struct TypeDescriptor;
struct EnumDescriptor;
struct ScalarDescriptor;
struct NamedTupleDescriptor;
struct PropertyDescriptor;
struct LinkDescriptor;
struct MultiLinkDescriptor;
struct FunctionDescriptor;
}  // namespace zorva::schema

namespace zorva::compiler {

// One enclosing select over an object type, for `Type.pointer` references.
struct SelectAnchor {
    std::string type_name;       // the type's bare name
    std::string qualified_name;  // "module::Name"
    std::string alias;           // the SQL alias of the select's row
    // While an inherited computed pointer compiles: the declaring ancestor's bare
    // and qualified names, which the anchor answers to as well.
    std::optional<std::pair<std::string, std::string>> declaring;
    bool detached = false;
};

// Reads of a junction table redirected to the rows a statement adds to it.
struct JunctionReadOverride {
    std::string junction_cte;               // "@cte:{}__ml_add_{}"
    std::optional<std::string> values_cte;  // "@cte:{}" of the CTE the targets came from
};

// The comparison the end of a path must satisfy.
struct PathComparison {
    ir::IrExpr value;  // the other side, compiled
    ir::BinOpKind op = ir::BinOpKind::Eq;
    bool swapped = false;  // the path was the right operand
};

class Compiler {
public:
    // A fresh compiler for one call; nothing is shared with any other call.
    static Compiler with_config(const schema::SchemaDescriptor& schema, bool allow_user_specified_id);

    Compiler(Compiler&&) noexcept = default;
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;
    Compiler& operator=(Compiler&&) = delete;

    // ------------------------------------------------------------------------
    // State. Fields in their fixed order; the schema, counters and flags after.

    std::vector<std::string> param_names;
    std::vector<std::optional<sql::ParamTupleType>> param_tuple_types;
    // with-binding -> the row type of its CTE: "module::Type" for objects,
    // "__vs__{}" / "__fts__{}" for search hits, else a PostgreSQL type (maybe empty).
    NameMap<std::string> binding_types;
    NameMap<ir::IrGroup> group_bindings;
    // with-binding -> the one free row its statement selects.
    NameMap<ir::IrFreeExpr> free_object_bindings;
    NameSet multi_row_ctes;
    NameMap<std::string> for_var_pg_types;
    NameMap<std::string> for_var_types;
    NameMap<std::string> for_var_row_sources;
    NameMap<std::string> for_var_sources;
    std::optional<parse::Expr> insert_guard;
    std::optional<parse::Expr> update_guard;
    std::optional<parse::Expr> delete_guard;
    NameMap<std::vector<parse::ShapeElement>> declared_shapes;
    std::vector<parse::ShapeElement> declared_shape;
    std::vector<std::string> computed_stack;
    std::vector<SelectAnchor> anchors;
    std::vector<ir::IrCteDef> cte_defs;
    NameMap<parse::Expr> binding_exprs;
    NameMap<std::string> cte_sql_names;
    NameSet cte_namespace;
    NameSet used_loop_sources;
    NameMap<std::string> cte_loop_sources;
    // Recorded by lookups that otherwise only read the compiler.
    mutable NameSet referenced_loop_sources;
    std::vector<std::string> loop_ctes;
    std::vector<std::optional<std::pair<std::string, std::string>>> link_prop_scopes;
    std::optional<std::pair<std::string, std::string>> link_prop_scope;
    std::vector<parse::SortExpr> pending_order_by;
    // Names bound straight to a compiled value instead of a CTE.
    NameMap<ir::IrExpr> value_bindings;
    std::optional<NameSet> globals_fns;
    NameMap<std::string> fn_params;
    // "__new__" / "__old__" -> (the row's type, "NEW" / "OLD").
    NameMap<std::pair<const schema::TypeDescriptor*, std::string>> row_vars;
    std::vector<ir::IrGlobalCte> global_ctes;
    std::vector<ir::IrCteDef> nested_dml_ctes;
    NameMap<JunctionReadOverride> junction_overrides;
    std::vector<std::string> warnings;
    // The object (qualified type name, row alias) the trailing clauses of the path
    // walk under way refer to; none: the object the path ends on. Not the same as
    // link_prop_scope, which nothing reads.
    std::optional<std::pair<std::string, std::string>> tail_scope;

    const schema::SchemaDescriptor& schema;
    std::uint64_t alias_counter = 0;
    std::uint64_t nested_cte_counter = 0;
    std::uint64_t any_or_all_depth = 0;
    std::uint64_t all_depth = 0;
    // Levels of compile_stmt and compile_expr_ctx under way (nesting.hpp).
    std::uint32_t nesting_depth = 0;
    bool detached = false;
    bool in_function_body = false;
    bool reads_globals = false;
    bool allow_user_specified_id = false;
    bool implicit_id_in_shapes = true;
    bool in_shape_expr = false;

    // ------------------------------------------------------------------------
    // Errors and shared small operations (compiler.cpp)

    // A type error: the message, no position.
    static error::VexlError type_err(std::string message);
    // A fresh row alias "t{}" from alias_counter.
    std::string fresh_alias();

    // ------------------------------------------------------------------------
    // expr/: expressions

    // The one entry of the expression compiler (expr/dispatch.cpp).
    ir::IrExpr compile_expr_ctx(const parse::Expr& expr, ExprContext ctx);
    // Each element in source order; the first failure ends the list.
    std::vector<ir::IrExpr> compile_expr_list(const std::vector<parse::Expr>& exprs, ExprContext ctx);
    // expr/lookup.cpp: schema items by bare or qualified name, first match in
    // schema order.
    const schema::TypeDescriptor& resolve_type(std::string_view name);
    const schema::EnumDescriptor* resolve_enum(std::string_view name) const;
    const schema::ScalarDescriptor* resolve_scalar(std::string_view name) const;
    const schema::NamedTupleDescriptor* resolve_named_tuple(std::string_view name) const;
    // A type's own pointer of that name (nothing inherited), or none.
    const schema::PropertyDescriptor* resolve_property(const schema::TypeDescriptor& type, std::string_view name) const;
    const schema::LinkDescriptor* resolve_link(const schema::TypeDescriptor& type, std::string_view name) const;
    const schema::MultiLinkDescriptor* resolve_multilink(const schema::TypeDescriptor& type, std::string_view name) const;
    // The first schema function returning objects that the call names.
    const schema::FunctionDescriptor* resolve_object_fn(const parse::FunctionCall& call) const;
    // A bare name bound by the statement (loop variable, with-binding, bound
    // value), as a value; none when the name is no binding.
    std::optional<ir::IrExpr> resolve_name_ref(std::string_view name);
    // expr/enum_access.cpp: `Enum.Member`.
    ir::IrExpr compile_enum_access(std::string_view type_name, std::string_view member);
    // expr/type_names.cpp: a type as messages print it.
    std::string type_expr_to_display_str(const parse::TypeExpr& type) const;
    // expr/binop.cpp: binary operators with their type check.
    ir::IrExpr compile_binop(const parse::BinOp& binop, ExprContext ctx);
    std::optional<ir::IrExpr> try_elementwise_in(const parse::BinOp& binop, ExprContext ctx);
    // (left, right, whether a tuple-valued property took part).
    std::tuple<ir::IrExpr, ir::IrExpr, bool> reconcile_tuple_comparison(ir::IrExpr left, ir::IrExpr right,
                                                                        const schema::TypeDescriptor* subject);
    // expr/unary.cpp
    ir::IrExpr compile_unary_op(const parse::UnaryOp& unary, ExprContext ctx);
    // expr/comparison.cpp: the comparison at the end of a path, or the test
    // that the path reaches a value when there is none.
    ir::IrExpr apply_comparison(ir::IrExpr expr, std::optional<PathComparison> comparison);
    // Whether the expression holds the rows of a set (a select read as an
    // array, a with-binding that may hold several rows).
    bool is_set_expr(const ir::IrExpr& expr) const;
    // expr/dispatch.cpp
    ir::IrExpr compile_if_else(const parse::IfElse& if_else, ExprContext ctx);
    ir::IrExpr compile_detached(const parse::Expr& operand, ExprContext ctx);
    ir::IrExpr compile_type_is(const parse::Expr::TypeIs& type_is, ExprContext ctx);
    // expr/literal.cpp
    ir::IrExpr compile_literal(const parse::Literal& literal);
    ir::IrExpr compile_parameter(const parse::Expr::Parameter& parameter);
    // The position of a query parameter, listed on first use.
    std::uint64_t param_index(std::string_view name);
    // expr/cast.cpp
    ir::IrExpr compile_type_cast(const parse::TypeCast& cast, ExprContext ctx);
    std::string resolve_cast_pg_type(const parse::TypeExpr& type);

    // ------------------------------------------------------------------------
    // path/: paths, links and existence tests

    // ------------------------------------------------------------------------
    // read/: selects, shapes and free selects

    // read/free_select.cpp
    ir::IrSelect compile_free_select(const parse::SelectStmt& select, const parse::Expr& result, bool distinct);

    // ------------------------------------------------------------------------
    // stmt/: statements, bindings and the entry

    // The statement switch (stmt/dispatch.cpp).
    ir::IrStmt compile_stmt(const parse::Stmt& stmt);
    // The select alternatives (stmt/select.cpp).
    ir::IrStmt compile_select_stmt(const parse::SelectStmt& select);

private:
    Compiler(const schema::SchemaDescriptor& schema, bool allow_user_specified_id);
};

// A construct whose compiler has not been written yet. Every call of this is
// replaced when the construct is built; it is never a user error.
[[noreturn]] void not_built(std::string_view construct);

}  // namespace zorva::compiler
