#include "core/export/user_triggers.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "core/export/hidden_change.hpp"
#include "core/export/names.hpp"

namespace zorva::export_ {
namespace {

using schema::TypeDescriptor;

bool exported(const TypeDescriptor& t) { return !t.abstract_ && !t.junction; }

std::string type_name_of(const TypeDescriptor& t) { return schema::qualified_name(t); }

// The function's DECLARE line of the globals: the JSON the caller set for the transaction.
std::string globals_declaration() {
    return fmt::format("\t{} jsonb := nullif(current_setting('zorva.globals', true), '')::jsonb;\n",
                       sql::qi("__zorva_json_globals__"));
}

// "pointer:handler" of the rewrite entries for the operation, properties first, one per line;
// empty when the type has none.
std::string rewrite_entries(const TypeDescriptor& t, std::uint8_t operation) {
    std::string out;
    const auto add = [&](const std::string& pointer, const std::vector<schema::RewriteEntry>& rewrites) {
        for (const auto& r : rewrites) {
            if ((r.on & operation) == 0) continue;
            if (!out.empty()) out += '\n';
            out += fmt::format("{}:{}", pointer, r.handler);
        }
    };
    for (const auto& p : t.properties) add(p.name, p.rewrites);
    for (const auto& l : t.links) add(l.name, l.rewrites);
    return out;
}

bool has_rewrites(const TypeDescriptor& t, std::uint8_t operation) {
    const auto any = [&](const auto& pointers) {
        return std::ranges::any_of(pointers, [&](const auto& p) {
            return std::ranges::any_of(p.rewrites, [&](const schema::RewriteEntry& r) { return (r.on & operation) != 0; });
        });
    };
    return any(t.properties) || any(t.links);
}

std::string_view operation_tag(std::uint8_t operation) { return operation == schema::kOnInsert ? "ins" : "upd"; }

// The lines that end a trigger function at once when an update wrote only hidden index columns
// (an embedding); one run before the write returns NEW, so that the row goes on as written. A
// function that other events run too tests TG_OP first. Empty for a table without such columns.
std::string hidden_change_exit(const TypeDescriptor& t, bool after, bool other_events) {
    const std::string changed = hidden_only_change(t, after);
    if (changed.empty()) return {};
    return fmt::format("\tIF {}{} THEN\n\t\t{}\n\tEND IF;\n", other_events ? "TG_OP = 'UPDATE' AND " : "", changed,
                       after ? "RETURN NULL;" : "RETURN NEW;");
}

std::string rewrite_guard(const TypeDescriptor& t, std::uint8_t operation, bool after) {
    return operation == schema::kOnUpdate ? hidden_change_exit(t, after, false) : std::string();
}

// The name from already compiled assignments of the operation.
std::optional<std::string> rewrite_name(const TypeDescriptor& t, std::uint8_t operation,
                                        const std::vector<RewriteValue>& assignments, bool after) {
    std::string columns;
    bool any = false;
    for (const auto& a : assignments) {
        if (a.after != after) continue;
        if (any) columns += '\n';
        columns += a.column;
        any = true;
    }
    if (!any) return std::nullopt;
    const std::string_view tag = operation_tag(operation);
    const std::string entries = rewrite_entries(t, operation);
    const std::string guard = rewrite_guard(t, operation, after);
    // The guard enters the name, so that a database holding the function without it gets it.
    return fmt::format("{}_{}_{}_{}", t.table, after ? "rwa" : "rw", tag,
                       guard.empty() ? short_hash({t.table, tag, entries, columns}, 12)
                                     : short_hash({t.table, tag, entries, columns, guard}, 12));
}

std::string_view timing_word(std::string_view timing) {
    if (timing == "Before") return "BEFORE";
    if (timing == "After") return "AFTER";
    if (timing == "InsteadOf") return "INSTEAD OF";
    return timing;
}

std::string_view return_statement(const schema::TriggerDescriptor& trigger) {
    if (trigger.timing == "After") return "RETURN NULL;";
    const std::uint8_t on = trigger.on & (schema::kOnInsert | schema::kOnUpdate | schema::kOnDelete);
    if ((on & schema::kOnDelete) == 0) return "RETURN NEW;";
    if (on == schema::kOnDelete) return "RETURN OLD;";
    return "IF TG_OP = 'DELETE' THEN RETURN OLD; ELSE RETURN NEW; END IF;";
}

std::string trigger_guard(const TypeDescriptor& t, const schema::TriggerDescriptor& trigger) {
    const std::uint8_t on = trigger.on & (schema::kOnInsert | schema::kOnUpdate | schema::kOnDelete);
    if ((on & schema::kOnUpdate) == 0) return {};
    return hidden_change_exit(t, trigger.timing == "After", on != schema::kOnUpdate);
}

std::string without_trailing_semicolons(std::string sql) {
    while (!sql.empty() && sql.back() == ';') sql.pop_back();
    return sql;
}


// The tables holding the type's links that a rewrite applied after an update reads: writing
// only a link changes no column of the owner's row, so its own triggers never run and the
// rewritten value would go stale until something else updated the row. Each such table (a
// junction, or the table of a through type of its own, however the link is declared and through
// computed pointers too) gets a trigger of its own, named after the rewrite trigger it stands in
// for. Read as the value's IR says, never found in its SQL text, where a string literal could
// spell a table's name.
struct LinkTrigger {
    LinkRowsRead links;
    std::string name;
};
std::vector<LinkTrigger> read_junctions(const TypeDescriptor& t, const std::vector<RewriteValue>& assignments,
                                        const std::string& rewrite_name) {
    std::vector<LinkTrigger> out;
    for (const auto& a : assignments) {
        if (!a.after) continue;
        for (const auto& links : a.links_read) {
            if (std::ranges::any_of(out, [&](const LinkTrigger& o) { return o.links == links; })) continue;
            std::string name = fmt::format("{}_rwj_{}", t.table, short_hash({links.table, rewrite_name}, 12));
            out.push_back({links, std::move(name)});
        }
    }
    return out;
}

// The function and trigger that apply a type's after-update rewrites to the owner of every
// link row a statement writes, the owner its table's owner column names. The rewrites read the
// owner's row as NEW (and OLD): here both name the owner's row as it stands, in a block of their
// own that hides the link row's. Only a statement's own writes count: a link row written by
// another trigger may belong to an owner that trigger's statement is deleting, which PostgreSQL
// refuses once the row was updated ("tuple to be deleted was already modified by an operation
// triggered by the current command").
std::string junction_rewrite_ddl(const TypeDescriptor& t, const LinkTrigger& trigger, const std::string& select,
                                 const std::string& assigns, const std::string& columns, const std::string& values) {
    const std::string table = sql::qn(t.module, t.table);
    const std::string function = sql::qn(t.module, trigger.name);
    const std::string owner = sql::qi(trigger.links.owner_column);
    return fmt::format(
        "CREATE OR REPLACE FUNCTION {0}()\nRETURNS trigger LANGUAGE plpgsql AS $$\nDECLARE\n\t_zorva_rewrites record;\n"
        "\t_zorva_source uuid;\n{1}BEGIN\n\tIF pg_trigger_depth() > 1 THEN\n\t\tRETURN NULL;\n\tEND IF;\n\tFOR _zorva_source IN SELECT DISTINCT \"s\" FROM (VALUES\n"
        "\t\t(CASE WHEN TG_OP <> 'INSERT' THEN OLD.{9} END),\n"
        "\t\t(CASE WHEN TG_OP <> 'DELETE' THEN NEW.{9} END)) AS \"v\"(\"s\")\n"
        "\tWHERE \"s\" IS NOT NULL LOOP\n\t\tDECLARE\n\t\t\t\"new\" {2};\n\t\t\t\"old\" {2};\n\t\tBEGIN\n"
        "\t\t\tSELECT * INTO \"new\" FROM {2} WHERE \"id\" = _zorva_source;\n\t\t\tIF FOUND THEN\n"
        "\t\t\t\t\"old\" := \"new\";\n\t\t\t\tSELECT {3} INTO _zorva_rewrites;\n\t\t\t\tUPDATE {2} SET\n{4}\n"
        "\t\t\t\tWHERE \"id\" = _zorva_source\n\t\t\t\t  AND ({5}) IS DISTINCT FROM ({6});\n\t\t\tEND IF;\n"
        "\t\tEND;\n\tEND LOOP;\n\tRETURN NULL;\nEND;\n$$;\n\nCREATE OR REPLACE TRIGGER {7}\nAFTER INSERT OR UPDATE OR "
        "DELETE ON {8}\nFOR EACH ROW EXECUTE FUNCTION {0}();\n\n",
        function, globals_declaration(), table, select, assigns, columns, values, sql::qi(trigger.name),
        sql::qn(trigger.links.module, trigger.links.table), owner);
}

}  // namespace

std::optional<std::string> rewrite_trigger_name(const TypeDescriptor& type, std::uint8_t operation,
                                                const schema::SchemaDescriptor& schema, bool after,
                                                const SchemaCompiler& compiler) {
    if (!has_rewrites(type, operation)) return std::nullopt;
    const auto assignments = compiler.rewrite_assignments(type_name_of(type), operation, schema);
    if (!assignments) return std::nullopt;
    return rewrite_name(type, operation, *assignments, after);
}

std::expected<void, error::VexlError> rewrite_trigger_infos(const TypeDescriptor& t,
                                                            const schema::SchemaDescriptor& schema,
                                                            const SchemaCompiler& compiler,
                                                            std::vector<DeletionTriggerInfo>& out) {
    const std::string table = sql::qn(t.module, t.table);
    for (const std::uint8_t operation : {schema::kOnInsert, schema::kOnUpdate}) {
        // A type without rewrites for the operation has no assignments to compile.
        if (!has_rewrites(t, operation)) continue;
        const std::string type_name = type_name_of(t);
        auto assignments = compiler.rewrite_assignments(type_name, operation, schema);
        if (!assignments) {
            return std::unexpected(error::VexlError::schema(
                fmt::format("error in a rewrite of '{}': {}", type_name, assignments.error().message()), type_name));
        }
        for (const bool after : {false, true}) {
            const auto name = rewrite_name(t, operation, *assignments, after);
            if (!name) continue;
            std::string select, assigns, columns, values;
            std::size_t k = 0;
            for (const auto& a : *assignments) {
                if (a.after != after) continue;
                const std::string col = sql::qi(a.column);
                if (k > 0) select += ",\n\t\t", assigns += after ? ",\n" : "\n", columns += ", ", values += ", ";
                select += fmt::format("{} AS \"v{}\"", a.sql, k);
                assigns += after ? fmt::format("\t\t{} = _zorva_rewrites.\"v{}\"", col, k)
                                 : fmt::format("\tNEW.{} := _zorva_rewrites.\"v{}\";", col, k);
                columns += col;
                values += fmt::format("_zorva_rewrites.\"v{}\"", k);
                ++k;
            }
            const std::string guard = rewrite_guard(t, operation, after);
            const std::string body =
                after ? fmt::format("{}\tSELECT {} INTO _zorva_rewrites;\n\tUPDATE {} SET\n{}\n\tWHERE \"id\" = NEW.\"id\"\n"
                                    "\t  AND ({}) IS DISTINCT FROM ({});\n\tRETURN NULL;",
                                    guard, select, table, assigns, columns, values)
                      : fmt::format("{}\tSELECT {} INTO _zorva_rewrites;\n{}\n\tRETURN NEW;", guard, select, assigns);
            const std::string function = sql::qn(t.module, *name);
            std::string ddl = fmt::format(
                "CREATE OR REPLACE FUNCTION {0}()\nRETURNS trigger LANGUAGE plpgsql AS $$\nDECLARE\n\t_zorva_rewrites "
                "record;\n{1}BEGIN\n{2}\nEND;\n$$;\n\nCREATE OR REPLACE TRIGGER {3}\n{4} {5} ON {6}\nFOR EACH ROW "
                "EXECUTE FUNCTION {0}();\n\n",
                function, globals_declaration(), body, sql::qi(*name), after ? "AFTER" : "BEFORE",
                operation == schema::kOnInsert ? "INSERT" : "UPDATE", table);
            out.push_back({t.module, t.table, *name, std::move(ddl)});
            if (!after || operation != schema::kOnUpdate) continue;
            for (auto& trigger : read_junctions(t, *assignments, *name)) {
                std::string junction_ddl = junction_rewrite_ddl(t, trigger, select, assigns, columns, values);
                out.push_back({std::move(trigger.links.module), std::move(trigger.links.table), std::move(trigger.name),
                               std::move(junction_ddl)});
            }
        }
    }
    return {};
}

std::expected<std::vector<DeletionTriggerInfo>, error::VexlError> user_trigger_infos(
    const schema::SchemaDescriptor& schema, const SchemaCompiler& compiler) {
    std::vector<DeletionTriggerInfo> out;
    for (const auto& t : schema.types) {
        if (!exported(t)) continue;
        if (auto ok = rewrite_trigger_infos(t, schema, compiler, out); !ok) return std::unexpected(std::move(ok.error()));
    }
    for (const auto& t : schema.types) {
        if (!exported(t)) continue;
        const std::string type_name = type_name_of(t);
        const std::string table = sql::qn(t.module, t.table);
        for (const auto& trigger : t.triggers) {
            if (!has_event(trigger.on)) continue;
            auto sql = compiler.trigger_handler(trigger.handler, type_name, trigger.on, schema);
            if (!sql) {
                return std::unexpected(error::VexlError::schema(
                    fmt::format("error in trigger handler for '{}': {}", type_name, sql.error().message()), type_name));
            }
            const std::string guard = trigger_guard(t, trigger);
            const std::string name = trigger_ddl_name(t.table, trigger, *sql, guard);
            const std::string function = sql::qn(t.module, name);
            std::string ddl = fmt::format(
                "CREATE OR REPLACE FUNCTION {0}()\nRETURNS trigger LANGUAGE plpgsql AS $$\nDECLARE\n\t_zorva_trigger_result "
                "record;\n{1}BEGIN\n{8}FOR _zorva_trigger_result IN {2} LOOP\nEND LOOP;\n{3}\nEND;\n$$;\n\nCREATE OR REPLACE TRIGGER {4}\n{5} "
                "{6} ON {7}\nFOR EACH ROW EXECUTE FUNCTION {0}();\n\n",
                function, globals_declaration(), without_trailing_semicolons(std::move(*sql)),
                return_statement(trigger), sql::qi(name), timing_word(trigger.timing), event_words(trigger.on), table, guard);
            out.push_back({t.module, t.table, name, std::move(ddl)});
        }
    }
    return out;
}

std::vector<TriggerNameRecord> user_trigger_names(const schema::SchemaDescriptor& schema,
                                                  const SchemaCompiler& compiler) {
    std::vector<TriggerNameRecord> out;
    for (const auto& t : schema.types) {
        if (!exported(t)) continue;
        const std::string type_name = type_name_of(t);
        for (const auto& trigger : t.triggers) {
            if (!has_event(trigger.on)) continue;
            const auto sql = compiler.trigger_handler(trigger.handler, type_name, trigger.on, schema);
            out.push_back({t.module, t.table,
                           trigger_ddl_name(t.table, trigger, sql ? *sql : trigger.handler, trigger_guard(t, trigger))});
        }
        for (const std::uint8_t operation : {schema::kOnInsert, schema::kOnUpdate}) {
            if (!has_rewrites(t, operation)) continue;
            const auto assignments = compiler.rewrite_assignments(type_name, operation, schema);
            if (!assignments) continue;
            for (const bool after : {false, true}) {
                const auto name = rewrite_name(t, operation, *assignments, after);
                if (!name) continue;
                out.push_back({t.module, t.table, *name});
                if (!after || operation != schema::kOnUpdate) continue;
                for (auto& trigger : read_junctions(t, *assignments, *name)) {
                    out.push_back(
                        {std::move(trigger.links.module), std::move(trigger.links.table), std::move(trigger.name)});
                }
            }
        }
    }
    return out;
}

}  // namespace zorva::export_
