/*
 * Builds the PostgreSQL DDL that keeps an exclusive pointer or constraint unique over several
 * tables at once, which a unique index, bound to one table, cannot do. The schema walk at the end
 * picks the types that need it and calls a builder once per implementor, one builder for values
 * held in columns and one for values held in junction tables. Each builder works out the relation
 * to search, then the check function, the block that tests rows already stored, and the two
 * triggers. Records for one type and pointer repeat the same function text and differ only in the
 * table that carries the triggers.
 */
#include "core/export/exclusive_triggers.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/sql_quote.hpp"
#include "core/export/implementors.hpp"
#include "core/export/junctions.hpp"
#include "core/export/names.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::export_ {
namespace {

using schema::TypeDescriptor;

// An empty list gives empty text, so a caller that puts a comma before the result has to test for
// that case itself.
std::string quoted_list(const std::vector<std::string>& names, std::string_view sep) {
    std::string out;
    for (const auto& n : names) {
        if (!out.empty()) out += sep;
        out += sql::qi(n);
    }
    return out;
}

// `relation`, `condition` and `detail` go into the body as SQL and must arrive quoted, while
// `name` is plain text that becomes a literal here. Raising unique_violation gives a client the
// same error class as a failed unique index, with `name` as the constraint. The function serves
// AFTER triggers, for which PostgreSQL ignores the returned row.
std::string check_function_ddl(std::string_view function, std::string_view relation, std::string_view condition,
                               std::string_view name, std::string_view detail) {
    return fmt::format("CREATE OR REPLACE FUNCTION {}()\nRETURNS trigger LANGUAGE plpgsql AS {};", function,
                       sql::dollar_quote(fmt::format("\nBEGIN\nIF EXISTS (\nSELECT 1 FROM {}\nWHERE {}\n) THEN\n"
                                                     "RAISE unique_violation\nUSING CONSTRAINT = {},\nDETAIL = {};\n"
                                                     "END IF;\nRETURN NEW;\nEND;\n",
                                                     relation, condition, sql::sql_str(name), detail)));
}

// The DO block that refuses rows already stored that share a key: `key` is the text of a
// duplicated key over `relation`, whose rows `filter` and `group` narrow to those sharing one.
std::string existing_rows_check(std::string_view name, std::string_view pointers, std::string_view columns,
                                const TypeDescriptor& type, std::string_view relation, std::string_view key,
                                std::string_view filter, std::string_view group) {
    const std::string message = fmt::format("could not make {} of {} exclusive: rows already stored share a value",
                                            pointers, schema::qualified_name(type));
    // `group` also carries the HAVING clause. When no group passes it, as on an empty table,
    // SELECT INTO leaves FOUND false and the block ends without an error; otherwise LIMIT 1
    // reports one duplicate, not all of them. The column names pass through in_format_template
    // because the detail is a template for format(), where a percent sign starts a placeholder.
    return fmt::format(
        "DO {};", sql::dollar_quote(fmt::format(
                      "\nDECLARE duplicated text;\nBEGIN\nSELECT {} INTO duplicated FROM {}{}\nGROUP BY {}\nLIMIT 1;\n"
                      "IF FOUND THEN\nRAISE unique_violation\nUSING CONSTRAINT = {},\nMESSAGE = {},\n"
                      "DETAIL = format({}, duplicated);\nEND IF;\nEND;\n",
                      key, relation, filter, group, sql::sql_str(name), sql::sql_str(message),
                      sql::sql_str(fmt::format("Key ({})=(%s) is duplicated.", in_format_template(columns))))));
}

// The triggers of one record on `table` (of `module`): after every insert, and after updates that
// change the constrained `columns` (quoted, joined), which `changed` tells.
void add_triggers(ExclTriggerInfo& out, std::string_view function, std::string_view module, std::string table,
                  std::string_view columns, std::string_view changed) {
    // Has to be built before `table` is moved into the record.
    const std::string qualified = sql::qn(module, table);
    out.table_module = module;
    out.table = std::move(table);
    // Both trigger names derive from `out.function`, so the caller sets that field first. The same
    // names can recur on every implementor because PostgreSQL scopes trigger names to their table.
    out.insert_trigger = out.function + "_ins";
    // Deferring the check to commit lets a transaction pass through a temporary duplicate, for
    // example while two rows swap their values.
    out.insert_ddl = fmt::format(
        "CREATE CONSTRAINT TRIGGER {}\nAFTER INSERT ON {}\nDEFERRABLE INITIALLY DEFERRED\nFOR EACH ROW EXECUTE FUNCTION {}();",
        sql::qi(out.insert_trigger), qualified, function);
    out.update_trigger = out.function + "_upd";
    // UPDATE OF only tests whether a column is in the SET list, so the WHEN clause is what skips
    // an update that writes the old value back. PostgreSQL evaluates WHEN at the update itself,
    // even for a deferred trigger, so such updates queue no check.
    out.update_ddl = fmt::format(
        "CREATE CONSTRAINT TRIGGER {}\nAFTER UPDATE OF {} ON {}\nDEFERRABLE INITIALLY DEFERRED\nFOR EACH ROW WHEN ({})\n"
        "EXECUTE FUNCTION {}();",
        sql::qi(out.update_trigger), columns, qualified, changed, function);
}

// Looks through all three kinds of pointer, so a match does not depend on the ancestor declaring
// the name as the same kind.
bool declares_exclusive(const TypeDescriptor& type, std::string_view pointer) {
    return std::ranges::any_of(type.properties, [&](const auto& p) { return p.name == pointer && p.is_exclusive; }) ||
           std::ranges::any_of(type.links, [&](const auto& l) { return l.name == pointer && l.is_exclusive; }) ||
           std::ranges::any_of(type.multilinks, [&](const auto& m) { return m.name == pointer && m.is_exclusive; });
}

// The lists are compared in order: a constraint on (a, b) does not match one on (b, a).
bool declares_exclusive_constraint(const TypeDescriptor& type, const std::vector<std::string>& pointers) {
    return std::ranges::any_of(type.constraints, [&](const schema::TypeConstraint& c) {
        const auto* ex = std::get_if<schema::TypeConstraint::Exclusive>(&c.value);
        return ex != nullptr && ex->pointers == pointers;
    });
}

}  // namespace

