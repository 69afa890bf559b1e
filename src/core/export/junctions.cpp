/*
 * Writes the DDL text for links stored in tables of their own: the table with its indexes and
 * trigger, then separately the foreign keys of the target columns. The name made from owner table
 * and link ties these together, as the table, its index names and its ALTER TABLE statement all
 * start from it. One walk, for_each_junction_link, feeds both the foreign keys and the pair keys
 * of through types, so both follow the same link order. No state is kept between calls; each
 * result depends on the arguments alone.
 */
#include "core/export/junctions.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "common/sql_quote.hpp"
#include "core/export/index_names.hpp"
#include "core/export/names.hpp"
#include "core/export/on_delete.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/schema/through_links.hpp"

namespace zorva::export_ {

std::string junction_name(std::string_view owner_table, std::string_view link) {
    // Table "user" and link "friends" give "user.friends". The dot is part of the name, so callers
    // pass the module separately to sql::qn rather than splitting the result.
    return fmt::format("{}.{}", owner_table, link);
}

void for_each_junction_link(const schema::SchemaDescriptor& schema, const std::function<void(const JunctionLink&)>& f) {
    for (const auto& t : schema.types) {
        if (t.abstract_ || t.junction) continue;
        // The JunctionLink is a temporary and its pointers lead into the schema, so a callback may
        // copy the struct while the schema lives but must not keep the reference.
        for (const auto& m : t.multilinks) f({&t, m.name, m.target, &m.through, &m.on_delete, false, m.is_exclusive});
        for (const auto& l : t.links) {
            // A single link without `through` is a column in its owner's table and has no junction
            // to report.
            if (l.through) f({&t, l.name, l.target, &l.through, &l.on_delete, true, l.is_exclusive});
        }
    }
}

// TRUNCATE empties a table without a DELETE: results cached from it were never evicted.
std::string cache_trigger_ddl(std::string_view qualified_table) {
    // The trigger is per statement because PostgreSQL accepts TRUNCATE triggers only at that
    // level. The trigger name and firing words are repeated in kCacheTriggerName and
    // kCacheTriggerFiring, so a change here has to be made there too.
    return fmt::format(
        "CREATE OR REPLACE TRIGGER zorva_cache_invalidate\n    AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON {}\n"
        "    FOR EACH STATEMENT EXECUTE FUNCTION _zorva.notify_cache_invalidate();",
        qualified_table);
}

const schema::TypeDescriptor* through_type(const schema::SchemaDescriptor& schema,
                                           const std::optional<std::string>& through) {
    // No `through`, an unknown name and a type that is not a junction type all give nullptr, which
    // callers take as no extra columns and no declared indexes.
    if (!through) return nullptr;
    for (const auto& t : schema.types) {
        if (schema::is_qualified_name(*through, t.module, t.name)) return t.junction ? &t : nullptr;
    }
    return nullptr;
}

void emit_one_junction_table(const schema::SchemaDescriptor& schema, const schema::TypeDescriptor& owner,
                             std::string_view link, const std::optional<std::string>& through, bool single,
                             bool exclusive, std::string& out, const SchemaCompiler& compiler) {
    const std::string name = junction_name(owner.table, link);
    const std::string junction = sql::qn(owner.module, name);
    out += fmt::format("CREATE TABLE {} (\n    source uuid NOT NULL REFERENCES {}(id) ON DELETE CASCADE,\n", junction,
                       sql::qn(owner.module, owner.table));
    // The target column carries no REFERENCES here; junction_fk_constraints adds the key by ALTER
    // TABLE, so this table can be created before its target's, even when two types link to each
    // other.
    out += "    target uuid NOT NULL,\n";
    if (const auto* props = through_type(schema, through)) {
        for (const auto& p : props->properties) {
            if (p.name == "id") continue;
            out += fmt::format("    {} {}{},\n", sql::qi(p.name), p.pg_type, p.nullable ? "" : " NOT NULL");
        }
    }
    // Each column line above ends in a comma, so a key clause must follow. With (source) a second
    // target for the same owner is a duplicate key; with (source, target) only the same pair
    // written twice is.
    out += single ? "    PRIMARY KEY (source)" : "    PRIMARY KEY (source, target)";
    out += exclusive ? ",\n    UNIQUE (target)\n);\n\n" : "\n);\n\n";
    bool indexed = false;
    for (const auto& index : junction_indexes(schema, name, through, exclusive, compiler)) {
        // An index without a body stays in the list for other callers but has no statement to
        // write, and alone it does not earn the blank line below.
        if (!index.body) continue;
        indexed = true;
        out += fmt::format("CREATE {}INDEX IF NOT EXISTS {} ON {} {}{};\n", index.unique ? "UNIQUE " : "",
                           sql::qi(index.name), junction, index.body->body, index.body->predicate);
    }
    if (indexed) out += '\n';
    out += cache_trigger_ddl(junction);
    out += "\n\n";
}

std::vector<JunctionIndex> junction_indexes(const schema::SchemaDescriptor& schema, std::string_view junction,
                                            const std::optional<std::string>& through, bool exclusive,
                                            const SchemaCompiler& compiler) {
    std::vector<JunctionIndex> out;
    if (!exclusive) {
        const schema::IndexDescriptor on_target{.pointers = {"target"}};
        JunctionIndex index;
        index.name = indexes::plain_index_name(junction, on_target, 0);
        index.body = IndexBody{fmt::format("({})", sql::qi("target")), ""};
        index.on_target = true;
        out.push_back(std::move(index));
    }
    const auto* type = through_type(schema, through);
    if (type == nullptr) return out;
    for (std::size_t i = 0; i < type->indexes.size(); ++i) {
        const auto& declared = type->indexes[i];
        JunctionIndex index;
        index.name = indexes::plain_index_name(junction, declared, i);
        index.unique = declared.unique;
        if (auto body = junction_index_body(*type, declared, schema, compiler)) index.body = std::move(*body);
        // Only the first entry can be the built-in target index, so looking at the front is
        // enough. A unique declaration of the same name replaces it in place; a plain one with an
        // equal body, or one that did not compile, is dropped and the built-in index stays.
        if (!out.empty() && out.front().on_target && out.front().name == index.name) {
            // One name, one index: the declared one, unless it is the same or does not compile.
            const bool same = !index.unique && index.body == out.front().body;
            if (!same && index.body) out.front() = std::move(index);
            continue;
        }
        out.push_back(std::move(index));
    }
    return out;
}

std::vector<JunctionForeignKey> junction_fk_constraints(const schema::SchemaDescriptor& schema, const TableMap& tables) {
    const PolymorphicSet polymorphic = polymorphic_types(schema);
    std::vector<JunctionForeignKey> out;
    for_each_junction_link(schema, [&](const JunctionLink& link) {
        // Rows of a polymorphic target may sit in several tables, and a foreign key can reference
        // only one. This test comes before the table lookup because the map lists abstract types
        // as well.
        if (polymorphic.contains(link.target)) return;
        const auto target = tables.find(std::string(link.target));
        if (target == tables.end()) return;
        const auto& owner = *link.owner;
        std::string junction = junction_name(owner.table, link.name);
        // For table "user" and link "friends" the junction is "user.friends" and the constraint
        // "user_friends_target_fkey". Both are kept unquoted in the result and quoted only inside
        // the statement.
        std::string constraint = fmt::format("{}_{}_target_fkey", owner.table, link.name);
        std::string ddl = fmt::format("ALTER TABLE {} ADD CONSTRAINT {} FOREIGN KEY (target) REFERENCES {}(id){};",
                                      sql::qn(owner.module, junction), sql::qi(constraint),
                                      sql::qn(target->second.module, target->second.table),
                                      junction_fk_on_delete_suffix(*link.on_delete));
        out.push_back({owner.module, std::move(junction), std::move(constraint), std::move(ddl)});
    });
    return out;
}

std::vector<std::vector<std::string>> through_pair_keys(const schema::SchemaDescriptor& schema,
                                                        const schema::TypeDescriptor& through) {
    std::vector<std::vector<std::string>> keys;
    // An abstract type has no table to put a key on, and a junction type's pairs are already
    // unique through the primary key of each junction table.
    if (through.abstract_ || through.junction) return keys;
    // An exclusive constraint over the same links already makes its unique index.
    std::vector<std::vector<std::string>> declared;
    for (const auto& c : through.constraints) {
        const auto* ex = std::get_if<schema::TypeConstraint::Exclusive>(&c.value);
        // An exclusive constraint with `unless` does not cover every row, so it cannot stand in
        // for the pair key.
        if (ex == nullptr || ex->unless) continue;
        std::vector<std::string> columns;
        for (const auto& p : ex->pointers) columns.push_back(constraint_column(through, p));
        declared.push_back(std::move(columns));
    }
    for_each_junction_link(schema, [&](const JunctionLink& link) {
        if (!*link.through || !schema::is_qualified_name(**link.through, through.module, through.name)) return;
        const auto owner = schema::qualified_name(*link.owner);
        const auto [by_owner, by_target] = schema::through_links(through, owner, link.target);
        // The pair needs two different links of the through type, one to each end; otherwise there
        // are no two columns to tell owner from target.
        if (by_owner == nullptr || by_target == nullptr || by_owner == by_target) return;
        // With links "author" and "book" a multi-link gives (author_id, book_id), while a single
        // link gives (author_id) alone, which limits each owner to one row.
        std::vector<std::string> key{link_column(by_owner->name)};
        if (!link.single) key.push_back(link_column(by_target->name));
        if (std::ranges::find(keys, key) != keys.end() || std::ranges::find(declared, key) != declared.end()) return;
        keys.push_back(std::move(key));
    });
    return keys;
}

}  // namespace zorva::export_
