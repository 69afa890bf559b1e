// Pointer defaults stored as query-language text: as a column DEFAULT where the
// table alone can evaluate them, otherwise as the value an insert writes itself.
// Each compile owns a fresh compiler; no query's state is touched.
#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/stmt/ir_operands.hpp"
#include "core/parse/parse.hpp"

namespace zorva::compiler {

namespace {

// The reason a node of this kind blocks by itself; none for a node that blocks
// only through its operands, or not at all.
std::optional<std::string_view> own_blocker(const ir::IrExpr& e) {
    using E = ir::IrExpr;
    if (e.is<E::ColumnRef>()) return "a reference to another pointer";
    if (e.is<E::Param>() || e.is<E::GlobalParam>()) return "a query parameter";
    if (e.is<E::ForVar>()) return "a for-loop variable";
    if (e.is<E::FnParam>()) return "a function parameter";
    if (e.is<E::Subquery>() || e.is<E::AggOverSet>() || e.is<E::AggOverQuery>() || e.is<E::AggOverCte>() ||
        e.is<E::ExistsOverCte>() || e.is<E::SetOp>() || e.is<E::CteRef>() || e.is<E::CteFieldRef>() ||
        e.is<E::ArrayFromSelect>() || e.is<E::ScalarSubquery>() || e.is<E::ObjectPathUnion>() ||
        e.is<E::ObjectPathSubquery>() || e.is<E::ObjectSubquery>() || e.is<E::GlobalRef>() ||
        e.is<E::FnSubquery>() || e.is<E::PathSubquery>()) {
        return "a sub-select";
    }
    return std::nullopt;
}

}  // namespace

// Depth first with a stack of its own: a default's operator chain may be as
// long as its text makes it.
std::optional<std::string_view> default_blocker(const ir::IrExpr& expr) {
    std::vector<const ir::IrExpr*> pending{&expr};
    std::vector<const ir::IrExpr*> operands;
    while (!pending.empty()) {
        const ir::IrExpr& e = *pending.back();
        pending.pop_back();
        if (auto reason = own_blocker(e)) return reason;
        operands.clear();
        push_operands(e, operands);
        pending.insert(pending.end(), operands.rbegin(), operands.rend());
    }
    return std::nullopt;
}

std::expected<ir::IrExpr, std::string> compile_scalar_default(std::string_view default_text,
                                                              const schema::SchemaDescriptor& schema) {
    auto stmt = parse::parse(fmt::format("SELECT {}", default_text));
    if (!stmt) return std::unexpected(std::move(stmt.error().message));
    // Only the result counts: a filter or a limit written after it changes nothing.
    const auto* select = stmt->get_if<parse::SelectStmt>();
    if (select == nullptr) return std::unexpected(std::string("default expression must be a select statement"));
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        return c.compile_expr_ctx(select->result, ExprContext::free(shape_scope));
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema).message());
    }
}

bool is_column_default(std::string_view default_text, const schema::SchemaDescriptor& schema) {
    auto compiled = compile_scalar_default(default_text, schema);
    return compiled && !default_blocker(*compiled);
}

std::expected<ir::NamedIrExpr, error::VexlError> compile_inlined_default(std::string_view type_name,
                                                                         std::string_view pointer_name,
                                                                         std::string_view default_text,
                                                                         const schema::SchemaDescriptor& schema) {
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        const auto& type = c.resolve_type(type_name);
        const std::string alias = c.fresh_alias();
        auto parsed = parse::parse_pointer_expr(default_text);
        if (!parsed) return std::unexpected(error::VexlError::syntax(std::move(parsed.error())));
        parse::ShapeElement element;
        element.path = parse::Path::relative(std::string(pointer_name));
        element.compexpr = std::move(*parsed);
        auto rows = c.compile_assignments_rows(shape_scope, std::span(&element, 1), type, false, alias);
        // One pointer that is a property or a column-stored link gives one row.
        if (rows.size() != 1) error::unreachable("an inlined default compiles to exactly one assignment row");
        return std::move(rows.front());
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace zorva::compiler
