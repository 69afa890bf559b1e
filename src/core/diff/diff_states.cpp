/*
 * Compares two schema snapshots and returns the DDL that turns the first into the second, as one
 * ordered list of statements. Each pass walks the records of the later state, looks up its
 * counterpart in the earlier one by schema and name, and appends what is missing or different; the
 * removal passes look the other way. The passes share only the two states, the lookups into the
 * earlier one and the growing list, so their order alone decides whether a statement finds what it
 * needs. Both states are taken as they are: no database is asked.
 */
#include "core/diff/diff_states.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/sql_quote.hpp"
#include "core/diff/enum_labels.hpp"
#include "core/diff/column_diff.hpp"
#include "core/diff/composite_sql.hpp"
#include "core/diff/fk_clause.hpp"
#include "core/diff/name_key.hpp"

namespace zorva::diff {
namespace {

constexpr std::string_view kArray = "[]";

// Of two records with the same schema and name the first counts, because try_emplace keeps the
// entry it has. The pointers lead into the given vector, which must outlive the map and not
// change.
template <class Record>
NameMap<const Record*> by_name(const std::vector<Record>& records) {
    NameMap<const Record*> out;
    for (const auto& r : records) out.try_emplace(NameKey{r.schema, r.name}, &r);
    return out;
}

// Takes a record of one state and finds its namesake in the other; null means that the other state
// has none, which callers read as new or dropped.
template <class Record>
const Record* lookup(const NameMap<const Record*>& map, const Record& r) {
    const auto found = map.find(NameKey{r.schema, r.name});
    return found == map.end() ? nullptr : found->second;
}

std::string table_ref(const DbTable& t) { return sql::qn(t.schema, t.name); }

// Attributes are compared by position, so the same attributes in another order count as a change:
// the order is part of a composite's row layout.
bool changed(const DbComposite& before, const DbComposite& after) {
    if (before.attributes.size() != after.attributes.size()) return true;
    for (std::size_t i = 0; i < after.attributes.size(); ++i) {
        if (before.attributes[i].name != after.attributes[i].name) return true;
        if (pg_type_changed(after.attributes[i].pg_type, before.attributes[i].pg_type)) return true;
    }
    return false;
}

// The bare type name a column's type refers to: one "[]" off, the part after the last dot, quotes
// off both ends.
std::string_view referenced_name(std::string_view pg_type) {
    // For example "shop"."Money"[] loses its brackets, then everything up to the last dot, then
    // the quotes, and leaves Money. A plain text passes through as it is.
    if (pg_type.ends_with(kArray)) pg_type.remove_suffix(kArray.size());
    if (const auto dot = pg_type.rfind('.'); dot != std::string_view::npos) pg_type.remove_prefix(dot + 1);
    while (pg_type.starts_with('"')) pg_type.remove_prefix(1);
    while (pg_type.ends_with('"')) pg_type.remove_suffix(1);
    return pg_type;
}

// The set's transparent comparator lets the string_view be looked up without building a string for
// each attribute.
bool holds(const DbComposite& c, const std::set<std::string, std::less<>>& names) {
    return std::ranges::any_of(c.attributes, [&](const DbCompositeAttr& a) { return names.contains(referenced_name(a.pg_type)); });
}

// A generated column is written without its nullability; for the others only NOT NULL needs a
// word, since PostgreSQL columns accept nulls by default.
std::string column_line(const DbColumn& c) {
    if (c.is_generated) return fmt::format("    {} {} GENERATED ALWAYS AS (/* see source */) STORED", sql::qi(c.name), c.pg_type);
    return fmt::format("    {} {}{}", sql::qi(c.name), c.pg_type, c.nullable ? "" : " NOT NULL");
}

// Holds one comparison: the states are kept by reference and the lookups point into them, so both
// must live until run() returns. It is good for one run, which moves the statements out.
class StateDiff {
public:
    StateDiff(const DbState& before, const DbState& after)
        : before_(before),
          after_(after),
          before_tables_(by_name(before.tables)),
          before_enums_(by_name(before.enums)),
          before_composites_(by_name(before.composites)) {}

    // Schemas come first because types and tables are created in them, and enums and composites
    // precede the tables whose columns may use them. Foreign keys wait until every table exists,
    // since two tables may refer to each other. Tables, enums and schemas are dropped last.
    std::vector<DiffOp> run() && {
        schemas();
        enums();
        composites();
        dropped_composites();
        domains();
        tables();
        foreign_keys();
        indexes();
        drops();
        return std::move(ops_);
    }

private:
    void emit(std::string sql, bool non_transactional = false) { ops_.push_back(DiffOp{std::move(sql), non_transactional}); }

