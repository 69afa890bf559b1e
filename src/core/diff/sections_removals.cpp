// What the database holds and the schema no longer implies: generated checks, foreign keys to
// targets that became polymorphic, tables, enums, composites, domains, sequences and schemas.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>
#include <unordered_set>

#include "common/sql_quote.hpp"
#include "core/diff/diff_run.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/export/checks.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::diff {
namespace {

// "{table}_{8 hex digits}_check": the names the export gives checks. Others are the user's own.
bool generated_check_name(std::string_view name) {
    constexpr std::string_view kSuffix = "_check";
    if (!name.ends_with(kSuffix)) return false;
    const std::string_view rest = name.substr(0, name.size() - kSuffix.size());
    const auto underscore = rest.rfind('_');
    if (underscore == std::string_view::npos || underscore == 0) return false;
    const std::string_view digits = rest.substr(underscore + 1);
    return digits.size() == 8 &&
           std::ranges::all_of(digits, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string drop_constraint(const std::string& schema_name, const std::string& table, const std::string& constraint) {
    return fmt::format("ALTER TABLE {} DROP CONSTRAINT IF EXISTS {};", sql::qn(schema_name, table), sql::qi(constraint));
}

std::string table_description(std::string_view schema_name, std::string_view table) {
    return fmt::format("object type '{}::{}'", schema_name, table);
}

using ImpliedChecks = NameMap<std::unordered_set<std::string>>;

std::expected<ImpliedChecks, std::string> implied_checks(const DiffRun& run) {
    auto checks = export_::check_constraints(run.schema, run.compiler);
    if (!checks) return std::unexpected(checks.error().display());
    ImpliedChecks implied;
    // Tables and checks by the names PostgreSQL keeps of theirs.
    for (auto& c : *checks) implied[NameKey{std::move(c.module), pg_identifier(c.table)}].insert(pg_identifier(c.name));
    return implied;
}

// The generated checks of `table` that `implied` does not hold, by name, in the table's order.
std::vector<std::string> unimplied_checks(const ImpliedChecks& implied, const DbTable& table) {
    std::vector<std::string> out;
    const auto found = implied.find(NameKey{table.schema, pg_identifier(table.name)});
    for (const auto& check : table.checks) {
        if (!generated_check_name(check.constraint_name)) continue;
        if (found != implied.end() && found->second.contains(pg_identifier(check.constraint_name))) continue;
        out.push_back(check.constraint_name);
    }
    return out;
}

// Whether a trigger's name ends in the digest a generated trigger's name carries (8 or 12
// lower-case hexadecimal digits after an underscore): its function has its name and serves it alone.
bool carries_a_digest(std::string_view name) {
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    for (const std::size_t digits : {std::size_t{8}, std::size_t{12}}) {
        if (name.size() <= digits + 1 || name[name.size() - digits - 1] != '_') continue;
        if (std::ranges::all_of(name.substr(name.size() - digits), hex)) return true;
    }
    return false;
}

}  // namespace

std::vector<DiffOp> drop_removed_checks(DiffRun& run, const DbTable& table) {
    const auto implied = implied_checks(run);
    if (!implied) return {};
    std::vector<DiffOp> ops;
    for (auto& name : unimplied_checks(*implied, table)) {
        ops.push_back(DiffOp{drop_constraint(table.schema, table.name, name)});
        run.dropped_checks.emplace(sql::qn(table.schema, table.name), std::move(name));
    }
    return ops;
}

SectionResult diff_removed_checks(DiffRun& run) {
    const auto implied = implied_checks(run);
    if (!implied) return std::unexpected(implied.error());
    for (const auto& table : run.current.tables) {
        if (!run.expects_table(table.schema, table.name)) continue;
        for (const auto& name : unimplied_checks(*implied, table)) {
            if (run.dropped_checks.contains(NameKey{sql::qn(table.schema, table.name), name})) continue;
            run.steps.push(OpKey::ForeignKey{table.schema, table.name + "#checks"}, Verb::Alter,
                           table_description(table.schema, table.name),
                           DiffOp{drop_constraint(table.schema, table.name, name)});
        }
    }
    return {};
}

void diff_polymorphic_keys(DiffRun& run) {
    std::set<std::tuple<std::string, std::string, std::string>> keys;
    NameSet type_tables;
    for (const auto& t : run.schema.types) {
        if (!t.abstract_) type_tables.emplace(t.module, t.table);
        if (t.abstract_ || t.junction) continue;
        for (const auto& l : t.links) {
            if (!run.polymorphic.contains(l.target)) continue;
            if (l.through) {
                keys.emplace(t.module, export_::junction_name(t.table, l.name), fmt::format("{}_{}_target_fkey", t.table, l.name));
            } else {
                keys.emplace(t.module, t.table, fmt::format("{}_{}_fkey", t.table, l.name));
            }
        }
        for (const auto& m : t.multilinks) {
            if (run.polymorphic.contains(m.target)) {
                keys.emplace(t.module, export_::junction_name(t.table, m.name), fmt::format("{}_{}_target_fkey", t.table, m.name));
            }
        }
    }
    for (const auto& table : run.current.tables) {
        for (const auto& key : table.foreign_keys) {
            if (!type_tables.contains(NameKey{key.ref_schema, key.ref_table})) continue;
            if (!keys.contains({table.schema, table.name, key.constraint_name})) continue;
            run.steps.push(OpKey::ForeignKey{table.schema, table.name}, Verb::Alter, table_description(table.schema, table.name),
                           DiffOp{drop_constraint(table.schema, table.name, key.constraint_name)});
        }
    }
}

// Where the schema's links to a type with several tables (an interface, a base type) keep their
// targets' ids: (the link, its owner, the table and the column holding the ids). No key ties them
// to the tables whose objects they name.
struct PolymorphicLink {
    std::string_view link;
    const schema::TypeDescriptor* owner;
    std::string table;
    std::string column;
};

std::vector<PolymorphicLink> polymorphic_links(const DiffRun& run) {
    std::vector<PolymorphicLink> out;
    for (const auto& t : run.schema.types) {
        if (t.abstract_ || t.junction) continue;
        for (const auto& l : t.links) {
            if (!run.polymorphic.contains(l.target)) continue;
            if (l.through) {
                out.push_back({l.name, &t, export_::junction_name(t.table, l.name), "target"});
            } else {
                out.push_back({l.name, &t, t.table, export_::link_column(l.name)});
            }
        }
        for (const auto& m : t.multilinks) {
            if (run.polymorphic.contains(m.target)) out.push_back({m.name, &t, export_::junction_name(t.table, m.name), "target"});
        }
    }
    return out;
}

// Dropping the table of objects that a link the schema keeps still names would leave the link
// naming objects that are gone, as no key refuses it: the migration refuses instead, in the
// table's drop step, before the drop.
std::vector<DiffOp> refuse_dangling_links(const std::vector<PolymorphicLink>& links, const DbTable& dropped) {
    std::vector<DiffOp> out;
    if (std::ranges::find(dropped.columns, "id", &DbColumn::name) == dropped.columns.end()) return out;
    const std::string table = sql::qn(dropped.schema, dropped.name);
    for (const auto& l : links) {
        const std::string message = fmt::format("link {} of {} names objects of {}, whose table the migration drops: "
                                                "unlink them first",
                                                l.link, schema::qualified_name(*l.owner),
                                                table_description(dropped.schema, dropped.name));
        out.push_back(DiffOp{fmt::format(
            "DO {};", sql::dollar_quote(fmt::format(" BEGIN IF EXISTS (SELECT 1 FROM {} AS o JOIN {} AS d ON d.id = o.{}) "
                                                    "THEN RAISE EXCEPTION '%', {}; END IF; END ",
                                                    sql::qn(l.owner->module, l.table), table, sql::qi(l.column),
                                                    sql::sql_str(message))))});
    }
    return out;
}

void diff_removed_tables(DiffRun& run) {
    const auto links = polymorphic_links(run);
    for (const auto& table : run.current.tables) {
        if (run.expects_table(table.schema, table.name)) continue;
        for (auto& op : refuse_dangling_links(links, table)) {
            run.steps.push(OpKey::Table{table.schema, table.name}, Verb::Drop, table_description(table.schema, table.name),
                           std::move(op));
        }
        run.steps.push(OpKey::Table{table.schema, table.name}, Verb::Drop, table_description(table.schema, table.name),
                       DiffOp{fmt::format("DROP TABLE IF EXISTS {} CASCADE;", sql::qn(table.schema, table.name))});
        // The table takes its triggers with it, not their functions: a generated trigger's function
        // goes too, from the table's schema and from any other the state holds it in (an interface
        // link's is in the link owner's).
        for (const auto& trigger : table.triggers) {
            if (!carries_a_digest(trigger)) continue;
            std::set<std::string> schemas{table.schema};
            for (const auto& f : run.current.functions) {
                if (f.name == trigger) schemas.insert(f.schema);
            }
            for (const auto& schema_name : schemas) {
                run.steps.push(OpKey::Table{table.schema, table.name}, Verb::Drop, table_description(table.schema, table.name),
                               DiffOp{fmt::format("DROP FUNCTION IF EXISTS {}();", sql::qn(schema_name, trigger))});
            }
        }
    }
}

void diff_removed_enums(DiffRun& run) {
    NameSet implied;
    for (const auto& e : run.schema.enums) implied.emplace(e.module, e.name);
    for (const auto& e : run.current.enums) {
        if (implied.contains(NameKey{e.schema, e.name})) continue;
        run.steps.push(OpKey::Scalar{e.schema, e.name}, Verb::Drop, fmt::format("scalar type '{}::{}'", e.schema, e.name),
                       DiffOp{fmt::format("DROP TYPE IF EXISTS {}.{} CASCADE;", sql::pg_schema(e.schema), sql::qi(e.name))});
    }
}

void diff_removed_composites(DiffRun& run) {
    NameSet implied;
    for (const auto& [reference, t] : run.composites) implied.emplace(t.module, t.name);
    for (const auto& c : run.current.composites) {
        if (implied.contains(NameKey{c.schema, c.name})) continue;
        // Without CASCADE: a column still holding the type keeps it, and says so.
        run.steps.push(OpKey::TupleType{c.schema, c.name}, Verb::Drop, fmt::format("tuple type '{}::{}'", c.schema, c.name),
                       DiffOp{fmt::format("DROP TYPE IF EXISTS {}.{};", sql::pg_schema(c.schema), sql::qi(c.name))});
    }
}

void diff_removed_domains(DiffRun& run) {
    NameSet implied;
    for (const auto& s : run.schema.scalars) implied.emplace(s.module, s.name);
    for (const auto& d : run.current.domains) {
        if (implied.contains(NameKey{d.schema, d.name})) continue;
        run.steps.push(OpKey::Scalar{d.schema, d.name}, Verb::Drop, fmt::format("scalar type '{}::{}'", d.schema, d.name),
                       DiffOp{fmt::format("DROP DOMAIN IF EXISTS {}.{} CASCADE;", sql::pg_schema(d.schema), sql::qi(d.name))});
    }
}

void diff_removed_sequences(DiffRun& run) {
    NameSet implied;
    for (const auto& s : run.schema.scalars) {
        if (s.is_sequence) implied.emplace(s.module, s.name + "_seq");
    }
    for (const auto& s : run.current.sequences) {
        if (implied.contains(NameKey{s.schema, s.name})) continue;
        constexpr std::string_view kSuffix = "_seq";
        const std::string scalar =
            s.name.size() > 3 && s.name.ends_with(kSuffix) ? s.name.substr(0, s.name.size() - kSuffix.size()) : s.name;
        run.steps.push(OpKey::Scalar{s.schema, scalar}, Verb::Drop, fmt::format("scalar type '{}::{}'", s.schema, scalar),
                       DiffOp{fmt::format("DROP SEQUENCE IF EXISTS {}.{};", sql::pg_schema(s.schema), sql::qi(s.name))});
    }
}

void diff_removed_schemas(DiffRun& run) {
    for (const auto& name : run.current.schemas) {
        if (name == "default" || std::ranges::binary_search(run.modules, name)) continue;
        run.steps.push(OpKey::Module{name}, Verb::Drop, fmt::format("module '{}'", name),
                       DiffOp{fmt::format("DROP SCHEMA IF EXISTS {} CASCADE;", sql::pg_schema(name))});
    }
}

}  // namespace zorva::diff
