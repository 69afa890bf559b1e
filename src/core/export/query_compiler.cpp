// The export's link to the query compiler: its schema-level entry points (function bodies,
// trigger handlers, rewrites, constraint expressions, column defaults) behind the interface the
// generators use.
#include "core/export/schema_compiler.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/query/compile.hpp"
#include "core/query/schema_texts.hpp"
#include "core/sql/fn_body.hpp"

namespace zorva::export_ {
namespace {

// A stateless adapter: each method forwards to the compiler's own entry point and, where the
// result types differ, repacks the result into the structs of the interface. Compile errors travel
// back as values, while exceptions are not caught here and pass through to the caller.
class QueryCompiler final : public SchemaCompiler {
public:
    const schema::FunctionNameSet& functions_needing_globals(const schema::SchemaDescriptor& schema) const override {
        return compiler::functions_needing_globals(schema);
    }
    std::expected<CompiledFnBody, error::VexlError> fn_body(const schema::FunctionDescriptor& function,
                                                            const schema::SchemaDescriptor& schema,
                                                            const schema::FunctionNameSet& needing_globals) const override {
        // The caller supplies the set of functions needing globals, so one set from
        // functions_needing_globals can serve all bodies of a schema.
        auto compiled = compiler::compile_fn_body_with(function, schema, needing_globals);
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        // This reference points into `compiled`, which therefore has to stay alive and unmoved
        // until the result is built. The kind of the outermost statement alone decides `writes`.
        const ir::IrStmt& stmt = compiled->stmt;
        return CompiledFnBody{
            .sql = sql::emit_fn_body(*compiled),
            .writes = stmt.is<ir::IrInsert>() || stmt.is<ir::IrUpdate>() || stmt.is<ir::IrDelete>(),
            .reads_globals = compiled->needs_globals,
        };
    }
    std::expected<std::string, error::VexlError> trigger_handler(std::string_view handler, std::string_view type_name,
                                                                 std::uint8_t on,
                                                                 const schema::SchemaDescriptor& schema) const override {
        return query::compile_trigger_handler(handler, type_name, on, schema);
    }
    std::expected<std::vector<RewriteValue>, error::VexlError> rewrite_assignments(
        std::string_view type_name, std::uint8_t event, const schema::SchemaDescriptor& schema) const override {
        auto compiled = query::compile_rewrite_assignments(type_name, event, schema);
        // One failing assignment fails the whole event: the caller gets the error and no partial
        // list.
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        std::vector<RewriteValue> out;
        out.reserve(compiled->size());
        // A value read from a junction table sees the new row's links only after the row is written.
        for (auto& a : *compiled) {
            // The compiled assignments are consumed from here on, their strings being moved out. A
            // table pair ("default", "user.friends") with its owner column becomes one
            // LinkRowsRead with module "default" and table "user.friends", in the order the
            // compiler listed them.
            std::vector<LinkRowsRead> links;
            for (auto& l : a.link_tables_read) {
                links.push_back({std::move(l.table.first), std::move(l.table.second), std::move(l.owner_column)});
            }
            out.push_back(RewriteValue{.column = std::move(a.column), .sql = std::move(a.value_sql),
                                       .after = a.reads_junction, .links_read = std::move(links)});
        }
        return out;
    }
    std::expected<std::string, error::VexlError> constraint_expr(std::string_view expr, std::string_view type_name,
                                                                 const schema::SchemaDescriptor& schema) const override {
        return query::compile_constraint_expr(expr, type_name, schema);
    }
    std::optional<std::string> scalar_default(std::string_view default_text,
                                              const schema::SchemaDescriptor& schema) const override {
        // The interface has no error to return here: an empty optional means the text has no
        // column DEFAULT form, and the caller decides what to do without one.
        return query::column_default_sql(default_text, schema);
    }
};

}  // namespace

const SchemaCompiler& query_compiler() {
    // Built on the first call, which C++ makes thread-safe, and shared by every later one. The
    // returned reference outlives the call, so it can serve as the default argument of functions
    // such as emit_one_junction_table; sharing works because the object has no members to change.
    static const QueryCompiler compiler;
    return compiler;
}

}  // namespace zorva::export_
