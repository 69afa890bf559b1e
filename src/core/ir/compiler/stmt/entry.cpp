// The compile entry: builds the call's compiler, compiles the statement (the
// top-level `with` bindings first), and moves what the SQL writer and the
// pipeline need into the output. The one place a CompileFailure is caught.
#include "core/ir/compiler/compile.hpp"

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

namespace {

// The fan-out of every schema type read through other tables.
ir::FanoutMap build_subtype_fanouts(const schema::SchemaDescriptor& schema) {
    // One pass indexes every type that some type extends and the implementors
    // of every name, in schema order: the map costs time linear in the schema,
    // however many of its types fan out.
    const auto& types = schema.types;
    std::vector<std::string> qualified;
    qualified.reserve(types.size());
    NameSet extended;
    NameMap<std::size_t> first;  // a name finds the first type of that name
    NameMap<std::vector<std::size_t>> implementors;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& t = types[i];
        qualified.push_back(t.module + "::" + t.name);
        first.try_emplace(qualified.back(), i);
        for (const auto& base : t.bases) extended.insert(base);
        if (t.abstract_) continue;
        auto add = [&](const std::string& name) {
            auto& list = implementors[name];
            if (list.empty() || list.back() != i) list.push_back(i);  // listed twice, counted once
        };
        add(qualified.back());
        for (const auto& n : t.interfaces) add(n);
        for (const auto& n : t.parents) add(n);
        for (const auto& n : t.bases) add(n);
    }
    ir::FanoutMap out;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& t = types[i];
        const bool extended_type = extended.contains(qualified[i]);
        if (t.abstract_ ? t.materialized : !extended_type) continue;
        // The fan-out of a name is that of the first type of the name.
        const auto& named = types[first.find(qualified[i])->second];
        if (!named.abstract_ && !extended_type) continue;
        ir::IrPolyFanout fanout;
        if (auto it = implementors.find(qualified[i]); it != implementors.end()) {
            fanout.implementors.reserve(it->second.size());
            for (std::size_t j : it->second) {
                fanout.implementors.push_back(
                    ir::IrPolyImplementor{.type_name = qualified[j], .table = types[j].table, .module = types[j].module});
            }
        }
        fanout.columns = Compiler::poly_dml_columns(named);
        out.insert_or_assign(ir::FanoutKey{t.module, t.table}, std::move(fanout));
    }
    return out;
}

}  // namespace

// A function of the schema alone, built once per schema and copied into each
// output.
const ir::FanoutMap& Compiler::subtype_fanouts() const {
    const auto& memo = schema.compiler_memo.get_or_compute(
        [&]() -> std::shared_ptr<const void> { return std::make_shared<const ir::FanoutMap>(build_subtype_fanouts(schema)); });
    return *static_cast<const ir::FanoutMap*>(memo.get());
}

ir::IrOutput Compiler::take_output(ir::IrStmt stmt, std::vector<ir::IrCteDef> ctes) {
    ir::IrOutput out;
    out.stmt = std::move(stmt);
    out.param_names = std::move(param_names);
    out.param_tuple_types = std::move(param_tuple_types);
    out.ctes = std::move(ctes);
    std::ranges::move(cte_defs, std::back_inserter(out.ctes));
    cte_defs.clear();
    hand_on_read_back_links(out.ctes);
    out.global_ctes = std::move(global_ctes);
    out.warnings = std::move(warnings);
    out.subtype_fanouts = subtype_fanouts();
    out.needs_globals = reads_globals;
    return out;
}

std::expected<ir::IrOutput, error::VexlError> compile_with_config(const parse::Stmt& stmt,
                                                                  const schema::SchemaDescriptor& schema,
                                                                  bool allow_user_specified_id) {
    try {
        Compiler c = Compiler::with_config(schema, allow_user_specified_id);
        std::vector<ir::IrCteDef> ctes;
        const parse::Stmt* body = &stmt;
        if (const auto* with = stmt.get_if<parse::WithStmt>()) {
            if (auto search = c.try_compile_search_binding(*with)) return c.take_output(std::move(*search), {});
            ctes = c.compile_top_with(*with);
            body = with->stmt.get();
        }
        ir::IrStmt compiled = c.compile_stmt(*body);
        return c.take_output(std::move(compiled), std::move(ctes));
    } catch (CompileFailure& failure) {
        return std::unexpected(std::move(failure.error));
    }
}

}  // namespace zorva::compiler
