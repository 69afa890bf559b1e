// The compiler's index of a schema's types: one pass over the type list, kept
// in the schema's memo, so that no lookup by name scans the list again and a
// compile costs the same whatever the schema's size.
#include "core/ir/compiler/schema_index.hpp"

#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// The fan-out of every type read through other tables: an abstract type that
// has no table of its own, and a concrete type that another type extends.
std::shared_ptr<const ir::FanoutMap> build_fanouts(const schema::SchemaDescriptor& schema, const SchemaIndex& index) {
    auto out = std::make_shared<ir::FanoutMap>();
    for (const auto& t : schema.types) {
        const std::string qualified = schema::qualified_name(t);
        const bool extended_type = index.extended.contains(qualified);
        if (t.abstract_ ? t.materialized : !extended_type) continue;
        // The fan-out of a name is that of the first type of the name.
        const auto& named = schema.types[*index.find_qualified(qualified)];
        if (!named.abstract_ && !extended_type) continue;
        ir::IrPolyFanout fanout;
        fanout.implementors = index.implementors_of(qualified);
        fanout.columns = Compiler::poly_dml_columns(named);
        out->insert_or_assign(ir::FanoutKey{t.module, t.table}, std::move(fanout));
    }
    return out;
}

SchemaIndex build_index(const schema::SchemaDescriptor& schema) {
    SchemaIndex index;
    const auto& types = schema.types;
    index.by_name.reserve(types.size());
    index.by_qualified.reserve(types.size());
    NameMap<std::size_t> last_added;  // the last type added to each name's implementors
    for (std::size_t i = 0; i < types.size(); ++i) {
        const auto& t = types[i];
        std::string qualified = schema::qualified_name(t);
        index.by_name.try_emplace(t.name, i);
        for (const auto& base : t.bases) index.extended.insert(base);
        if (!t.abstract_) {
            const ir::IrPolyImplementor self{.type_name = qualified, .table = {t.module, t.table}};
            auto add = [&](const std::string& name) {
                // A type that names the same type twice is one implementor.
                auto [last, fresh] = last_added.try_emplace(name, i);
                if (!fresh && last->second == i) return;
                last->second = i;
                index.implementors[name].push_back(self);
            };
            add(qualified);
            for (const auto& n : t.interfaces) add(n);
            for (const auto& n : t.parents) add(n);
            for (const auto& n : t.bases) add(n);
        }
        index.by_qualified.try_emplace(std::move(qualified), i);
    }
    index.fanouts = build_fanouts(schema, index);
    return index;
}

}  // namespace

std::optional<std::size_t> SchemaIndex::find_qualified(std::string_view qualified) const {
    auto it = by_qualified.find(qualified);
    if (it == by_qualified.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> SchemaIndex::find(std::string_view name) const {
    // The first in schema order of the type so named and the type so qualified.
    auto bare = by_name.find(name);
    std::optional<std::size_t> qualified = find_qualified(name);
    if (bare == by_name.end()) return qualified;
    return qualified ? std::min(*qualified, bare->second) : bare->second;
}

const std::vector<ir::IrPolyImplementor>& SchemaIndex::implementors_of(std::string_view qualified) const {
    static const std::vector<ir::IrPolyImplementor> none;
    auto it = implementors.find(qualified);
    return it == implementors.end() ? none : it->second;
}

const SchemaIndex& schema_index(const schema::SchemaDescriptor& schema) {
    const auto& memo = schema.compiler_memo.get_or_compute(
        [&]() -> std::shared_ptr<const void> { return std::make_shared<const SchemaIndex>(build_index(schema)); });
    return *static_cast<const SchemaIndex*>(memo.get());
}

}  // namespace zorva::compiler
