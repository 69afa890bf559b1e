// The compile entry: builds the call's compiler, compiles the statement (the
// top-level `with` bindings first), and moves what the SQL writer and the
// pipeline need into the output. The one place a CompileFailure is caught.
#include "core/ir/compiler/compile.hpp"

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

// A function of the schema alone, built once per schema and shared by every
// output: copying it would cost each compile time in proportion to the schema.
const std::shared_ptr<const ir::FanoutMap>& Compiler::subtype_fanouts() const { return schema_index(schema).fanouts; }

ir::IrOutput Compiler::take_output(ir::IrStmt stmt, std::vector<ir::IrCteDef> ctes) {
    CompileOutput collected = take_collected();
    ir::IrOutput out;
    out.stmt = std::move(stmt);
    out.param_names = std::move(collected.param_names);
    out.param_tuple_types = std::move(collected.param_tuple_types);
    out.param_types = std::move(collected.param_types);
    out.ctes = std::move(ctes);
    std::ranges::move(collected.cte_defs, std::back_inserter(out.ctes));
    hand_on_read_back_links(out.ctes);
    hand_on_read_back_links(out.stmt);
    out.global_ctes = std::move(collected.global_ctes);
    out.warnings = std::move(collected.warnings);
    out.subtype_fanouts = subtype_fanouts();
    out.needs_globals = collected.reads_globals;
    out.calls_volatile = collected.calls_volatile;
    return out;
}

std::expected<ir::IrOutput, error::VexlError> compile_with_config(const parse::Stmt& stmt,
                                                                  const schema::SchemaDescriptor& schema,
                                                                  bool allow_user_specified_id) {
    try {
        Compiler c = Compiler::with_config(schema, allow_user_specified_id);
        const ShapeScope shape_scope;  // the root: no construct around the statement
        std::vector<ir::IrCteDef> ctes;
        const parse::Stmt* body = &stmt;
        if (const auto* with = stmt.get_if<parse::WithStmt>()) {
            if (auto search = c.try_compile_search_binding(shape_scope, *with)) {
                return c.take_output(std::move(*search), {});
            }
            ctes = c.compile_top_with(shape_scope, *with);
            body = with->stmt.get();
        }
        ir::IrStmt compiled = c.compile_stmt(shape_scope, *body);
        return c.take_output(std::move(compiled), std::move(ctes));
    } catch (CompileFailure& failure) {
        return std::unexpected(reported(std::move(failure), schema));
    }
}

}  // namespace zorva::compiler
