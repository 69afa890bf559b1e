// A path where no subject row is in scope: a with-binding's values, an enum
// member, or, inside a schema-bound select further out, the innermost select's
// row. A relative path with no select around it has nothing to read.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

ir::IrExpr Compiler::compile_free_path(const ShapeScope& shape_scope, const parse::Path& path) {
    if (path.partial) {
        if (anchors.empty()) {
            fail(type_err("property reference (.name) is not valid in free SELECT; use a schema-bound SELECT instead"));
        }
        const std::string alias = anchors.back().alias;
        const schema::TypeDescriptor& type = resolve_type(anchors.back().qualified_name);
        return compile_path(shape_scope, path, type, alias);
    }
    const auto* first = path.steps.empty() ? nullptr : std::get_if<parse::PathStep::Name>(&path.steps[0].node);
    if (path.steps.size() == 2 && first != nullptr) {
        const auto* member = std::get_if<parse::PathStep::Name>(&path.steps[1].node);
        if (member != nullptr && resolve_enum(first->name) != nullptr) {
            return compile_enum_access(first->name, member->name);
        }
    }
    if (auto value = resolve_cte_path(path)) return std::move(*value);
    if (path.steps.size() == 1 && first != nullptr) {
        if (auto bound = resolve_name_ref(first->name)) return std::move(*bound);
    }
    if (path.steps.size() >= 2 && first != nullptr && cte_object_type(first->name)) {
        ir::IrPathSelect select = compile_path_select_with_tail(shape_scope, parse::SelectStmt{}, path, {}, false, 0,
                                                                {});
        const bool scalar = select.result.is<ir::IrPathResult::Scalar>();
        const bool many = scopes.find(first->name)->cte()->many ||
                          std::ranges::any_of(select.joins, [](const ir::IrPathJoin& j) {
                              return !j.is<ir::IrPathJoin::Single>();
                          });
        if (scalar && many) return ir::build::array_from(ir::IrArraySource::PathSelect{std::move(select)});
        return ir::build::path_subquery(std::move(select));
    }
    // `u.name` of a loop over objects, read where no object is being selected.
    if (path.steps.size() >= 2 && first != nullptr && loop_object_type(first->name)) {
        return loop_object_path(shape_scope, path);
    }
    fail(type_err("expression is not valid in free SELECT context"));
}

}  // namespace zorva::compiler
