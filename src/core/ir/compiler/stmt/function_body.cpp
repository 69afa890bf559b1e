// A schema function's body, compiled as the SQL function the export declares
// runs it: its parameters are the function's own, read by name, and the
// globals come from the function's JSON argument, never from query parameters.
// A body that is no statement is a bare expression, the select of it.
#include <array>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "common/text/white_space.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

constexpr std::array<std::string_view, 7> kStatementKeywords{"select", "with",   "for",   "group",
                                                             "insert", "update", "delete"};

bool is_word_byte(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A keyword followed by anything but a letter, a digit or `_`; a body that is
// the bare keyword is an expression.
bool starts_with_statement(std::string_view body) noexcept {
    for (std::string_view keyword : kStatementKeywords) {
        if (body.size() <= keyword.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < keyword.size() && same; ++i) same = ascii_lower(body[i]) == keyword[i];
        if (same && !is_word_byte(body[keyword.size()])) return true;
    }
    return false;
}

}  // namespace

std::expected<ir::IrOutput, error::VexlError> compile_fn_body_with(const schema::FunctionDescriptor& function,
                                                                   const schema::SchemaDescriptor& schema,
                                                                   const schema::FunctionNameSet& needing_globals) {
    const std::string_view body = text::trim_white_space(function.body);
    const std::string wrapped = starts_with_statement(body) ? std::string(body) : fmt::format("select {}", body);
    auto parsed = parse::parse(wrapped);
    if (!parsed) return std::unexpected(error::VexlError::syntax(std::move(parsed.error())));

    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        c.enter_function_body(&needing_globals);
        // Read by place: the globals JSON comes first when the function takes it.
        std::uint32_t position = needing_globals.contains(schema::qualified_name(function)) ? 1 : 0;
        for (const auto& p : function.params) {
            c.bind(p.name, Binding::FnParam{ir::IrExpr::FnParam{p.name, p.pg_type, ++position}});
        }

        std::vector<ir::IrCteDef> ctes;
        const parse::Stmt* statement = &*parsed;
        if (const auto* with = parsed->get_if<parse::WithStmt>()) {
            // The body is the whole SQL function: a binding's CTE keeps the
            // binding's own name, which nothing else can claim.
            for (const auto& binding : with->aliases) {
                ir::IrStmt stmt = c.hoist_binding_dml(c.compile_cte_binding_stmt(shape_scope, binding.expr));
                ir::RowKind kind = Compiler::stmt_row_kind(stmt);
                c.bind_cte(binding.name, binding.name, kind);
                c.note_cte_cardinality(binding.name, stmt);
                // What the binding hoisted is read by it, so it goes first.
                std::ranges::move(c.take_ctes(), std::back_inserter(ctes));
                ctes.push_back(ir::IrCteDef{binding.name, std::move(stmt), std::move(kind), std::nullopt});
            }
            statement = with->stmt.get();
        }
        ir::IrStmt stmt = c.compile_stmt(shape_scope, *statement);
        return c.take_output(std::move(stmt), std::move(ctes));
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace zorva::compiler
