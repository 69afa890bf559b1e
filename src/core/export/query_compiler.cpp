// The export's link to the query compiler. The compiler's schema-level entry points (function
// bodies, trigger handlers, rewrites, constraint expressions, column defaults) are still being
// built; until they are wired here, a schema holding any such text cannot be exported, and the
// export says so instead of writing DDL without it.
#include <fmt/format.h>

#include "core/error/internal_error.hpp"
#include "core/export/schema_compiler.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/sql/fn_body.hpp"

namespace zorva::export_ {
namespace {

[[noreturn]] void not_yet(std::string_view what) {
    error::unreachable(fmt::format("the query compiler cannot compile {} for the DDL export yet", what));
}

class QueryCompiler final : public SchemaCompiler {
public:
    const schema::FunctionNameSet& functions_needing_globals(const schema::SchemaDescriptor& schema) const override {
        return compiler::functions_needing_globals(schema);
    }
    std::expected<CompiledFnBody, error::VexlError> fn_body(const schema::FunctionDescriptor& function,
                                                            const schema::SchemaDescriptor& schema,
                                                            const schema::FunctionNameSet& needing_globals) const override {
        auto compiled = compiler::compile_fn_body_with(function, schema, needing_globals);
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        const ir::IrStmt& stmt = compiled->stmt;
        return CompiledFnBody{
            .sql = sql::emit_fn_body(*compiled),
            .writes = stmt.is<ir::IrInsert>() || stmt.is<ir::IrUpdate>() || stmt.is<ir::IrDelete>(),
            .reads_globals = compiled->needs_globals,
        };
    }
    std::expected<std::string, error::VexlError> trigger_handler(std::string_view, std::string_view, std::uint8_t,
                                                                 const schema::SchemaDescriptor&) const override {
        not_yet("trigger handlers");
    }
    std::expected<std::vector<RewriteValue>, error::VexlError> rewrite_assignments(
        std::string_view, std::uint8_t, const schema::SchemaDescriptor&) const override {
        not_yet("rewrites");
    }
    std::expected<std::string, error::VexlError> constraint_expr(std::string_view, std::string_view,
                                                                 const schema::SchemaDescriptor&) const override {
        not_yet("constraint, index and exclusive-condition expressions");
    }
    std::optional<std::string> scalar_default(std::string_view, const schema::SchemaDescriptor&) const override {
        not_yet("query-language column defaults");
    }
};

}  // namespace

const SchemaCompiler& query_compiler() {
    static const QueryCompiler compiler;
    return compiler;
}

}  // namespace zorva::export_