// `type` decides the function's name and the rows it searches, while `implementor` decides only
// which table gets the triggers. `pointers` serves names and messages, and `columns` the SQL.
// `columns` needs at least one entry, since the comparison is built from it.
ExclTriggerInfo make_excl_info(const TypeDescriptor& type, const std::vector<std::string>& pointers,
                               const std::vector<std::string>& columns, const TypeDescriptor& implementor,
                               const std::vector<const TypeDescriptor*>& implementors) {
    ExclTriggerInfo out;
    out.module = type.module;
    // A table `User` with pointers `first` and `last` gives `_excl_User_first_last`. The unquoted
    // form is kept in the record because it is also the constraint name in errors and the stem of
    // the trigger names.
    out.function = fmt::format("_excl_{}_{}", type.table, fmt::join(pointers, "_"));
    const std::string function = fmt::format("{}.{}", sql::pg_schema(type.module), sql::qi(out.function));

    // Only an interface has a view to search; any other type's rows are its implementors' tables.
    std::string relation;
    if (type.abstract_ && type.materialized) {
        relation = sql::qn(type.module, type.table);
    } else {
        // The id is selected along with the key because the check uses it to leave out the row
        // that fired the trigger.
        const std::string select = "\"id\"" + (columns.empty() ? std::string() : ", " + quoted_list(columns, ", "));
        std::string unions;
        for (const auto* impl : implementors) {
            if (!unions.empty()) unions += " UNION ALL ";
            unions += fmt::format("SELECT {} FROM {}", select, sql::qn(impl->module, impl->table));
        }
        // Two implementors A and B with the column email give `(SELECT "id", "email" FROM A UNION
        // ALL SELECT "id", "email" FROM B) AS "_spanned"`, with the table names qualified. UNION
        // ALL keeps every stored row, which the count over duplicates relies on.
        relation = fmt::format("({}) AS \"_spanned\"", unions);
    }

    std::string terms, values, changed;
    for (const auto& c : columns) {
        const std::string q = sql::qi(c);
        // The comma operators put all three appends under the one `if`, so the three texts gain
        // their separators together.
        if (!terms.empty()) terms += " AND ", values += " || ', ' || ", changed += " OR ";
        // Plain equality yields null when either side is null, so a row with a null in any key
        // column conflicts with nothing.
        terms += fmt::format("{0} = NEW.{0}", q);
        values += fmt::format("NEW.{}::text", q);
        // IS DISTINCT FROM, unlike `<>`, also sees a change from null to a value. The parts are
        // joined with OR because a change to one column of the key is enough to create a
        // duplicate.
        changed += fmt::format("OLD.{0} IS DISTINCT FROM NEW.{0}", q);
    }
    std::string unquoted;
    for (const auto& c : columns) {
        if (!unquoted.empty()) unquoted += ", ";
        unquoted += c;
    }
    // The trigger fires after the row is stored, so the search finds that row too; without the id
    // comparison every complete key would conflict with itself.
    out.function_ddl = check_function_ddl(
        function, relation, fmt::format("{} AND \"id\" <> NEW.\"id\"", terms), out.function,
        fmt::format("format({}, {})",
                    sql::sql_str(fmt::format("Key ({})=(%s) already exists.", in_format_template(unquoted))), values));
    // A row whose key holds no value never matches another, as in the triggers' condition.
    std::string present, keys;
    for (const auto& c : columns) {
        const std::string q = sql::qi(c);
        // The text's own emptiness picks WHERE for the first column and AND for those after it.
        present += fmt::format("{} {} IS NOT NULL", present.empty() ? "\nWHERE" : " AND", q);
        if (!keys.empty()) keys += " || ', ' || ";
        keys += fmt::format("{}::text", q);
    }
    // For columns a and b, two rows holding (1, 2) form one group with a count of 2, and the
    // detail reads `Key (a, b)=(1, 2) is duplicated.`
    out.existing_rows_check = existing_rows_check(out.function, fmt::format("{}", fmt::join(pointers, ", ")), unquoted,
                                                  type, relation, keys, present,
                                                  fmt::format("{}\nHAVING count(*) > 1", quoted_list(columns, ", ")));
    add_triggers(out, function, implementor.module, implementor.table, quoted_list(columns, ", "), changed);
    return out;
}