    void schemas() {
        const std::unordered_set<std::string> present(before_.schemas.begin(), before_.schemas.end());
        for (const auto& s : after_.schemas) {
            // The schema named default is passed over here and in drops(), so no statement creates
            // or drops it.
            if (s != "default" && !present.contains(s)) emit(fmt::format("CREATE SCHEMA IF NOT EXISTS {};", sql::pg_schema(s)));
        }
    }

    void enums() {
        for (const auto& e : after_.enums) {
            // An enum known to both states only gains labels; one that is missing from the later
            // state yields no statement.
            if (const DbEnum* old = lookup(before_enums_, e)) {
                for (auto& sql : added_enum_labels(e.schema, e.name, e.members, old->members)) emit(std::move(sql));
                continue;
            }
            // CREATE TYPE has no IF NOT EXISTS, so the statement runs in a DO block that swallows
            // duplicate_object, and running it again leaves the existing type alone.
            std::vector<std::string> members;
            for (const auto& m : e.members) members.push_back(sql::sql_str(m));
            // A label holding "$$" gets another dollar tag.
            emit(fmt::format("DO {};", sql::dollar_quote(fmt::format(
                                           " BEGIN CREATE TYPE {}.{} AS ENUM ({}); EXCEPTION WHEN duplicate_object THEN NULL; END ",
                                           sql::pg_schema(e.schema), sql::qi(e.name), fmt::join(members, ", ")))));
        }
    }

