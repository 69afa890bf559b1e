/*
 * Writes the FROM and JOIN text that brings hoisted steps into a statement. value_refs gathers the
 * statement's expressions, read_by collects the step names they refer to, and the two builders
 * keep the nested steps found among those names.
 */
#include "core/sql/nested_steps.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/step_refs.hpp"

namespace zorva::sql {
namespace {

StepNames read_by(const ExprRefs& exprs) {
    StepNames names;
    for (const auto* e : exprs) collect_step_column_refs(*e, names);
    return names;
}

}  // namespace

std::string nested_cte_from(const std::vector<ir::IrCteDef>& nested, const ExprRefs& exprs,
                            std::string_view separator) {
    if (nested.empty()) return {};
    const StepNames names = read_by(exprs);
    std::string list;
    for (const auto& cte : nested) {
        if (!names.contains(cte.name)) continue;
        if (!list.empty()) list += ", ";
        list += qi(cte.name);
    }
    // Steps exist but none is read: the separator is dropped along with the FROM.
    if (list.empty()) return {};
    std::string out(separator);
    out += "FROM ";
    out += list;
    return out;
}

std::string nested_cte_join(const std::vector<ir::IrCteDef>& nested, const ExprRefs& exprs, std::string_view cross) {
    if (nested.empty()) return {};
    const StepNames names = read_by(exprs);
    std::string out;
    for (const auto& cte : nested) {
        if (!names.contains(cte.name)) continue;
        const std::string name = qi(cte.name);
        if (cte.correlated_to) {
            // For a step s correlated to l this gives JOIN "s" ON "s"."_outer__s" = "l"."v". The
            // prefix is added before quoting, so that both form one identifier.
            out += "\nJOIN " + name + " ON " + name + "." + qi("_outer__" + cte.name) + " = " + qi(*cte.correlated_to) +
                   ".\"v\"";
        } else {
            out += cross;
            out += name;
        }
    }
    return out;
}

// The result points into both arguments, which must outlive it unchanged.
ExprRefs value_refs(const std::vector<ir::NamedIrExpr>& assignments, const std::vector<ir::IrRewrite>& rewrites) {
    ExprRefs out;
    out.reserve(assignments.size() + rewrites.size());
    for (const auto& a : assignments) out.push_back(&a.second);
    for (const auto& r : rewrites) out.push_back(&r.expr);
    return out;
}

}  // namespace zorva::sql
