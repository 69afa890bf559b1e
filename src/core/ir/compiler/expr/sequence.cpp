// sequence_next and sequence_reset over a sequence scalar of the schema. The
// sequence's name reaches SQL as a string literal argument, never inside the
// template, so a quote or a "$1" in the scalar's name stays in the name.
#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_sequence_fn(const ShapeScope& shape_scope, const parse::FunctionCall& call) {
    if (call.args.empty()) {
        fail(type_err(fmt::format("{}() requires a sequence scalar type as its first argument", call.name)));
    }
    const auto* path = call.args[0].get_if<parse::Path>();
    const auto* step = path && !path->partial && path->steps.size() == 1
                           ? std::get_if<parse::PathStep::Name>(&path->steps[0].node)
                           : nullptr;
    if (!step) {
        fail(type_err(fmt::format(
            "{}(): first argument must be a sequence scalar type name (e.g. OrderNumber or default::OrderNumber)",
            call.name)));
    }
    std::optional<std::string_view> module;
    std::string_view name = step->name;
    if (const auto parts = schema::split_qualified_name(name)) {
        module = parts->module;
        name = parts->name;
    }
    const schema::ScalarDescriptor* scalar = nullptr;
    for (const auto& s : schema.scalars) {
        if (s.is_sequence && s.name == name && (!module || s.module == *module)) {
            scalar = &s;
            break;
        }
    }
    if (!scalar) fail(type_err(fmt::format("{}(): '{}' is not a known sequence scalar type", call.name, name)));

    std::vector<ir::IrExpr> args;
    args.push_back(ir::build::str(sql::qn(scalar->module, scalar->name + "_seq")));
    const bool next = call.name == "sequence_next";
    std::string_view sql;
    std::string_view fn = next ? "nextval" : "setval";
    if (next) {
        if (call.args.size() != 1) fail(type_err("sequence_next takes exactly 1 argument"));
        sql = "nextval($1)";
    } else if (call.args.size() == 1) {
        sql = "setval($1, 1, false)";
    } else if (call.args.size() == 2) {
        args.push_back(compile_expr_ctx(call.args[1], ExprContext::free(shape_scope)));
        sql = "setval($1, $2, true)";
    } else {
        fail(type_err("sequence_reset takes 1 or 2 arguments"));
    }
    ir::IrFunctionCall out;
    out.name = std::string(fn);
    out.args = std::move(args);
    out.sql_template = std::string(sql);
    // nextval and setval give a bigint: an integer to `//` and the type checks.
    out.return_pg_type = "int8";
    out.volatile_call = true;
    return ir::IrExpr(std::move(out));
}

}  // namespace zorva::compiler
