// Schemas, enums, sequences, domains, domain checks and the functions that return plain values.
#include <algorithm>

#include <fmt/format.h>


#include "common/sql_quote.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/diff/diff_run.hpp"
#include "core/diff/enum_labels.hpp"
#include "core/export/checks.hpp"
#include "core/export/functions.hpp"
#include "core/export/names.hpp"

namespace zorva::diff {
namespace {

std::string scalar_description(std::string_view module, std::string_view name) {
    return fmt::format("scalar type '{}::{}'", module, name);
}

// Labels keep the order of the schema, which is the sort order PostgreSQL gives the enum's values.
// The separator hangs on `out` being empty; a quoted label has at least its quotes, so an empty
// label still counts as written.
std::string enum_members(const std::vector<std::string>& members) {
    std::string out;
    for (const auto& m : members) {
        if (!out.empty()) out += ", ";
        out += sql::sql_str(m);
    }
    return out;
}

// An anonymous block whose body cannot end it early: a label, a name or a check expression may
// hold any dollar-quote tag. The usual tag when the body does not hold it.
std::string do_block(std::string_view tag, const std::string& body) {
    // The body goes in as an argument and not as the format string, so braces in a label or a
    // check expression stay as they are.
    if (body.find(tag) == std::string::npos) return fmt::format("DO {}{}{};", tag, body, tag);
    return fmt::format("DO {};", sql::dollar_quote(body));
}

}  // namespace

void diff_modules(DiffRun& run) {
    for (const auto& module : run.modules) {
        // Each module left over is compared by its own name, while the statement uses the schema
        // name `pg_schema` gives for it.
        if (module == "default" || run.current_schemas.contains(module)) continue;
        run.steps.push(OpKey::Module{module}, Verb::Create, fmt::format("module '{}'", module),
                       DiffOp{fmt::format("CREATE SCHEMA IF NOT EXISTS {};", sql::pg_schema(module))});
    }
}

// A missing enum is created whole; one that exists gets only the statements `added_enum_labels`
// derives from the two label lists, each pushed under the enum's own key.
void diff_enums(DiffRun& run) {
    for (const auto& e : run.schema.enums) {
        const auto found = run.current_enums.find(NameKey{e.module, e.name});
        if (found == run.current_enums.end()) {
            // PostgreSQL has no IF NOT EXISTS for CREATE TYPE, so the block catches
            // duplicate_object instead. A type of that name that turns up before the migration
            // runs is then kept with the labels it has.
            run.steps.push(OpKey::Scalar{e.module, e.name}, Verb::Create, scalar_description(e.module, e.name),
                           DiffOp{do_block("$$", fmt::format(" BEGIN CREATE TYPE {}.{} AS ENUM ({}); EXCEPTION WHEN "
                                                             "duplicate_object THEN NULL; END ",
                                                             sql::pg_schema(e.module), sql::qi(e.name),
                                                             enum_members(e.members)))});
            continue;
        }
        for (auto& sql : added_enum_labels(e.module, e.name, e.members, found->second->members)) {
            run.steps.push(OpKey::Scalar{e.module, e.name}, Verb::Alter, scalar_description(e.module, e.name),
                           DiffOp{std::move(sql)});
        }
    }
}

void diff_sequences(DiffRun& run) {
    for (const auto& s : run.schema.scalars) {
        if (!s.is_sequence) continue;
        // A sequence scalar `order_no` is backed by the sequence `order_no_seq` in the same
        // module.
        const std::string sequence = s.name + "_seq";
        if (run.current_sequences.contains(NameKey{s.module, sequence})) continue;
        // The step is keyed by the scalar, not the sequence, so the verb follows the domain: a
        // scalar whose domain exists but whose sequence is missing is altered, and one with
        // neither is created, as `diff_domains` also marks it.
        const Verb verb = run.current_domains.contains(NameKey{s.module, s.name}) ? Verb::Alter : Verb::Create;
        run.steps.push(OpKey::Scalar{s.module, s.name}, verb, scalar_description(s.module, s.name),
                       DiffOp{fmt::format("CREATE SEQUENCE IF NOT EXISTS {}.{};", sql::pg_schema(s.module), sql::qi(sequence))});
    }
}

void diff_domains(DiffRun& run) {
    for (const auto& s : run.schema.scalars) {
        // Domains that exist are left to `diff_domain_checks`; here the checks are written inside
        // CREATE DOMAIN, so a new domain needs no second step for them.
        if (run.current_domains.contains(NameKey{s.module, s.name})) continue;
        run.steps.push(OpKey::Scalar{s.module, s.name}, Verb::Create, scalar_description(s.module, s.name),
                       DiffOp{do_block("$do$", fmt::format(" BEGIN CREATE DOMAIN {}.{} AS {}{}; EXCEPTION WHEN "
                                                           "duplicate_object THEN NULL; END ",
                                                           sql::pg_schema(s.module), sql::qi(s.name), s.pg_type,
                                                           export_::scalar_check_clauses(run.schema, s.module, s.name)))});
    }
}

void diff_domain_checks(DiffRun& run) {
    // Built once for the whole schema and left unchanged afterwards, since `checks` below holds
    // pointers into it.
    const auto expected = export_::scalar_check_constraints(run.schema);
    for (const auto& domain : run.current.domains) {
        const bool declared = std::ranges::any_of(
            run.schema.scalars, [&](const auto& s) { return s.module == domain.schema && s.name == domain.name; });
        // A domain the schema does not declare would have no expected checks, and the comparison
        // below would then drop those it holds. A declared scalar that lost its last check does go
        // on, and gets the drop alone.
        if (!declared) continue;
        std::vector<const export_::ScalarCheck*> checks;
        for (const auto& c : expected) {
            if (c.module == domain.schema && c.scalar == domain.name) checks.push_back(&c);
        }
        // Names carry a hash of the expression, so equal names mean equal checks.
        const bool same = checks.size() == domain.checks.size() &&
                          std::ranges::all_of(checks, [&](const auto* c) {
                              // Size and membership are both needed: expected {a, b} against held
                              // {a, c} agree in size but b is missing, while held {a, b, c}
                              // contains both and differs in size.
                              return std::ranges::find(domain.checks, c->name) != domain.checks.end();
                          });
        if (same) continue;
        const std::string qualified = fmt::format("{}.{}", sql::pg_schema(domain.schema), sql::qi(domain.name));
        std::vector<DiffOp> ops;
        // The name goes into a text literal and into a format() template: each a literal of its own,
        // and '%' doubled in the template, so that no name can end either early.
        constexpr std::string_view kGap = "                  ";
        ops.push_back(DiffOp{do_block(
            "$do$", fmt::format(" DECLARE existing record; BEGIN{}FOR existing IN SELECT conname FROM pg_constraint{}WHERE "
                                "contypid = {}::regtype AND contype = 'c' LOOP{}EXECUTE format({}, existing.conname);{}"
                                "END LOOP; END ",
                                kGap, kGap, sql::sql_str(qualified), kGap,
                                sql::sql_str(fmt::format("ALTER DOMAIN {} DROP CONSTRAINT %I",
                                                         export_::in_format_template(qualified))),
                                kGap))});
        // All expected checks are added again, even those that had not changed, because the loop
        // above dropped them as well. PostgreSQL tests stored values against each one, so a value
        // that breaks it fails the statement.
        for (const auto* c : checks) {
            ops.push_back(DiffOp{
                fmt::format("ALTER DOMAIN {} ADD CONSTRAINT {} CHECK ({});", qualified, sql::qi(c->name), c->check)});
        }
        run.steps.extend_with_input(OpKey::Scalar{domain.schema, domain.name}, Verb::Alter,
                                    scalar_description(domain.schema, domain.name), std::move(ops), {});
    }
}

SectionResult diff_scalar_functions(DiffRun& run) {
    auto functions = export_::scalar_function_ddl_with_names(run.schema, run.compiler);
    // Leaves before any function step is pushed, so a failed compilation adds none of them.
    if (!functions) return std::unexpected(functions.error().display());
    for (auto& f : *functions) {
        const DbFunction* held = run.current_function(f.module, f.name);
        // The hashes are taken from the full DDL, so this has to run before `f.ddl` is moved into
        // the step below. A function missing from the database skips the comparison and is always
        // written.
        if (held != nullptr && holds_definition(held->body_hash, held->definition_hash, function_hashes(f.ddl))) continue;
        const Verb verb = held != nullptr ? Verb::Alter : Verb::Create;
        // A body may read a table this same migration creates further on; the setting lasts for
        // the step's own transaction only.
        std::vector<DiffOp> ops;
        // Has to precede the DDL, since PostgreSQL checks a body while creating the function.
        ops.push_back(DiffOp{"SET LOCAL check_function_bodies = off;"});
        ops.push_back(DiffOp{std::move(f.ddl)});
        run.steps.extend_with_input(OpKey::Function{f.module, f.name}, verb, fmt::format("function '{}::{}'", f.module, f.name),
                                    std::move(ops), {});
    }
    return {};
}

}  // namespace zorva::diff
