/*
 * Builds a live database's snapshot out of untyped catalogue rows. Each reader checks a row's
 * field count and field types first and passes over a row that does not fit. The readers append to
 * one shared DbState, and their order matters: domain checks and triggers look up a domain or a
 * table that must already be there, and the left-out rows take objects away again once everything
 * has been added. Lookups of objects in the state compare module names, so a schema name is
 * translated before it is compared.
 */
#include "core/live_state/state_from_catalogue.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/diff/fk_clause.hpp"
#include "core/export/junctions.hpp"
#include "core/live_state/row_fields.hpp"

namespace zorva::live_state {
namespace {

using diff::DbState;

// Consecutive accepted rows of one (schema, type name), compared as the database spells
// them, form one item: `start` makes the item for a new pair, `add` puts a row into it. A
// row without a text schema and name, or that `accept` refuses, is passed over and does
// not end the item being built.
template <std::size_t N, class Item, class Start, class Accept, class Add>
void group_rows(const std::vector<Row>& rows, std::vector<Item>& out, Start start, Accept accept, Add add) {
    // The open item and the raw names it was started for. The raw spelling matters because
    // pg_to_module turns both public and a schema really called default into "default"; comparing
    // modules would run two types of the same name into one item when their rows are adjacent.
    std::optional<Item> current;
    std::string schema;
    std::string name;
    for (const Row& row : rows) {
        const auto f = fields<N>(row);
        if (!f || !accept(*f)) continue;
        auto row_schema = as_opt_str((*f)[0]);
        auto row_name = as_opt_str((*f)[1]);
        if (!row_schema || !row_name) continue;
        // Only neighbouring rows are compared, so the rows of one type must arrive together: rows
        // for a, a, b give two items, while a, b, a would give three, two of them for a.
        if (!current || *row_schema != schema || *row_name != name) {
            if (current) out.push_back(std::move(*current));
            current = start(*row_schema, *row_name);
            schema = std::move(*row_schema);
            name = std::move(*row_name);
        }
        add(*current, *f);
    }
    // No later row closes the last item, so it is pushed here; without an accepted row there is
    // none.
    if (current) out.push_back(std::move(*current));
}

// (schema, type, label), all text.
void add_enums(DbState& state, const std::vector<Row>& rows) {
    // The accept step demands a text label, which is what makes the dereference in the add step
    // valid; a type whose rows all lack one is therefore not listed. Labels keep the order of the
    // rows.
    group_rows<3>(
        rows, state.enums,
        [](const std::string& schema, const std::string& name) { return diff::DbEnum{pg_to_module(schema), name, {}}; },
        [](std::span<const Field, 3> f) { return as_opt_str(f[2]).has_value(); },
        [](diff::DbEnum& e, std::span<const Field, 3> f) { e.members.push_back(*as_opt_str(f[2])); });
}

// (schema, type, attribute, attribute type): the left join gives a type without
// attributes one row with both NULL, which lists the type all the same.
void add_composites(DbState& state, const std::vector<Row>& rows) {
    group_rows<4>(
        rows, state.composites,
        [](const std::string& schema, const std::string& name) {
            return diff::DbComposite{pg_to_module(schema), name, {}};
        },
        [](std::span<const Field, 4>) { return true; },
        [](diff::DbComposite& c, std::span<const Field, 4> f) {
            // Both must be text to make an attribute; a row with only one of them still lists the
            // type but adds nothing to it.
            auto name = as_opt_str(f[2]);
            auto type = as_opt_str(f[3]);
            if (name && type) c.attributes.push_back({std::move(*name), std::move(*type)});
        });
}

// Rows of a schema and a name, both text.
template <class Push>
void each_named(const std::vector<Row>& rows, Push push) {
    for (const Row& row : rows) {
        const auto f = fields<2>(row);
        if (!f) continue;
        auto schema = as_opt_str((*f)[0]);
        auto name = as_opt_str((*f)[1]);
        if (schema && name) push(pg_to_module(*schema), std::move(*name));
    }
}

// Rows of a schema, a name and a definition, all text; the definition is hashed, as it stands
// and in its normal form (`hashes`).
template <class Item, class Hashes>
void add_hashed(std::vector<Item>& out, const std::vector<Row>& rows, Hashes hashes) {
    for (const Row& row : rows) {
        const auto f = fields<3>(row);
        if (!f) continue;
        auto schema = as_opt_str((*f)[0]);
        auto name = as_opt_str((*f)[1]);
        auto definition = as_opt_str((*f)[2]);
        if (schema && name && definition) {
            auto [body, normal] = hashes(*definition);
            // Filled by position, so `hashes` must return its two values in the order of the
            // item's third and fourth members.
            out.push_back(Item{pg_to_module(*schema), std::move(*name), std::move(body), std::move(normal)});
        }
    }
}

// Each check goes to the domain of the same module and name already in the state. A check whose
// domain was not read is dropped; several checks of one domain gather in row order.
void add_domain_checks(DbState& state, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const auto f = fields<3>(row);
        if (!f) continue;
        auto schema = as_opt_str((*f)[0]);
        auto type = as_opt_str((*f)[1]);
        auto check = as_opt_str((*f)[2]);
        if (!schema || !type || !check) continue;
        const std::string module = pg_to_module(*schema);
        auto domain = std::ranges::find_if(state.domains, [&](const diff::DbDomain& d) {
            return d.schema == module && d.name == *type;
        });
        if (domain != state.domains.end()) domain->checks.push_back(std::move(*check));
    }
}

// The first four fields must be present with their types. The fifth may be NULL or of another type
// and then reads as none, without costing the column.
std::vector<diff::DbColumn> columns_of(const std::vector<Row>& rows) {
    std::vector<diff::DbColumn> out;
    for (const Row& row : rows) {
        const auto f = fields<5>(row);
        if (!f) continue;
        auto name = as_opt_str((*f)[0]);
        auto type = as_opt_str((*f)[1]);
        auto nullable = as_bool((*f)[2]);
        auto generated = as_bool((*f)[3]);
        if (!name || !type || !nullable || !generated) continue;
        out.push_back({std::move(*name), std::move(*type), *nullable, *generated, as_opt_str((*f)[4])});
    }
    return out;
}

// Only the first four fields decide whether a key is kept. The referenced schema becomes a module
// name, as the tables' own schemas do, so the two can be compared.
std::vector<diff::DbForeignKey> foreign_keys_of(const std::vector<Row>& rows) {
    std::vector<diff::DbForeignKey> out;
    for (const Row& row : rows) {
        const auto f = fields<7>(row);
        if (!f) continue;
        auto constraint = as_opt_str((*f)[0]);
        auto column = as_opt_str((*f)[1]);
        auto ref_schema = as_opt_str((*f)[2]);
        auto ref_table = as_opt_str((*f)[3]);
        if (!constraint || !column || !ref_schema || !ref_table) continue;
        // A key whose clause does not read is kept, its clause unknown.
        const auto deletion = as_opt_str((*f)[4]);
        const auto deferrable = as_bool((*f)[5]);
        const auto deferred = as_bool((*f)[6]);
        // All three parts are tested first because each is dereferenced; one missing part leaves
        // the clause empty.
        auto clause = deletion && deferrable && deferred
                          ? diff::fk_clause_of_catalogue(*deletion, *deferrable, *deferred)
                          : std::nullopt;
        out.push_back({std::move(*constraint), std::move(*column), pg_to_module(*ref_schema), std::move(*ref_table),
                       std::move(clause)});
    }
    return out;
}

// The key columns arrive joined by commas; the empty text is no column at all.
std::vector<std::string> split_columns(const std::optional<std::string>& joined) {
    std::vector<std::string> out;
    if (!joined || joined->empty()) return out;
    std::string_view rest = *joined;
    // Each turn takes the text up to the next comma: "a,b" gives "a" and leaves "b", where no
    // comma is found, so substr takes it whole and the loop ends.
    while (true) {
        const std::size_t comma = rest.find(',');
        out.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// The valid indexes into the table's `indexes`, the others' names into its `invalid_indexes`.
void add_indexes(diff::DbTable& table, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const auto f = fields<7>(row);
        if (!f) continue;
        auto name = as_opt_str((*f)[0]);
        auto unique = as_bool((*f)[1]);
        auto method = as_opt_str((*f)[2]);
        const auto valid = as_bool((*f)[5]);
        if (!name || !unique || !method || !valid) continue;
        // Only the name of an invalid index is kept. A concurrent build that fails leaves such an
        // index behind, and it must not count among the usable ones.
        if (!*valid) {
            table.invalid_indexes.push_back(std::move(*name));
            continue;
        }
        // Filled by position: the sixth member gets none because these rows carry no value for it,
        // field 5 was the validity flag used above, and field 6 goes to the seventh member.
        table.indexes.push_back({std::move(*name), *unique, std::move(*method), split_columns(as_opt_str((*f)[3])),
                                 as_opt_str((*f)[4]), std::nullopt, as_opt_str((*f)[6])});
    }
}

// A name alone, or (name, condition).
std::vector<diff::DbCheck> checks_of(const std::vector<Row>& rows) {
    std::vector<diff::DbCheck> out;
    for (const Row& row : rows) {
        // The text reader refuses records, so a name alone and a (name, condition) pair cannot be
        // mistaken for each other. A NULL condition keeps the check, with none as its condition.
        if (auto name = as_opt_str(row)) {
            out.push_back({std::move(*name)});
        } else if (const auto f = fields<2>(row)) {
            if (auto named = as_opt_str((*f)[0])) out.push_back({std::move(*named), as_opt_str((*f)[1])});
        }
    }
    return out;
}

// Row order is kept, so a primary key's columns stand as the query listed them.
std::vector<std::string> names_of(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& row : rows) {
        if (auto name = as_opt_str(row)) out.push_back(std::move(*name));
    }
    return out;
}

// (trigger, schema, table, when it fires). When the cache trigger fires is kept with its table:
// its name says nothing of it.
void add_triggers(DbState& state, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const auto f = fields<4>(row);
        if (!f) continue;
        auto trigger = as_opt_str((*f)[0]);
        auto schema = as_opt_str((*f)[1]);
        auto table = as_opt_str((*f)[2]);
        if (!trigger || !schema || !table) continue;
        const std::string module = pg_to_module(*schema);
        // Done for a trigger whose table is not in the state too; only the cache trigger goes on
        // to need the table itself.
        state.add_trigger(module, *table, *trigger);
        if (*trigger != export_::kCacheTriggerName) continue;
        const auto found = std::ranges::find_if(state.tables, [&](const diff::DbTable& t) {
            return t.schema == module && t.name == *table;
        });
        if (found != state.tables.end()) found->cache_trigger_firing = as_opt_str((*f)[3]);
    }
}

