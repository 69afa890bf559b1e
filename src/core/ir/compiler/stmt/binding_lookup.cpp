// What the reads need to know of `with` bindings: the CTE a binding compiled
// into, the object type of its rows, whether it holds values rather than
// objects, and reads of its fields.
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {

std::string Compiler::cte_sql_name(std::string_view name) const {
    const Binding* bound = scopes.find(name);
    const std::string* cte = bound != nullptr ? bound->cte_name() : nullptr;
    std::string sql = cte != nullptr ? *cte : std::string(name);
    // Reading a CTE computed once per loop iteration ties the reader to that loop.
    const CteFacts* facts = scopes.ctes().find(sql);
    if (facts != nullptr && facts->loop) scopes.read_loop_cte(*facts->loop);
    return sql;
}

ir::IrSource::Cte Compiler::cte_rows(std::string_view name) const {
    const CteFacts* facts = scopes.ctes().find(name);
    if (facts != nullptr && facts->loop) scopes.read_loop_cte(*facts->loop);
    return ir::IrSource::Cte{std::string(name)};
}

std::optional<std::string> Compiler::cte_object_type(std::string_view name) const {
    const ir::RowKind* type = cte_binding_type(name);
    if (type == nullptr || !type->rows_by_id()) return std::nullopt;
    return std::string(type->object_type_name());
}

const ir::RowKind* Compiler::cte_binding_type(std::string_view name) const {
    const Binding* bound = scopes.find(name);
    return bound != nullptr ? bound->cte_type() : nullptr;
}

// As the SQL writer reads them: a read of a fanned-out type's table gives the
// implementors' union with its "__type__", as does a function's rows; a
// write over an interface's implementors the union of their rows; a union of
// row sources of several types their "__type__"; a read of a CTE what the CTE
// gives.
bool Compiler::rows_carry_type(const ir::IrStmt& stmt) const {
    if (const auto* s = stmt.get_if<ir::IrSelect>()) {
        if (s->rows.size() > 1) return !s->poly_columns.empty();
        const auto* bound = s->rows.empty() ? nullptr : s->rows.front().get_if<ir::IrRowSource::Bound>();
        if (bound == nullptr) return false;
        if (s->dml_source) return rows_carry_type(**s->dml_source);
        if (const auto* cte = bound->source.cte()) return cte_rows_carry_type(cte->name);
        if (bound->source.table() == nullptr) return false;
        return s->polymorphic || bound->source.poly || poly_fanout_for(bound->source.row_kind.object_type_name());
    }
    if (const auto* p = stmt.get_if<ir::IrPathSelect>()) {
        const auto* object = p->result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) return false;
        const ir::IrSource* source = p->root.alias == object->alias ? &p->root : nullptr;
        for (const auto& join : p->joins) {
            std::visit([&](const auto& j) {
                if (j.target.alias == object->alias) source = &j.target;
            }, join.node);
        }
        if (source == nullptr) return false;
        if (const auto* cte = source->cte()) return cte_rows_carry_type(cte->name);
        return source->table() != nullptr && (source->poly || poly_fanout_for(source->row_kind.object_type_name()));
    }
    if (const auto* u = stmt.get_if<ir::IrUpdate>()) return !u->poly_implementors.empty();
    if (const auto* d = stmt.get_if<ir::IrDelete>()) return !d->poly_implementors.empty();
    if (const auto* f = stmt.get_if<ir::IrFor>()) return rows_carry_type(*f->body);
    // A function's rows as a step are given their type, the one it declares or
    // (a polymorphic function) the one each row names.
    return stmt.is<ir::IrFunctionSelect>();
}

void Compiler::note_typed_rows(std::string_view cte, const ir::IrStmt& stmt) {
    if (rows_carry_type(stmt)) {
        scopes.ctes().of(cte).typed_rows = true;
    } else if (CteFacts* facts = scopes.ctes().find(cte)) {
        facts->typed_rows = false;
    }
}

bool Compiler::cte_rows_carry_type(std::string_view cte) const {
    if (const CteFacts* facts = scopes.ctes().find(cte); facts != nullptr && facts->typed_rows) return true;
    for (const auto* list : {&output.cte_defs, &output.nested_dml_ctes}) {
        for (const auto& def : *list) {
            if (def.name == cte) return rows_carry_type(def.stmt);
        }
    }
    return false;
}

const std::string* Compiler::loop_object_type(std::string_view name) const {
    const auto* var = scopes.find_as<Binding::LoopVar>(name);
    return var != nullptr && var->object_type ? &*var->object_type : nullptr;
}

bool Compiler::is_value_binding(std::string_view name) const {
    if (scopes.find_as<Binding::Value>(name)) return true;
    const ir::RowKind* type = cte_binding_type(name);
    return type != nullptr && !type->rows_by_id();
}

std::optional<ir::IrExpr> Compiler::resolve_cte_path(const parse::Path& path) {
    if (path.partial || path.steps.size() < 2) return std::nullopt;
    for (const auto& step : path.steps) {
        if (!std::holds_alternative<parse::PathStep::Name>(step.node)) return std::nullopt;
    }
    const auto& first = std::get<parse::PathStep::Name>(path.steps[0].node).name;
    std::vector<std::string> fields;
    fields.reserve(path.steps.size() - 1);
    for (std::size_t i = 1; i < path.steps.size(); ++i) {
        fields.push_back(std::get<parse::PathStep::Name>(path.steps[i].node).name);
    }
    return resolve_cte_field_chain(first, fields);
}

}  // namespace zorva::compiler
