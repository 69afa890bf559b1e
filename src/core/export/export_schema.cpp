/*
 * Writes a whole schema as one DDL script by having each section append its statements to a shared
 * string. The order carries the dependencies: types and scalar functions come before the tables,
 * and foreign keys, triggers, indexes and views after them, with object-returning functions later
 * still. A section that can fail returns its error at once, and the text gathered so far is
 * dropped. The test for the internal schema runs last, because it reads the finished script before
 * putting its own check in front.
 */
#include "core/export/export_schema.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/sql_lexer.hpp"
#include "common/sql_quote.hpp"
#include "core/export/checks.hpp"
#include "core/export/deletion_triggers.hpp"
#include "core/export/exclusive_triggers.hpp"
#include "core/export/functions.hpp"
#include "core/export/hidden_indexes.hpp"
#include "core/export/implementors.hpp"
#include "core/export/index_body.hpp"
#include "core/export/index_names.hpp"
#include "core/export/interface_views.hpp"
#include "core/export/junctions.hpp"
#include "core/export/link_targets.hpp"
#include "core/export/names.hpp"
#include "core/export/on_delete.hpp"
#include "core/export/partman.hpp"
#include "core/export/signal_triggers.hpp"
#include "core/export/user_triggers.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::export_ {
namespace {

using schema::SchemaDescriptor;
using schema::TypeDescriptor;
using Failure = std::unexpected<error::VexlError>;

// The table, foreign key and index sections all use this test, and they have to agree: a section
// with a wider one would alter or index a table that was not created here.
bool exported(const TypeDescriptor& t) { return !t.abstract_ && !t.junction; }

// The first statement of a script that relies on the internal schema: without
// it, the script fails at the first statement that names it, and the server's
// `schema "_zorva" does not exist` says nothing of what to run first.
constexpr std::string_view kInternalSchemaCheck =
    "DO $$ BEGIN\n"
    "    IF to_regnamespace('_zorva') IS NULL THEN\n"
    "        RAISE EXCEPTION USING ERRCODE = 'invalid_schema_name',\n"
    "            MESSAGE = 'schema \"_zorva\" does not exist: run the DDL of export_stdlib() before this script';\n"
    "    END IF;\n"
    "END $$;\n\n";

void schemas(const SchemaDescriptor& schema, std::string& out) {
    // The ordered set removes repeats and makes the output independent of the order of
    // declarations. Its views point into the descriptor, which outlives the call.
    std::set<std::string_view> modules;
    const auto collect = [&](const auto& items) {
        for (const auto& item : items) modules.insert(item.module);
    };
    collect(schema.types);
    collect(schema.scalars);
    collect(schema.enums);
    collect(schema.named_tuples);
    collect(schema.functions);
    collect(schema.globals);
    collect(schema.aliases);
    // No statement creates the schema of the default module, so that one must already exist. A
    // descriptor with no other module adds nothing here, not even the blank line.
    modules.erase("default");
    for (const auto module : modules) out += fmt::format("CREATE SCHEMA IF NOT EXISTS {};\n", sql::pg_schema(module));
    if (!modules.empty()) out += '\n';
}

void enums(const SchemaDescriptor& schema, std::string& out) {
    for (const auto& e : schema.enums) {
        std::string members;
        for (const auto& m : e.members) {
            if (!members.empty()) members += ", ";
            members += sql::sql_str(m);
        }
        // CREATE TYPE has no IF NOT EXISTS, so the block swallows duplicate_object instead. An
        // enum that already exists under the name is kept as it is, even if its members differ.
        out += fmt::format("DO {};\n", sql::dollar_quote(fmt::format(
                                            " BEGIN CREATE TYPE {}.{} AS ENUM ({}); EXCEPTION WHEN duplicate_object THEN NULL; END ",
                                            sql::pg_schema(e.module), sql::qi(e.name), members)));
    }
    if (!schema.enums.empty()) out += '\n';
}

void scalars(const SchemaDescriptor& schema, std::string& out) {
    for (const auto& s : schema.scalars) {
        const std::string pg_schema = sql::pg_schema(s.module);
        if (s.is_sequence) out += fmt::format("CREATE SEQUENCE {}.{};\n", pg_schema, sql::qi(s.name + "_seq"));
        // The check clauses follow the type with nothing in between, so they have to bring their
        // own leading space. A domain may be based on an enum, which is why enums are written
        // first.
        out += fmt::format("CREATE DOMAIN {}.{} AS {}{};\n", pg_schema, sql::qi(s.name), s.pg_type,
                           scalar_check_clauses(schema, s.module, s.name));
    }
    if (!schema.scalars.empty()) out += '\n';
}

std::expected<void, error::VexlError> composites(const SchemaDescriptor& schema, std::string& out) {
    auto types = schema::tuple_type::collect(schema);
    if (!types) return Failure(std::move(types.error()));
    // The order is the one collect returns, and a composite used as an attribute of another has to
    // come earlier in it for CREATE TYPE to succeed.
    for (const auto& t : *types) {
        const std::string ref = schema::tuple_type::type_ref(t.module, t.name);
        std::string attributes;
        for (const auto& a : t.attributes) {
            if (!attributes.empty()) attributes += ", ";
            attributes += fmt::format("{} {}", sql::qi(a.name), a.pg_type);
        }
        out += fmt::format("DO {};\n",
                           sql::dollar_quote(fmt::format(
                               " BEGIN CREATE TYPE {} AS ({}); EXCEPTION WHEN duplicate_object THEN NULL; END ", ref, attributes)));
        // Stands outside the guarded block, so the signature is written to the type's comment even
        // when the type existed before.
        out += fmt::format("COMMENT ON TYPE {} IS {};\n", ref, sql::sql_str(t.signature));
    }
    if (!types->empty()) out += '\n';
    return {};
}

// LANGUAGE SQL bodies are checked at CREATE, and those written before the tables may read them:
// the check is off around them, and back to the session's default after.
std::expected<void, error::VexlError> functions(const SchemaDescriptor& schema, const SchemaCompiler& compiler,
                                                bool objects, std::string& out) {
    // Stays true until a function is written, so SET and RESET appear as a pair or not at all.
    // Object functions get neither: by their turn the tables and views exist and the server can
    // check the bodies.
    bool first = true;
    for (const auto& fn : schema.functions) {
        if (fn.return_is_object != objects) continue;
        auto ddl = emit_one_function(fn, schema, compiler);
        if (!ddl) return Failure(std::move(ddl.error()));
        if (first && !objects) out += "SET check_function_bodies = off;\n";
        first = false;
        out += *ddl;
        out += '\n';
    }
    if (!first && !objects) out += "RESET check_function_bodies;\n";
    return {};
}

// Appends one table with what must directly follow it. Columns keep the order of the declarations,
// properties before links, and the primary key is a clause of its own because it can span several
// columns.
void table(const SchemaDescriptor& schema, const SchemaCompiler& compiler, const TypeDescriptor& t, std::string& out) {
    const std::string qualified = sql::qn(t.module, t.table);
    std::vector<std::string> lines;
    std::vector<std::string> keys;
    for (const auto& p : t.properties) {
        std::string line = fmt::format("    {} {}{}", sql::qi(p.name), schema::column_ddl_type(p, t.module),
                                       p.nullable ? "" : " NOT NULL");
        // A default given as SQL wins over one given as an expression to compile. If the compiler
        // returns nothing for the expression, the column is written without a DEFAULT and the
        // export goes on.
        if (p.default_sql) {
            line += " DEFAULT " + *p.default_sql;
        } else if (p.default_vexl) {
            if (const auto sql = compiler.scalar_default(*p.default_vexl, schema)) line += " DEFAULT " + *sql;
        }
        lines.push_back(std::move(line));
        if (p.is_pk) keys.push_back(sql::qi(p.name));
    }
    for (const auto& l : t.links) {
        // A link with a `through` type has no column here; its rows live in a junction table.
        if (l.through) continue;
        lines.push_back(fmt::format("    {} uuid{}", sql::qi(link_column(l.name)), l.nullable ? "" : " NOT NULL"));
    }
    // PostgreSQL requires the primary key of a partitioned table to contain the partition column.
    // With the key `id` and a partition on `created_at`, the clause becomes `PRIMARY KEY ("id",
    // "created_at")`. The search compares quoted names because that is how `keys` holds them, and
    // it keeps a column that is already in the key from being listed twice.
    if (t.partition) {
        std::string pointer = sql::qi(t.partition->pointer);
        if (std::ranges::find(keys, pointer) == keys.end()) keys.push_back(std::move(pointer));
    }
    if (!keys.empty()) lines.push_back(fmt::format("    PRIMARY KEY ({})", fmt::join(keys, ", ")));

    out += fmt::format("CREATE TABLE {} (\n{}\n)", qualified, fmt::join(lines, ",\n"));
    if (t.partition) out += fmt::format(" PARTITION BY RANGE ({})", sql::qi(t.partition->pointer));
    out += ";\n\n";
    if (t.partition) out += partman_block(t) + "\n\n";
    out += cache_trigger_ddl(qualified);
    out += "\n\n";
}

// Runs after all tables are written, so two types may link to each other and declaration order
// does not matter.
void foreign_keys(const SchemaDescriptor& schema, const TableMap& tables, const PolymorphicSet& polymorphic,
                  std::string& out) {
    bool any = false;
    for (const auto& t : schema.types) {
        if (!exported(t)) continue;
        for (const auto& l : t.links) {
            // A foreign key can reference only one table, and the rows of a polymorphic target may
            // lie in several, so such a link gets none. A target missing from the table map is
            // passed over in the same way.
            if (l.through || polymorphic.contains(l.target)) continue;
            const auto target = tables.find(l.target);
            if (target == tables.end()) continue;
            any = true;
            // The link `team` on the table `User` gives the constraint name `User_team_fkey`.
            out += fmt::format("ALTER TABLE {} ADD CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {}(id){};\n",
                               sql::qn(t.module, t.table), sql::qi(fmt::format("{}_{}_fkey", t.table, l.name)),
                               sql::qi(link_column(l.name)), sql::qn(target->second.module, target->second.table),
                               fk_on_delete_suffix(l.on_delete));
        }
    }
    if (any) out += '\n';
}

// Adds no separator, so each statement has to end with its own line breaks.
void append_ddl(const std::vector<DeletionTriggerInfo>& infos, std::string& out) {
    for (const auto& info : infos) out += info.ddl;
}

// Each of these indexes covers a single table. Uniqueness across the tables of a polymorphic type
// comes from the exclusive triggers, later in the script.
void unique_indexes(const SchemaDescriptor& schema, const SchemaCompiler& compiler, std::string& out) {
    bool any = false;
    // The index is left unnamed and the server picks a name, so equal statements would create a
    // second index instead of failing.
    const auto index = [&](const std::string& table, std::string_view columns, std::string_view predicate) {
        any = true;
        out += fmt::format("CREATE UNIQUE INDEX ON {} ({}){};\n", table, columns, predicate);
    };
    for (const auto& t : schema.types) {
        if (!exported(t)) continue;
        const std::string table = sql::qn(t.module, t.table);
        for (const auto& p : t.properties) {
            if (p.is_exclusive && !p.is_pk) index(table, sql::qi(p.name), "");
        }
        for (const auto& l : t.links) {
            if (l.is_exclusive && !l.through) index(table, sql::qi(link_column(l.name)), "");
        }
        for (const auto& c : t.constraints) {
            const auto* ex = std::get_if<schema::TypeConstraint::Exclusive>(&c.value);
            if (ex == nullptr) continue;
            std::string columns;
            for (const auto& p : ex->pointers) {
                if (!columns.empty()) columns += ", ";
                columns += sql::qi(constraint_column(t, p));
            }
            std::string predicate;
            if (ex->unless) {
                const auto sql = compiler.constraint_expr(*ex->unless, schema::qualified_name(t), schema);
                if (!sql) continue;
                // Rows that meet the `unless` condition are left out of the index and may repeat a
                // key. A condition that evaluates to null exempts the row as well, since NOT null
                // is null and a partial index takes only rows whose predicate is true.
                predicate = fmt::format(" WHERE NOT ({})", *sql);
            }
            index(table, columns, predicate);
        }
        // Each key is a list of columns that must be unique together, so it becomes one index over
        // all of them rather than one for each column.
        for (const auto& key : through_pair_keys(schema, t)) {
            std::string columns;
            for (const auto& c : key) columns += (columns.empty() ? "" : ", ") + sql::qi(c);
            index(table, columns, "");
        }
    }
    if (any) out += '\n';
}

void plain_indexes(const SchemaDescriptor& schema, const SchemaCompiler& compiler, std::string& out) {
    bool any = false;
    for (const auto& t : schema.types) {
        if (!exported(t)) continue;
        // The position is passed to the name builder. An index whose body cannot be built is
        // skipped, but the counter still advances, so the positions of those after it do not
        // shift.
        for (std::size_t i = 0; i < t.indexes.size(); ++i) {
            const auto& index = t.indexes[i];
            const auto body = index_body_and_predicate(t, index.pointers, index.expression, index.unless, schema, compiler);
            if (!body) continue;
            any = true;
            out += fmt::format("CREATE {}INDEX IF NOT EXISTS {} ON {} {}{};\n", index.unique ? "UNIQUE " : "",
                               sql::qi(indexes::plain_index_name(t.table, index, i)), sql::qn(t.module, t.table),
                               body->body, body->predicate);
        }
    }
    if (any) out += '\n';
}

void interface_views(const SchemaDescriptor& schema, std::string& out) {
    const ImplementorsMap implementors = interface_implementors(schema);
    for (const auto& t : schema.types) {
        if (!t.abstract_ || !t.materialized) continue;
        const auto found = implementors.find(schema::qualified_name(t));
        // A view over no tables would have no SELECT to stand on, so an interface without
        // implementors gets none.
        if (found == implementors.end() || found->second.empty()) continue;
        emit_one_interface_view(t, found->second, out);
    }
    for (const auto& view : interface_junction_view_ddl_with_names(schema)) {
        out += view.ddl;
        out += "\n\n";
    }
}

// Whether the script names an object of the internal schema: `_zorva.` read as the server reads
// it, in the statements and in the bodies of the functions they create, never in a string
// literal or a comment, where a user's text (a default, a check, a function body's literal) may
// spell it.
bool names_internal_schema(std::string_view sql, int depth = 0) {
    sql::SqlLexer lexer(sql);
    std::string scratch;
    while (const auto t = lexer.next()) {
        if (t->is(sql::Lexeme::Kind::DollarString)) {
            // A dollar-quoted body is read as SQL of its own, and bodies can nest, as in a
            // function created inside a DO block. The limit lets the search go four bodies deep
            // below the script; anything deeper is not looked at.
            if (depth < 4 && names_internal_schema(t->body(sql), depth + 1)) return true;
            continue;
        }
        // Accepts the name both bare and in double quotes. A single-quoted literal is another kind
        // of lexeme and matches neither test.
        const bool named = sql::is_word(sql, *t, "_zorva") ||
                           (t->is(sql::Lexeme::Kind::QuotedName) && sql::lexeme_text(sql, *t, scratch) == "_zorva");
        if (!named) continue;
        // Only a name followed by a dot refers to something inside the schema; a column or alias
        // called `_zorva` does not count. Peeking leaves the following lexeme for the next turn of
        // the loop.
        const auto next = lexer.peek();
        if (next && sql::is_symbol(sql, *next, ".")) return true;
    }
    return false;
}

void exclusive_triggers(const SchemaDescriptor& schema, std::string& out) {
    std::unordered_set<std::string> written;
    for (const auto& info : interface_exclusive_trigger_infos(schema)) {
        // With three implementors the same function arrives in three records, and only the first
        // writes it. It has to come before the triggers, because CREATE TRIGGER fails when its
        // function does not exist. The record's existing_rows_check is not used here: the tables
        // are created by this same script and hold no rows yet.
        if (written.insert(info.function).second) {
            out += info.function_ddl;
            out += "\n\n";
        }
        out += info.insert_ddl;
        out += '\n';
        out += info.update_ddl;
        out += "\n\n";
    }
}

}  // namespace

