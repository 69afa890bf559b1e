// A schema computed pointer named in a shape: its stored text is parsed on
// every compile and compiled against the row being shaped, with the type (and
// the type that declares the pointer) answering for that row.
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/scoped.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

std::optional<std::pair<std::string, std::string>> Compiler::computed_declared_on(const schema::TypeDescriptor& type,
                                                                                   std::string_view name) {
    for (const auto* list : {&type.bases, &type.parents, &type.interfaces}) {
        for (const auto& entry : *list) {
            const auto resolved = unless_failed([&] { return &resolve_type(entry); });
            if (!resolved) continue;
            const auto& t = **resolved;
            if (std::ranges::any_of(t.computed, [&](const auto& c) { return c.name == name; })) {
                return std::pair{t.name, schema::qualified_name(t)};
            }
        }
    }
    return std::nullopt;
}

ir::IrShapePointer Compiler::compile_declared_computed(const ShapeScope& shape_scope,
                                                       const schema::ComputedDescriptor& computed,
                                                       const parse::ShapeElement& element,
                                                       const schema::TypeDescriptor& type, std::string_view alias,
                                                       std::string_view module) {
    // A pointer whose value leads back to itself would expand without end.
    std::string key = fmt::format("{}.{}", schema::qualified_name(type), computed.name);
    if (std::ranges::find(computed_stack, key) != computed_stack.end()) {
        fail(type_err(fmt::format(
            "computed pointer '{}' expands into itself — a path cannot be resolved through a cycle of computed pointers",
            computed.name)));
    }
    auto parsed = parse::parse_pointer_expr(computed.expression);
    if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
    Pushed expanding(computed_stack, std::move(key));
    Pushed anchor(anchors, SelectAnchor{.type_name = type.name,
                                        .qualified_name = schema::qualified_name(type),
                                        .alias = std::string(alias),
                                        .declaring = computed_declared_on(type, computed.name),
                                        .detached = false});
    return compile_shape_value(shape_scope, computed.name, *parsed, element, type, alias, module);
}

}  // namespace zorva::compiler

namespace zorva::compiler {

// Decides what a shallow splat leaves out: a pointer whose path ends on
// objects (a link walked, a backlink) rather than on a value.
bool Compiler::computed_is_object_valued(std::string_view expression, const schema::TypeDescriptor& type) {
    auto parsed = parse::parse_pointer_expr(expression);
    if (!parsed) return false;
    if (auto over = field_access_over_select(*parsed)) {
        parsed = parse::Expr(parse::Expr::SubQuery{parse::Box<parse::Stmt>(parse::Stmt(std::move(over->first)))});
    }
    const auto subject = pointer_subject(*parsed);
    if (!subject || subject->path == nullptr || !subject->path->partial) return false;
    const auto& steps = subject->path->steps;
    if (!steps.empty() && std::holds_alternative<parse::PathStep::Backlink>(steps[0].node)) {
        if (steps.size() == 1) return true;
        if (steps.size() == 2 && std::holds_alternative<parse::PathStep::TypeIntersection>(steps[1].node)) return true;
    }
    return walk_path_types(type, steps, 32).reached != nullptr;
}

}  // namespace zorva::compiler