// Removes what a left-out row names: (kind, schema, name, definition), the definition
// set for functions, whose overloads share a name.
void remove_left_out(DbState& state, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        const auto f = fields<4>(row);
        if (!f) continue;
        auto kind = as_opt_str((*f)[0]);
        auto schema = as_opt_str((*f)[1]);
        auto name = as_opt_str((*f)[2]);
        // The schema field must be text for every kind, "schema" included, or the row is passed
        // over. A kind not handled below removes nothing.
        if (!kind || !schema || !name) continue;
        const std::string module = pg_to_module(*schema);
        // Generic because tables, views, types and functions are different structs that share the
        // members schema and name.
        const auto named = [&](const auto& item) { return item.schema == module && item.name == *name; };
        if (*kind == "schema") {
            // The list holds schema names as they were read, so the raw name is compared here and
            // not the module.
            std::erase(state.schemas, *name);
        } else if (*kind == "table") {
            std::erase_if(state.tables, named);
        } else if (*kind == "view") {
            std::erase_if(state.views, named);
        } else if (*kind == "type") {
            // The kind does not say which sort of type is meant, so all three lists are searched.
            std::erase_if(state.enums, named);
            std::erase_if(state.domains, named);
            std::erase_if(state.composites, named);
        } else if (*kind == "function") {
            auto definition = as_opt_str((*f)[3]);
            // Without a definition nothing is removed, because the name alone would match every
            // overload.
            if (!definition) continue;
            // add_hashed stores hashes and not the text, so the match goes through the hash: of
            // f(int) and f(text), only the one whose body_hash equals this one goes.
            const std::string hash = diff::ddl_hash(*definition);
            std::erase_if(state.functions,
                          [&](const diff::DbFunction& fn) { return named(fn) && fn.body_hash == hash; });
        }
    }
}

}  // namespace

