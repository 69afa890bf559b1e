// `delete <subject> [filter <cond>]`. The subject is a type, an object binding
// or a path from one through links; the deletion-policy triggers of the tables
// take care of the links to the deleted rows.
#include <utility>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

ir::IrDelete Compiler::compile_delete(const ShapeScope& shape_scope, const parse::DeleteStmt& stmt) {
    std::optional<parse::Expr> guard = std::exchange(delete_guard, std::nullopt);
    DmlRows rows = compile_dml_rows(shape_scope, stmt.subject, stmt.filter, std::move(guard));
    const schema::TypeDescriptor& type = *rows.type;

    ir::IrDelete out;
    out.target = std::move(rows.target);
    out.filter = std::move(rows.filter);
    out.returning = pk_returning(type.properties);
    if (type.abstract_ || has_subtypes(type)) {
        out.poly_implementors = find_poly_implementors(out.target.row_kind.object_type_name());
        out.poly_columns = poly_dml_columns(type);
    }
    out.enqueue_search = dml_search_jobs(type, out.poly_implementors, "delete");
    return out;
}

}  // namespace zorva::compiler
