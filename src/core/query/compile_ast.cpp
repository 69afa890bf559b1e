/*
 * Turns one parsed statement into a complete CompiledQuery. The compiler's tree is built first;
 * the tags, the write flag and the `analyze` paths are read from it, then it is emitted as SQL,
 * and the shape id is derived from that SQL and its result shape. Only the compiler step returns
 * an error to the caller. Everything is gathered in locals and moved into the record at the very
 * end.
 */
#include <utility>

#include "core/analyze/path_aliases.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/parse/ast.hpp"
#include "core/query/compile.hpp"
#include "core/query/derive_shape_id.hpp"
#include "core/query/not_null_columns.hpp"
#include "core/query/statement_tags.hpp"
#include "core/query/write_test.hpp"
#include "core/sql/emit.hpp"

namespace zorva::query {

std::expected<CompiledQuery, error::VexlError> compile_ast(const parse::Stmt& stmt,
                                                           const schema::SchemaDescriptor& schema,
                                                           bool allow_user_specified_id) {
    auto ir = compiler::compile_with_config(stmt, schema, allow_user_specified_id);
    if (!ir) return std::unexpected(std::move(ir.error()));

    std::optional<std::vector<ShapePathAlias>> analyze_paths;
    if (stmt.is<parse::Stmt::Analyze>()) {
        analyze_paths = analyze::collect_shape_path_aliases(ir->stmt);
        for (auto& entry : *analyze_paths) {
            // Only the first entry whose path is "root" gets its marker offset from the statement;
            // the other entries stay as collected.
            if (entry.path != "root") continue;
            entry.marker_offset = analyze::root_marker_offset(stmt);
            break;
        }
    }
    auto [tags, body_mutates, called_definitions] = statement_tags(*ir, schema);
    // Either sign is enough: a mutating body reported by statement_tags, or a tree that itself
    // mutates. A statement with neither skips the column lookup and carries an empty list.
    const bool writes = body_mutates || mutates(*ir);
    std::vector<sql::NotNullColumn> not_null = writes ? not_null_columns(schema, tags) : std::vector<sql::NotNullColumn>{};

    sql::SqlOutput written = sql::emit(*ir);
    // The descriptor takes the shape for the rendering and gives it back, so
    // the tree is never copied.
    sql::ShapeDescriptor descriptor{std::move(written.shape)};
    // Has to come before the return below, which moves the SQL, the shape and the tuple types out
    // of the objects read here.
    auto shape_id = derive_shape_id(written.sql, descriptor, ir->param_tuple_types, called_definitions);

    return CompiledQuery{
        .sql = std::move(written.sql),
        .param_names = std::move(ir->param_names),
        .param_tuple_types = std::move(ir->param_tuple_types),
        .shape = std::move(descriptor.root),
        .warnings = std::move(ir->warnings),
        .inference_plan = std::move(written.inference_plan),
        .tags = std::move(tags),
        .not_null_columns = std::move(not_null),
        .analyze_paths = std::move(analyze_paths),
        .shape_id = std::move(shape_id),
        .mutates = writes,
        .globals = global_forms(schema),
    };
}

}  // namespace zorva::query
