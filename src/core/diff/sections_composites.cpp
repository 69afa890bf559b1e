// Composite types of tuples: new ones created, changed ones rebuilt together with every composite
// that contains one, and the columns holding them converted.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/sql_quote.hpp"
#include "core/diff/column_diff.hpp"
#include "core/diff/composite_sql.hpp"
#include "core/diff/diff_run.hpp"

namespace zorva::diff {
namespace {

using schema::TupleType;

constexpr std::string_view kArray = "[]";

std::string_view without_array(std::string_view type) {
    return type.ends_with(kArray) ? type.substr(0, type.size() - kArray.size()) : type;
}

std::string label(const TupleType& t) { return t.named_tuple ? *t.named_tuple : t.signature; }

bool unchanged(const TupleType& t, const DbComposite& current) {
    if (t.attributes.size() != current.attributes.size()) return false;
    for (std::size_t i = 0; i < t.attributes.size(); ++i) {
        if (t.attributes[i].name != current.attributes[i].name) return false;
        if (pg_type_changed(t.attributes[i].pg_type, current.attributes[i].pg_type)) return false;
    }
    return true;
}

bool uses_any(const TupleType& t, const RebuiltComposites& references) {
    return std::ranges::any_of(t.attributes, [&](const auto& a) { return references.contains(without_array(a.pg_type)); });
}

struct Conversion {
    std::string table;   // qualified
    std::string column;  // unquoted
    std::string new_type;
};

}  // namespace

void diff_composites(DiffRun& run) {
    if (auto collected = schema::tuple_type::collect(run.schema)) {
        for (auto& t : *collected) {
            std::string reference = schema::tuple_type::type_ref(t.module, t.name);
            run.composites.emplace_back(std::move(reference), std::move(t));
        }
    }
    const auto& composites = run.composites;

    RebuiltComposites rebuilt;
    for (const auto& [reference, t] : composites) {
        const auto found = run.current_composites.find(NameKey{t.module, t.name});
        if (found != run.current_composites.end() && !unchanged(t, *found->second)) rebuilt.insert(reference);
    }
    for (bool grew = !rebuilt.empty(); grew;) {
        grew = false;
        for (const auto& [reference, t] : composites) {
            if (rebuilt.contains(reference) || !run.current_composites.contains(NameKey{t.module, t.name})) continue;
            if (uses_any(t, rebuilt)) grew = rebuilt.insert(reference).second || grew;
        }
    }

    // A new composite that holds a rebuilt one (or such a new one) is created after the rebuild,
    // under the final names: before it, the temporary types do not exist yet, and a new type on
    // the old one would keep the old one from being dropped.
    const RebuiltComposites none;
    RebuiltComposites after_rebuild = rebuilt;
    std::vector<const TupleType*> deferred;
    for (const auto& [reference, t] : composites) {
        if (run.current_composites.contains(NameKey{t.module, t.name})) continue;
        if (uses_any(t, after_rebuild)) {
            after_rebuild.insert(reference);
            deferred.push_back(&t);
            continue;
        }
        run.steps.push(OpKey::TupleType{t.module, t.name}, Verb::Create, fmt::format("tuple type '{}'", label(t)),
                       DiffOp{create_composite_sql(reference, t.attributes, none, composites)});
    }
    const auto create_deferred = [&] {
        for (const auto* t : deferred) {
            run.steps.push(OpKey::TupleType{t->module, t->name}, Verb::Create, fmt::format("tuple type '{}'", label(*t)),
                           DiffOp{create_composite_sql(schema::tuple_type::type_ref(t->module, t->name), t->attributes,
                                                       none, composites)});
        }
    };
    if (rebuilt.empty()) {
        create_deferred();
        return;
    }

    std::vector<const std::pair<std::string, TupleType>*> entries;
    for (const auto& entry : composites) {
        if (rebuilt.contains(entry.first)) entries.push_back(&entry);
    }
    const auto temporary = [](const TupleType& t) { return schema::tuple_type::type_ref(t.module, t.name + "__new"); };

    // Columns that hold a rebuilt composite today. A column the database does not have yet, or
    // has with another type, is the column diff's to create or convert, after the rebuild.
    std::vector<Conversion> conversions;
    for (const auto& t : run.schema.types) {
        if (t.abstract_) continue;
        const DbTable* table = run.current_table(t.module, t.table);
        if (table == nullptr) continue;
        for (const auto& p : t.properties) {
            const auto column_type = schema::tuple_type::property_column_type(p, t.module);
            if (!column_type) continue;
            const std::string_view element = without_array(*column_type);
            if (!rebuilt.contains(element)) continue;
            const auto current = std::ranges::find_if(table->columns, [&](const DbColumn& c) { return c.name == p.name; });
            if (current == table->columns.end() || pg_type_changed(*column_type, current->pg_type)) continue;
            const auto entry = std::ranges::find_if(entries, [&](const auto* e) { return e->first == element; });
            std::string new_type = temporary((*entry)->second);
            if (column_type->ends_with(kArray)) new_type += kArray;
            conversions.push_back({sql::qn(t.module, t.table), p.name, std::move(new_type)});
        }
    }

    // Every other column that holds one today, of a table or a pointer the schema drops, of a
    // junction table, or retyped by the column diff later: the old type is dropped without
    // CASCADE, which such a column would refuse. Converted too, its values reach the later
    // statements in the new shape.
    for (const auto& table : run.current.tables) {
        const std::string qualified = sql::qn(table.schema, table.name);
        for (const auto& c : table.columns) {
            if (std::ranges::any_of(conversions, [&](const Conversion& done) {
                    return done.table == qualified && done.column == c.name;
                })) {
                continue;
            }
            const std::string_view element = without_array(c.pg_type);
            const auto entry = std::ranges::find_if(entries, [&](const auto* e) { return !pg_type_changed(e->first, element); });
            if (entry == entries.end()) continue;
            std::string new_type = temporary((*entry)->second);
            if (c.pg_type.ends_with(kArray)) new_type += kArray;
            conversions.push_back({qualified, c.name, std::move(new_type)});
        }
    }

    std::vector<DiffOp> ops;
    for (const auto* e : entries) ops.push_back(DiffOp{create_composite_sql(temporary(e->second), e->second.attributes, rebuilt, composites)});
    std::vector<const TargetView*> dropped;
    for (const auto& c : conversions) {
        for (const auto* view : run.views.reading(c.table)) {
            if (std::ranges::find(dropped, view) != dropped.end()) continue;
            dropped.push_back(view);
            ops.push_back(DiffOp{fmt::format("DROP VIEW IF EXISTS {};", view->relation)});
        }
    }
    for (const auto& c : conversions) {
        ops.push_back(DiffOp{fmt::format("ALTER TABLE {} ALTER COLUMN {} TYPE {} USING {};", c.table, sql::qi(c.column),
                                         c.new_type, tuple_conversion_expr(c.column, c.new_type))});
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) ops.push_back(DiffOp{fmt::format("DROP TYPE {};", (*e)->first)});
    for (const auto* e : entries) {
        ops.push_back(DiffOp{fmt::format("ALTER TYPE {} RENAME TO {};", temporary(e->second), sql::qi(e->second.name))});
    }
    for (const auto* view : dropped) {
        if (!view->rewritten) ops.push_back(DiffOp{view->ddl});
    }
    std::vector<std::string> labels;
    for (const auto* e : entries) labels.push_back(fmt::format("tuple type '{}'", label(e->second)));
    run.steps.extend_with_input(OpKey::TupleTypeRebuild{}, Verb::Alter, fmt::format("{}", fmt::join(labels, ", ")),
                                std::move(ops), {});
    create_deferred();
}

}  // namespace zorva::diff