DbState state_from_catalogue(const CatalogueRows& rows) {
    DbState state;
    // Put in before any row is read, so it is there even when there are no schema rows.
    state.schemas.emplace_back("default");
    for (const Row& row : rows.schemas) {
        if (auto name = as_opt_str(row)) state.schemas.push_back(std::move(*name));
    }
    add_enums(state, rows.enums);
    // The checks start empty; add_domain_checks fills them once all domains are listed.
    each_named(rows.domains, [&](std::string module, std::string name) {
        state.domains.push_back({std::move(module), std::move(name), {}});
    });
    add_composites(state, rows.composites);
    add_domain_checks(state, rows.domain_checks);
    for (const TableRows& table : rows.tables) {
        // The reference holds only until another emplace_back may move the tables, so the indexes
        // are added at once. A table is listed even when all its column rows are skipped.
        diff::DbTable& added = state.tables.emplace_back(diff::DbTable{.schema = pg_to_module(table.schema),
                                                                       .name = table.name,
                                                                       .columns = columns_of(table.columns),
                                                                       .foreign_keys = foreign_keys_of(table.foreign_keys),
                                                                       .checks = checks_of(table.checks),
                                                                       .partition_by = table.partition_by,
                                                                       .primary_key = names_of(table.primary_key)});
        add_indexes(added, table.indexes);
    }
    each_named(rows.sequences, [&](std::string module, std::string name) {
        state.sequences.push_back({std::move(module), std::move(name)});
    });
    add_hashed(state.views, rows.views, diff::view_hashes);
    add_hashed(state.functions, rows.functions, diff::function_hashes);
    add_triggers(state, rows.triggers);
    for (const Row& row : rows.extensions) {
        if (auto name = as_opt_str(row)) state.extensions.push_back(std::move(*name));
    }
    // Must stay last: an object added after this step would not be taken out.
    remove_left_out(state, rows.left_out);
    return state;
}

}  // namespace zorva::live_state
