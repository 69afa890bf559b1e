// Interface and junction views, views the schema no longer implies, and the functions that return
// objects.
#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/diff/diff_run.hpp"
#include "core/export/functions.hpp"

namespace zorva::diff {

void diff_views(DiffRun& run) {
    for (const auto& view : run.views.all()) {
        if (!view.rewritten) continue;
        const bool exists = run.current_views.contains(NameKey{view.module, view.name});
        std::vector<DiffOp> ops;
        // CREATE VIEW refuses an existing view, and CREATE OR REPLACE one whose columns change.
        if (exists) ops.push_back(DiffOp{fmt::format("DROP VIEW IF EXISTS {};", view.relation)});
        ops.push_back(DiffOp{view.ddl});
        run.steps.extend_with_input(OpKey::View{view.module, view.name}, exists ? Verb::Alter : Verb::Create,
                                    fmt::format("interface type '{}::{}'", view.module, view.name), std::move(ops), {});
    }
}

void diff_removed_views(DiffRun& run) {
    NameSet implied;
    for (const auto& view : run.views.all()) implied.emplace(view.module, view.name);
    for (const auto& view : run.current.views) {
        if (implied.contains(NameKey{view.schema, view.name})) continue;
        run.steps.push(OpKey::View{view.schema, view.name}, Verb::Drop,
                       fmt::format("interface type '{}::{}'", view.schema, view.name),
                       DiffOp{fmt::format("DROP VIEW IF EXISTS {};", sql::qn(view.schema, view.name))});
    }
}

SectionResult diff_object_functions(DiffRun& run) {
    auto functions = export_::object_function_ddl_with_names(run.schema, run.compiler);
    if (!functions) return std::unexpected(functions.error().display());
    for (auto& f : *functions) {
        const DbFunction* held = run.current_function(f.module, f.name);
        if (held != nullptr && holds_definition(held->body_hash, held->definition_hash, function_hashes(f.ddl))) continue;
        const bool exists = held != nullptr;
        std::vector<DiffOp> ops;
        // CREATE OR REPLACE cannot change the TABLE(...) a function returns when its type gains
        // or loses a property. A changed parameter list names another function: that one is
        // created beside the old, as CREATE OR REPLACE would.
        if (exists) {
            ops.push_back(DiffOp{fmt::format("DROP FUNCTION IF EXISTS {}({});", sql::qn(f.module, f.name), f.argument_types)});
        }
        ops.push_back(DiffOp{std::move(f.ddl)});
        run.steps.extend_with_input(OpKey::Function{f.module, f.name}, exists ? Verb::Alter : Verb::Create,
                                    fmt::format("function '{}::{}'", f.module, f.name), std::move(ops), {});
    }
    return {};
}

}  // namespace zorva::diff
