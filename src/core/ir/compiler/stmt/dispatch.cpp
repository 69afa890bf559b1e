// The statement switch: each statement kind to its compiler. `analyze` compiles
// exactly as the statement it wraps.
#include "core/error/internal_error.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/nesting.hpp"

namespace zorva::compiler {

ir::IrStmt Compiler::compile_stmt(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    // Held until this call returns. Loop bodies and sub-select iterators compile through here
    // again, so each of those levels takes its own guard.
    NestingGuard level(nesting_depth);
    // A pointer walks down the wrappers, so `analyze analyze select` ends at the select and no
    // statement is copied.
    const parse::Stmt* s = &stmt;
    while (const auto* analyze = s->get_if<parse::Stmt::Analyze>()) s = analyze->stmt.get();

    // Each case dereferences get_if unchecked, relying on kind() to name the alternative held.
    switch (s->kind()) {
        case parse::StmtKind::Select: return compile_select_stmt(shape_scope, *s->get_if<parse::SelectStmt>());
        case parse::StmtKind::Insert: return compile_insert(shape_scope, *s->get_if<parse::InsertStmt>());
        case parse::StmtKind::Update: return compile_update(shape_scope, *s->get_if<parse::UpdateStmt>());
        case parse::StmtKind::Delete: return compile_delete(shape_scope, *s->get_if<parse::DeleteStmt>());
        case parse::StmtKind::Group: return compile_group(shape_scope, *s->get_if<parse::GroupStmt>());
        case parse::StmtKind::With: return compile_nested_with(shape_scope, *s->get_if<parse::WithStmt>());
        case parse::StmtKind::For:
            // Tried before compile_for, which refuses a `group` iterator with a type error; an
            // empty result leaves the loop to compile_for.
            if (auto elements = compile_group_elements(shape_scope, *s->get_if<parse::ForStmt>())) {
                return std::move(*elements);
            }
            return compile_for(shape_scope, *s->get_if<parse::ForStmt>());
        case parse::StmtKind::Analyze: break;  // unwrapped above
    }
    error::unreachable("analyze statements are unwrapped before the switch");
}

}  // namespace zorva::compiler
