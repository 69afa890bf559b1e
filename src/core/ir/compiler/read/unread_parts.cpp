// Parts of a statement that its value leaves out (the shape of `(select User
// { x := <str>$p }).name`; the other elements of `(a := 1, b := $x ?? 'y').a`,
// which are asked only whether they are there): no part of the SQL, but the parameters they name are the statement's all the
// same, listed and typed by their casts; the writer reads each one its SQL
// does not. An error in them stays none of the statement's, as when they were
// not compiled at all.
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/failure.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

void Compiler::compile_unread_shape(const parse::Expr& subject, std::span<const parse::ShapeElement> elements,
                                    const ExprContext& ctx) {
    const auto* path = subject.get_if<parse::Path>();
    if (elements.empty() || path == nullptr || path->steps.empty()) return;
    const schema::TypeDescriptor* root = ctx.subject_type;
    std::span<const parse::PathStep> steps(path->steps);
    if (!path->partial) {
        const auto* first = std::get_if<parse::PathStep::Name>(&steps.front().node);
        if (first == nullptr) return;
        root = unless_failed([&] { return &resolve_path_root(first->name); }).value_or(nullptr);
        steps = steps.subspan(1);
    }
    if (root == nullptr) return;
    const schema::TypeDescriptor* type = steps.empty() ? root : walk_path_types(*root, steps, 32).reached;
    if (type == nullptr) return;
    const std::string alias = fresh_alias();
    for (const auto& element : elements) {
        unless_failed([&] {
            return compile_shape_anchored(*ctx.shape, std::span(&element, 1), *type, alias, type->module);
        });
    }
}

}  // namespace zorva::compiler