std::expected<std::string, error::VexlError> export_schema(const SchemaDescriptor& schema,
                                                           const SchemaCompiler& compiler) {
    const TableMap tables = table_map(schema);
    const PolymorphicSet polymorphic = polymorphic_types(schema);
    std::string out;

    schemas(schema, out);
    enums(schema, out);
    scalars(schema, out);
    if (auto ok = composites(schema, out); !ok) return Failure(std::move(ok.error()));
    // Written ahead of the tables because a column default can call one of these functions, and
    // CREATE TABLE resolves such a call at once.
    if (auto ok = functions(schema, compiler, false, out); !ok) return Failure(std::move(ok.error()));

    for (const auto& t : schema.types) {
        if (exported(t)) table(schema, compiler, t, out);
    }
    foreign_keys(schema, tables, polymorphic, out);
    append_ddl(link_source_trigger_infos(schema, tables), out);

    // Comes after the loop over all types, and the foreign keys of the junctions follow as a
    // separate step, once every table they can point to has been written.
    for_each_junction_link(schema, [&](const JunctionLink& link) {
        emit_one_junction_table(schema, *link.owner, link.name, *link.through, link.single, link.exclusive, out,
                                compiler);
    });
    const auto junction_keys = junction_fk_constraints(schema, tables);
    for (const auto& key : junction_keys) {
        out += key.ddl;
        out += '\n';
    }
    if (!junction_keys.empty()) out += '\n';

    append_ddl(multilink_deletion_trigger_infos(schema, tables), out);
    append_ddl(interface_link_trigger_infos(schema), out);
    append_ddl(signal_trigger_infos(schema), out);

    unique_indexes(schema, compiler, out);

    auto checks = check_constraints(schema, compiler);
    if (!checks) return Failure(std::move(checks.error()));
    for (const auto& check : *checks) {
        out += check.ddl;
        out += '\n';
    }
    if (!checks->empty()) out += '\n';

    plain_indexes(schema, compiler, out);

    auto triggers = user_trigger_infos(schema, compiler);
    if (!triggers) return Failure(std::move(triggers.error()));
    append_ddl(*triggers, out);

    // The check function of an interface searches its view, so the views are written first.
    interface_views(schema, out);
    exclusive_triggers(schema, out);
    // Object-returning functions may select from any table or view, and their bodies are checked
    // on creation, so they wait until those exist.
    if (auto ok = functions(schema, compiler, true, out); !ok) return Failure(std::move(ok.error()));

    // In each pair the columns go first, since an index cannot be created on a column that does
    // not exist yet.
    emit_vector_columns(schema.types, out);
    emit_vector_indexes(schema.types, out);
    emit_search_columns(schema.types, out);
    emit_search_indexes(schema.types, out);
    // The finished text is searched before the check goes in, because the check itself spells the
    // schema's name. A script that does not use the internal schema, the empty one included, stays
    // unchanged.
    if (names_internal_schema(out)) out.insert(0, kInternalSchemaCheck);
    return out;
}

}  // namespace zorva::export_