// In a junction an exclusive link means that a target belongs to one source at most, so `source`
// takes the part that the id has in make_excl_info.
ExclTriggerInfo make_excl_junction_info(const TypeDescriptor& type, std::string_view link,
                                        const TypeDescriptor& implementor,
                                        const std::vector<const TypeDescriptor*>& implementors) {
    ExclTriggerInfo out;
    out.module = type.module;
    out.function = fmt::format("_excl_{}_{}", type.table, link);
    const std::string function = fmt::format("{}.{}", sql::pg_schema(type.module), sql::qi(out.function));

    std::string relation;
    if (type.abstract_ && type.materialized) {
        relation = sql::qn(type.module, junction_name(type.table, link));
    } else {
        std::string unions;
        for (const auto* impl : implementors) {
            if (!unions.empty()) unions += " UNION ALL ";
            unions += fmt::format("SELECT \"source\", \"target\" FROM {}",
                                  sql::qn(impl->module, junction_name(impl->table, link)));
        }
        relation = fmt::format("({}) AS \"_spanned\"", unions);
    }
    // With (1, 9) stored as source and target, a new (2, 9) is refused, while a second (1, 9) is
    // not a conflict for this check.
    out.function_ddl = check_function_ddl(function, relation, "\"target\" = NEW.\"target\" AND \"source\" <> NEW.\"source\"",
                                          out.function,
                                          "format('Key (target)=(%s) already exists.', NEW.\"target\"::text)");
    // Counts distinct sources rather than rows, to agree with the trigger function: a repeated
    // pair of the same source and target is not reported.
    out.existing_rows_check = existing_rows_check(out.function, link, "target", type, relation, "\"target\"::text", "",
                                                  "\"target\"\nHAVING count(DISTINCT \"source\") > 1");
    add_triggers(out, function, implementor.module, junction_name(implementor.table, link), "\"target\"",
                 "OLD.\"target\" IS DISTINCT FROM NEW.\"target\"");
    return out;
}

