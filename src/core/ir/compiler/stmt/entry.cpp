// The compile entry: builds the call's compiler, compiles the statement (the
// top-level `with` bindings first), and moves what the SQL writer and the
// pipeline need into the output. The one place a CompileFailure is caught.
#include "core/ir/compiler/compile.hpp"

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

ir::FanoutMap Compiler::subtype_fanouts() const {
    // Every type some type extends, found in one pass over the schema.
    NameSet extended;
    for (const auto& t : schema.types) {
        for (const auto& base : t.bases) extended.insert(base);
    }
    ir::FanoutMap out;
    for (const auto& t : schema.types) {
        const std::string qualified = t.module + "::" + t.name;
        const bool fans_out = t.abstract_ ? !t.materialized : extended.contains(qualified);
        if (!fans_out) continue;
        if (auto fanout = poly_fanout_for(qualified)) out.insert_or_assign(ir::FanoutKey{t.module, t.table}, std::move(*fanout));
    }
    return out;
}

std::expected<ir::IrOutput, error::VexlError> compile_with_config(const parse::Stmt& stmt,
                                                                  const schema::SchemaDescriptor& schema,
                                                                  bool allow_user_specified_id) {
    try {
        Compiler c = Compiler::with_config(schema, allow_user_specified_id);
        if (stmt.is<parse::WithStmt>()) not_built("with");
        ir::IrOutput out;
        out.stmt = c.compile_stmt(stmt);
        out.param_names = std::move(c.param_names);
        out.param_tuple_types = std::move(c.param_tuple_types);
        out.ctes = std::move(c.cte_defs);
        out.global_ctes = std::move(c.global_ctes);
        out.warnings = std::move(c.warnings);
        out.subtype_fanouts = c.subtype_fanouts();
        out.needs_globals = c.reads_globals;
        return out;
    } catch (CompileFailure& failure) {
        return std::unexpected(std::move(failure.error));
    }
}

}  // namespace zorva::compiler
