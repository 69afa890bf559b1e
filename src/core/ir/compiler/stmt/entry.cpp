// The compile entry: builds the call's compiler, compiles the statement (the
// top-level `with` bindings first), and moves what the SQL writer and the
// pipeline need into the output. The one place a CompileFailure is caught.
#include "core/ir/compiler/compile.hpp"

#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// The interface fan-out of every type read through other tables. No type of
// the schema needs one until types with subtypes or abstract types appear.
ir::FanoutMap subtype_fanouts(const schema::SchemaDescriptor& schema) {
    auto inherited = [&](const schema::TypeDescriptor& t) {
        const std::string qualified = t.module + "::" + t.name;
        return std::ranges::any_of(schema.types, [&](const schema::TypeDescriptor& o) {
            auto names = [&](const std::vector<std::string>& list) {
                return std::ranges::any_of(list, [&](const std::string& n) { return n == t.name || n == qualified; });
            };
            return names(o.parents) || names(o.interfaces) || names(o.bases);
        });
    };
    for (const auto& t : schema.types) {
        if ((t.abstract_ && !t.materialized) || inherited(t)) not_built("interface fan-out");
    }
    return {};
}

}  // namespace

std::expected<ir::IrOutput, error::VexlError> compile_with_config(const parse::Stmt& stmt,
                                                                  const schema::SchemaDescriptor& schema,
                                                                  bool allow_user_specified_id) {
    try {
        Compiler c = Compiler::with_config(schema, allow_user_specified_id);
        if (stmt.is<parse::WithStmt>()) not_built("top-level with bindings");
        ir::IrOutput out;
        out.stmt = c.compile_stmt(stmt);
        out.param_names = std::move(c.param_names);
        out.param_tuple_types = std::move(c.param_tuple_types);
        out.ctes = std::move(c.cte_defs);
        out.global_ctes = std::move(c.global_ctes);
        out.warnings = std::move(c.warnings);
        out.subtype_fanouts = subtype_fanouts(schema);
        out.needs_globals = c.reads_globals;
        return out;
    } catch (CompileFailure& failure) {
        return std::unexpected(std::move(failure.error));
    }
}

}  // namespace zorva::compiler