std::vector<ExclTriggerInfo> interface_exclusive_trigger_infos(const schema::SchemaDescriptor& schema) {
    const ImplementorsMap implementors = interface_implementors(schema);
    std::set<std::string, std::less<>> named_in_bases;
    // Entries of `bases` are compared with qualified names below, so a concrete type counts as
    // polymorphic once another type names it as a base.
    for (const auto& t : schema.types) named_in_bases.insert(t.bases.begin(), t.bases.end());

    std::vector<ExclTriggerInfo> out;
    for (const auto& t : schema.types) {
        const std::string name = schema::qualified_name(t);
        // An abstract type without a view is read over its implementors as an interface is, and
        // they leave its exclusive pointers to it as they leave an interface's.
        const bool polymorphic = t.abstract_ || named_in_bases.contains(name);
        if (!polymorphic) continue;
        const auto found = implementors.find(name);
        // With no implementor there is no table to put a trigger on, and the union to search would
        // be empty.
        if (found == implementors.end() || found->second.empty()) continue;
        const auto& impls = found->second;

        std::vector<const TypeDescriptor*> ancestors;
        // Only a concrete type collects ancestors. A pointer that one of these interfaces also
        // declares exclusive is skipped below, because the interface's own turn in this loop deals
        // with it.
        if (!t.abstract_) {
            for (const auto& a : schema.types) {
                if (!a.abstract_ || !a.materialized) continue;
                if (std::ranges::any_of(t.interfaces,
                                        [&](const auto& i) { return schema::is_qualified_name(i, a.module, a.name); })) {
                    ancestors.push_back(&a);
                }
            }
        }
        const auto inherited = [&](std::string_view pointer) {
            return std::ranges::any_of(ancestors, [&](const auto* a) { return declares_exclusive(*a, pointer); });
        };
        // Every implementor gets a record, and each record receives the whole list, since a new
        // row in one table has to be compared with the rows of all of them.
        const auto columns = [&](const std::vector<std::string>& pointers, const std::vector<std::string>& cols) {
            for (const auto* impl : impls) out.push_back(make_excl_info(t, pointers, cols, *impl, impls));
        };
        const auto junction = [&](std::string_view link) {
            for (const auto* impl : impls) out.push_back(make_excl_junction_info(t, link, *impl, impls));
        };

        for (const auto& p : t.properties) {
            if (!p.is_exclusive || p.is_pk || inherited(p.name)) continue;
            columns({p.name}, {p.name});
        }
        for (const auto& l : t.links) {
            if (!l.is_exclusive || inherited(l.name)) continue;
            // A link with a `through` type keeps its targets in a junction table; any other link
            // is a column of the type's own table.
            if (l.through) {
                junction(l.name);
            } else {
                const std::string col = link_column(l.name);
                // The column name is passed as the pointer too, so function name and messages show
                // the column, while the ancestor test above uses the link's name.
                columns({col}, {col});
            }
        }
        for (const auto& m : t.multilinks) {
            if (m.is_exclusive && !inherited(m.name)) junction(m.name);
        }
        for (const auto& c : t.constraints) {
            const auto* ex = std::get_if<schema::TypeConstraint::Exclusive>(&c.value);
            if (ex == nullptr) continue;
            if (std::ranges::any_of(ancestors, [&](const auto* a) { return declares_exclusive_constraint(*a, ex->pointers); })) {
                continue;
            }
            std::vector<std::string> cols;
            cols.reserve(ex->pointers.size());
            // Keeps the order of the pointers, so the columns in the messages follow the
            // constraint as declared.
            for (const auto& p : ex->pointers) cols.push_back(constraint_column(t, p));
            columns(ex->pointers, cols);
        }
    }
    return out;
}

}  // namespace zorva::export_