    // A changed composite is built anew beside the old one, the columns holding it are converted,
    // and the old types dropped (in reverse, so that one holding another goes first) before the new
    // ones take their names. A composite holding a rebuilt one is rebuilt with it, on the new type,
    // and a new one holding it is created after the rebuild: either would otherwise keep the old
    // type from being dropped.
    void composites() {
        // Bare names without a schema, because that is the form referenced_name() reduces an
        // attribute's type to.
        std::set<std::string, std::less<>> rebuilt_names;
        for (const auto& c : after_.composites) {
            const DbComposite* old = lookup(before_composites_, c);
            if (old != nullptr && changed(*old, c)) rebuilt_names.insert(c.name);
        }
        // Repeats until a pass adds nothing, as a holder may be listed before what it holds. With
        // C holding B, B holding A, the list C, B, A and only A changed, the first pass adds B,
        // the second C, and the third ends the loop. It must end, since every further pass has
        // added at least one name of a finite list.
        for (bool grew = !rebuilt_names.empty(); grew;) {
            grew = false;
            for (const auto& c : after_.composites) {
                if (lookup(before_composites_, c) && !rebuilt_names.contains(c.name) && holds(c, rebuilt_names)) {
                    rebuilt_names.insert(c.name);
                    grew = true;
                }
            }
        }
        std::vector<const DbComposite*> rebuilt;
        std::vector<const DbComposite*> deferred;
        // Starts with the rebuilt names and grows with each deferred composite, so that a new one
        // holding a deferred one waits too. This is a single pass: it relies on a composite being
        // listed after those it holds.
        std::set<std::string, std::less<>> late = rebuilt_names;
        for (const auto& c : after_.composites) {
            if (lookup(before_composites_, c)) {
                if (rebuilt_names.contains(c.name)) rebuilt.push_back(&c);
            } else if (holds(c, late)) {
                late.insert(c.name);
                deferred.push_back(&c);
            } else {
                // New composites that touch no rebuilt one are created at once, so that a rebuilt
                // type may already use them as attributes.
                emit(create_db_composite_sql(c.attributes, sql::qn(c.schema, c.name)));
            }
        }
        const auto temporary = [](const DbComposite& c) { return sql::qn(c.schema, c.name + "__new"); };
        // The type a rebuilt composite's temporary twin, or a converted column, is written with.
        const auto on_new_types = [&](std::string_view pg_type) {
            // With Money of schema shop being rebuilt, both Money and Money[] of that schema
            // become the type Money__new there, the latter with its brackets put back. A type that
            // names no rebuilt composite comes back unchanged.
            const std::string_view name = referenced_name(pg_type);
            const auto found = std::ranges::find_if(rebuilt, [&](const DbComposite* c) { return c->name == name; });
            if (found == rebuilt.end()) return std::string(pg_type);
            std::string type = temporary(**found);
            if (pg_type.ends_with(kArray)) type += kArray;
            return type;
        };
        // The twins are created in list order, so a twin that holds another rebuilt type finds
        // that one's twin in place. The attributes are copied because the state itself must keep
        // the final names.
        for (const auto* c : rebuilt) {
            std::vector<DbCompositeAttr> attributes = c->attributes;
            for (auto& a : attributes) a.pg_type = on_new_types(a.pg_type);
            emit(create_db_composite_sql(attributes, temporary(*c)));
        }
        for (const auto* c : rebuilt) {
            for (const auto& t : after_.tables) {
                // Tables and columns that do not exist yet are created below, with the type's final
                // name: there is nothing to convert.
                const DbTable* old = lookup(before_tables_, t);
                if (old == nullptr) continue;
                for (const auto& col : t.columns) {
                    if (referenced_name(col.pg_type) != c->name) continue;
                    if (std::ranges::find(old->columns, col.name, &DbColumn::name) == old->columns.end()) continue;
                    const std::string type = on_new_types(col.pg_type);
                    // PostgreSQL has no automatic cast between two composite types, so the change
                    // of type needs a USING expression that converts each value.
                    emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} TYPE {} USING {};", sql::qn(t.schema, t.name),
                                     sql::qi(col.name), type, tuple_conversion_expr(col.name, type)));
                }
            }
        }
        // There is no CASCADE: PostgreSQL refuses to drop a type that is still in use, so a column
        // left on the old type stops the migration instead of being lost.
        for (auto c = rebuilt.rbegin(); c != rebuilt.rend(); ++c) emit(fmt::format("DROP TYPE {};", sql::qn((*c)->schema, (*c)->name)));
        // The names are free only after the drops. Columns and other types refer to a type by its
        // identity and not by its name, so they follow the rename without another statement.
        for (const auto* c : rebuilt) emit(fmt::format("ALTER TYPE {} RENAME TO {};", temporary(*c), sql::qi(c->name)));
        for (const auto* c : deferred) emit(create_db_composite_sql(c->attributes, sql::qn(c->schema, c->name)));
    }

    // Runs after composites(), when an old type that held a removed one has been replaced and no
    // longer stands in the way of the drop.
    void dropped_composites() {
        const auto after = by_name(after_.composites);
        for (const auto& c : before_.composites) {
            if (!lookup(after, c)) emit(fmt::format("DROP TYPE IF EXISTS {};", sql::qn(c.schema, c.name)));
        }
    }

    // A snapshot keeps a domain's name and checks but not its base type: the domain cannot be
    // written from it.
    void domains() {
        // A domain found in both states gets no statement, even if its checks differ. The line for
        // a new one is an SQL comment and executes nothing.
        const auto before = by_name(before_.domains);
        for (const auto& d : after_.domains) {
            if (lookup(before, d)) continue;
            emit(fmt::format("-- TODO: recreate domain {}.{} (reconstruct DDL from source migrations)", sql::pg_schema(d.schema),
                             sql::qi(d.name)));
        }
    }

    void tables() {
        for (const auto& t : after_.tables) {
            const DbTable* old = lookup(before_tables_, t);
            if (old == nullptr) {
                std::vector<std::string> lines;
                for (const auto& c : t.columns) lines.push_back(column_line(c));
                emit(fmt::format("CREATE TABLE IF NOT EXISTS {} (\n{}\n);", table_ref(t), fmt::join(lines, ",\n")));
                continue;
            }
            // Columns are matched by name alone. A renamed column therefore appears as one added
            // and one dropped, and its values are not carried over.
            const auto has = [](const DbTable& table, const std::string& name) {
                return std::ranges::any_of(table.columns, [&](const DbColumn& c) { return c.name == name; });
            };
            for (const auto& c : t.columns) {
                if (has(*old, c.name)) continue;
                emit(fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} {}{};", table_ref(t), sql::qi(c.name), c.pg_type,
                                 c.nullable ? "" : " NOT NULL"));
            }
            for (const auto& c : old->columns) {
                if (!has(t, c.name)) emit(fmt::format("ALTER TABLE {} DROP COLUMN IF EXISTS {};", table_ref(t), sql::qi(c.name)));
            }
        }
    }

    // Keys of tables created above are left out: those tables have no primary key to refer to. A
    // key whose deletion clause changed (both states knowing it), or that refers to another table,
    // is written again.
    void foreign_keys() {
        for (const auto& t : after_.tables) {
            const DbTable* old = lookup(before_tables_, t);
            if (old == nullptr) continue;
            for (const auto& k : t.foreign_keys) {
                // Keys are matched by constraint name within the table. One that is found and
                // unchanged is skipped, and one that is found but differs must be dropped first,
                // because its name is still taken.
                const auto was = std::ranges::find(old->foreign_keys, k.constraint_name, &DbForeignKey::constraint_name);
                if (was != old->foreign_keys.end()) {
                    const bool same_table = was->ref_schema == k.ref_schema && was->ref_table == k.ref_table;
                    // If either state does not know the deletion clause, the difference cannot be
                    // told and the key stays as it is; only a change of the referenced table then
                    // has it written again.
                    if (same_table && (!was->on_delete || !k.on_delete || *was->on_delete == *k.on_delete)) continue;
                    emit(fmt::format("ALTER TABLE {} DROP CONSTRAINT IF EXISTS {};", table_ref(t), sql::qi(k.constraint_name)));
                }
                // With no known deletion clause nothing is appended, and PostgreSQL applies its
                // default, NO ACTION.
                emit(fmt::format("ALTER TABLE {} ADD CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {}.{}(id){};", table_ref(t),
                                 sql::qi(k.constraint_name), sql::qi(k.local_column), sql::pg_schema(k.ref_schema),
                                 sql::qi(k.ref_table), k.on_delete ? fk_suffix_of_clause(*k.on_delete) : std::string()));
            }
        }
    }

    // A table that existed before has rows and writers: its indexes are built without locking
    // them out, which PostgreSQL only does outside a transaction.
    void indexes() {
        for (const auto& t : after_.tables) {
            const DbTable* old = lookup(before_tables_, t);
            for (const auto& i : t.indexes) {
                if (i.columns.empty()) continue;
                // An index counts as present if its columns, in order, and its uniqueness match;
                // the name is not compared. An index on (a, b) does not stand in for one on (b,
                // a), but a mere rename builds nothing.
                if (old != nullptr && std::ranges::any_of(old->indexes, [&](const DbIndex& o) {
                        return o.columns == i.columns && o.is_unique == i.is_unique;
                    })) {
                    continue;
                }
                std::vector<std::string> columns;
                for (const auto& c : i.columns) columns.push_back(sql::qi(c));
                // The same flag writes CONCURRENTLY and marks the statement as non-transactional.
                // The two must go together, because PostgreSQL rejects a concurrent build inside a
                // transaction block.
                const bool concurrent = old != nullptr;
                emit(fmt::format("CREATE {}INDEX {}IF NOT EXISTS {} ON {} ({});", i.is_unique ? "UNIQUE " : "",
                                 concurrent ? "CONCURRENTLY " : "", sql::qi(i.name), table_ref(t), fmt::join(columns, ", ")),
                     concurrent);
            }
        }
    }

    void drops() {
        // Tables go before the enums their columns use. CASCADE also removes foreign keys in
        // remaining tables that refer to a dropped one.
        const auto after_tables = by_name(after_.tables);
        for (const auto& t : before_.tables) {
            if (!lookup(after_tables, t)) emit(fmt::format("DROP TABLE IF EXISTS {} CASCADE;", table_ref(t)));
        }
        const auto after_enums = by_name(after_.enums);
        for (const auto& e : before_.enums) {
            // CASCADE here takes along any column that still has the enum as its type, also in a
            // table that stays.
            if (!lookup(after_enums, e)) {
                emit(fmt::format("DROP TYPE IF EXISTS {}.{} CASCADE;", sql::pg_schema(e.schema), sql::qi(e.name)));
            }
        }
        // Schemas go last, and CASCADE removes whatever is still inside them, including objects
        // for which no statement of their own was written.
        const std::unordered_set<std::string> kept(after_.schemas.begin(), after_.schemas.end());
        for (const auto& s : before_.schemas) {
            if (s != "default" && !kept.contains(s)) emit(fmt::format("DROP SCHEMA IF EXISTS {} CASCADE;", sql::pg_schema(s)));
        }
    }

    const DbState& before_;
    const DbState& after_;
    // Only the earlier state is indexed for the whole run, as most passes walk the later one and
    // look back; passes that need the opposite direction build their own map.
    NameMap<const DbTable*> before_tables_;
    NameMap<const DbEnum*> before_enums_;
    NameMap<const DbComposite*> before_composites_;
    std::vector<DiffOp> ops_;
};

}  // namespace

std::vector<DiffOp> diff_states(const DbState& before, const DbState& after) { return StateDiff(before, after).run(); }

}  // namespace zorva::diff
