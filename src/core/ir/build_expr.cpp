/*
 * Builds expression nodes of the intermediate representation, each function returning an IrExpr
 * that owns the arguments moved into it. The narrower helpers rest on general ones: eq and and_ go
 * through bin, not_ through unary, select_template_call through template_call, and the plain
 * constants through literal. No state is kept and no operand is checked, so a tree grows from its
 * leaves up and the caller answers for types that fit.
 */
#include "core/ir/build.hpp"

namespace zorva::ir::build {

IrExpr uuid_col(std::string alias, std::string column) { return col(std::move(alias), std::move(column), "uuid"); }

IrExpr col(std::string alias, std::string column, std::string pg_type) {
    return IrExpr::ColumnRef{std::move(alias), std::move(column), std::move(pg_type)};
}

// The index counts from 0: the overload that takes an IrOutput passes the name's position in its
// parameter list.
IrExpr param(std::uint64_t index) { return IrExpr::Param{index}; }

namespace {

// Filled in place: moving a finished literal into the expression trips a false
// "may be used uninitialized" warning of GCC 12 in sanitizer builds.
template <class T>
IrExpr literal(T v) {
    IrExpr e = IrLiteral{};
    // get_if finds the IrLiteral because the line above put one there. The pointer is dereferenced
    // without a test, so that initialization has to stay first.
    e.get_if<IrLiteral>()->value = std::move(v);
    return e;
}

}  // namespace

IrExpr str(std::string v) { return literal(std::move(v)); }

// T is deduced from the parameter, here std::int64_t, so the parameter's type decides what is
// assigned to the literal's value.
IrExpr int64(std::int64_t v) { return literal(v); }

IrExpr float64(double v) { return literal(v); }

IrExpr boolean(bool v) { return literal(v); }

IrExpr null() { return IrExpr::Null{}; }

IrExpr raw(std::string sql) { return IrExpr::RawSql{std::move(sql)}; }

IrExpr bin(IrExpr left, BinOpKind op, IrExpr right) { return IrBinOp{std::move(left), op, std::move(right)}; }

IrExpr eq(IrExpr left, IrExpr right) { return bin(std::move(left), BinOpKind::Eq, std::move(right)); }

IrExpr and_(IrExpr left, IrExpr right) { return bin(std::move(left), BinOpKind::And, std::move(right)); }

IrExpr unary(UnaryOpKind op, IrExpr operand) { return IrUnaryOp{op, std::move(operand)}; }

IrExpr not_(IrExpr operand) { return unary(UnaryOpKind::Not, std::move(operand)); }

IrExpr if_else(IrExpr condition, IrExpr if_, IrExpr else_) {
    return IrIfElse{std::move(condition), std::move(if_), std::move(else_)};
}

IrExpr cast(IrExpr expr, std::string pg_type, std::optional<TupleCastShape> tuple_shape) {
    return IrTypeCast{std::move(expr), std::move(pg_type), std::move(tuple_shape)};
}

IrExpr call(std::string name, std::vector<IrExpr> args, std::optional<std::string> return_pg_type) {
    IrFunctionCall c;
    c.return_pg_type = std::move(return_pg_type);
    c.name = std::move(name);
    c.args = std::move(args);
    return c;
}

IrExpr schema_call(std::string module, std::string name, std::vector<IrExpr> args) {
    IrFunctionCall c;
    c.schema = std::move(module);
    c.name = std::move(name);
    c.args = std::move(args);
    return c;
}

// Sets no name and no schema: the call is described by sql_template and its operands by args.
IrExpr template_call(std::string sql_template, std::vector<IrExpr> args) {
    IrFunctionCall c;
    c.args = std::move(args);
    c.sql_template = std::move(sql_template);
    return c;
}

IrExpr select_template_call(std::string sql_template, std::vector<IrExpr> args) {
    IrExpr out = template_call(std::move(sql_template), std::move(args));
    // template_call returns an IrFunctionCall inside the IrExpr, which is why get_if can be
    // dereferenced here without a test.
    out.get_if<IrFunctionCall>()->template_selects = true;
    return out;
}

IrExpr array(std::vector<IrExpr> elements) { return IrExpr::Array{std::move(elements)}; }

IrExpr tuple(std::vector<IrExpr> elements) { return IrExpr::Tuple{std::move(elements)}; }

IrExpr enum_lit(std::string pg_type, std::string variant) {
    return IrExpr::EnumLiteral{std::move(pg_type), std::move(variant)};
}

IrExpr cte_ref(std::string name, bool scalar, std::optional<std::string> pg_type) {
    return IrExpr::CteRef{std::move(name), scalar, std::move(pg_type)};
}

IrExpr for_var(std::string name, std::optional<std::string> pg_type) {
    return IrExpr::ForVar{std::move(name), std::move(pg_type)};
}

IrExpr fn_param(std::string name, std::string pg_type, std::uint32_t position) {
    return IrExpr::FnParam{std::move(name), std::move(pg_type), position};
}

IrExpr global_param(std::uint64_t index, std::string pg_type) { return IrExpr::GlobalParam{index, std::move(pg_type)}; }

// Takes the name without its prefix and adds the one the CTEs of computed globals carry: "tenant"
// becomes "__global__tenant".
IrExpr global_ref(std::string global_name) { return IrExpr::GlobalRef{"__global__" + global_name}; }

IrExpr free_object(std::vector<NamedIrExpr> fields) {
    IrExpr::Row row;
    // names is an optional list and must be engaged before the lines below reach through it. With
    // no fields it ends up present but empty, not absent.
    row.names.emplace();
    row.names->reserve(fields.size());
    row.elements.reserve(fields.size());
    // Names and elements are parallel lists, so both are appended in the same pass: fields (a, 1),
    // (b, 2) give names [a, b] and elements [1, 2]. The references let each pair be moved out of
    // the by-value parameter.
    for (auto& [name, value] : fields) {
        row.names->push_back(std::move(name));
        row.elements.push_back(std::move(value));
    }
    row.is_free_object = true;
    return row;
}

// Keeps each name beside its value, where free_object splits them into two lists.
IrExpr named_tuple(std::vector<NamedIrExpr> fields) { return IrExpr::NamedTuple{std::move(fields), false}; }

// This builder and the next two differ only in the node that wraps the select. The select is not
// inspected, so the caller picks the kind that suits its rows.
IrExpr subquery(IrSelect select) { return IrExpr::Subquery{std::move(select)}; }

IrExpr scalar_subquery(IrSelect select) { return IrExpr::ScalarSubquery{std::move(select)}; }

IrExpr object_subquery(IrSelect select) { return IrExpr::ObjectSubquery{std::move(select)}; }

IrExpr path_subquery(IrPathSelect path) { return IrExpr::PathSubquery{std::move(path)}; }

IrExpr object_path_subquery(IrPathSelect path) { return IrExpr::ObjectPathSubquery{std::move(path)}; }

IrExpr array_from(IrArraySource source) { return IrExpr::ArrayFromSelect{std::move(source)}; }

}  // namespace zorva::ir::build
