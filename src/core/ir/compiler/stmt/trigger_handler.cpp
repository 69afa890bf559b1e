// A trigger handler: a statement run inside a row trigger function of its type,
// reading the written row as `__new__` and the previous one as `__old__`, and
// globals from the function's JSON variable. A handler that writes its own type
// with an event its trigger fires on would fire itself again without end.
#include <algorithm>

#include <fmt/format.h>

#include "common/text/white_space.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

namespace {

std::string_view event_verb(std::uint8_t event) {
    switch (event) {
        case schema::kOnInsert: return "insert";
        case schema::kOnUpdate: return "update";
        default: return "delete";
    }
}

bool is_subquery(const parse::Expr& e) { return e.is<parse::Expr::SubQuery>(); }

}  // namespace

std::optional<std::uint8_t> recursive_dml_event(const ir::IrStmt& stmt, std::string_view type_name) {
    const ir::IrStmt* s = &stmt;
    // A select reading a write's rows, or a loop, is examined through what it wraps.
    while (true) {
        if (const auto* select = s->get_if<ir::IrSelect>()) {
            if (!select->dml_source) return std::nullopt;
            s = &**select->dml_source;
        } else if (const auto* loop = s->get_if<ir::IrFor>()) {
            s = &*loop->body;
        } else {
            break;
        }
    }
    if (const auto* i = s->get_if<ir::IrInsert>(); i && i->target.row_kind.object_type_name() == type_name) return schema::kOnInsert;
    if (const auto* u = s->get_if<ir::IrUpdate>(); u && u->target.row_kind.object_type_name() == type_name) return schema::kOnUpdate;
    if (const auto* d = s->get_if<ir::IrDelete>(); d && d->target.row_kind.object_type_name() == type_name) return schema::kOnDelete;
    return std::nullopt;
}

std::expected<ir::IrOutput, error::VexlError> compile_trigger_handler(std::string_view handler_text,
                                                                      std::string_view type_name,
                                                                      std::uint8_t events,
                                                                      const schema::SchemaDescriptor& schema) {
    auto parsed = parse::parse(text::trim_white_space(handler_text));
    if (!parsed) return std::unexpected(error::VexlError::syntax(std::move(parsed.error())));
    try {
        Compiler c = Compiler::with_config(schema, false);
        const ShapeScope shape_scope;
        c.enter_function_body();
        const auto& type = c.resolve_type(type_name);
        // The trigger rows PostgreSQL gives the function: no NEW on delete, no OLD on insert.
        if ((events & schema::kOnDelete) == 0) c.bind("__new__", Binding::RowVar{&type, "NEW"});
        if ((events & schema::kOnInsert) == 0) c.bind("__old__", Binding::RowVar{&type, "OLD"});

        std::vector<ir::IrCteDef> ctes;
        std::vector<std::size_t> binding_ctes;  // where the bindings' own CTEs are in ctes
        const parse::Stmt* body = &*parsed;
        if (const auto* with = parsed->get_if<parse::WithStmt>()) {
            const std::string_view row = (events & schema::kOnDelete) != 0 ? "OLD" : "NEW";
            for (const auto& binding : with->aliases) {
                if (!is_subquery(binding.expr)) {
                    c.bind(binding.name, Binding::Value{c.compile_expr_ctx(
                                             binding.expr, ExprContext::bound(type, row, shape_scope))});
                    continue;
                }
                binding_ctes.push_back(c.append_top_binding(shape_scope, binding, ctes));
            }
            body = with->stmt.get();
        }
        ir::IrStmt stmt = c.compile_stmt(shape_scope, *body);

        // Writes the compiler hoisted out of expressions are not examined.
        auto event = recursive_dml_event(stmt, type_name);
        for (std::size_t i = 0; i < binding_ctes.size() && !event; ++i) {
            event = recursive_dml_event(ctes[binding_ctes[i]].stmt, type_name);
        }
        if (event && (*event & events) != 0) {
            return std::unexpected(error::VexlError::schema(
                fmt::format("trigger on {} is recursive: its handler {}s its own type, which this trigger also fires on",
                            type_name, event_verb(*event)),
                std::string(type_name)));
        }

        return c.take_output(std::move(stmt), std::move(ctes));
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace zorva::compiler
