/*
 * Builds one fixed schema, answers the compile requests made about it with constant SQL, and times
 * a callable by its median. A benchmark calls fifty_types() once, passes the schema with a
 * FixedCompiler to the export or diff code, and wraps that work in median_ms(). Neither the schema
 * nor the answers depend on earlier calls, so repeated runs do the same work, and a diff of the
 * schema against its own implied state compares equal texts.
 */
#pragma once
// The 50-type benchmark schema (three modules, interfaces with views and junction views,
// polymorphic links, junction tables, deletion policies, exclusive pointers, functions, triggers,
// rewrites, signals, checks, plain and search indexes), a compiler answering its query-language
// items with fixed texts, and the median of timed calls.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/export/schema_compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::bench {

using namespace zorva::schema;
using zorva::error::VexlError;
using zorva::export_::CompiledFnBody;
using zorva::export_::RewriteValue;

// Each method succeeds and ignores the query text it is given, so a change to a handler or
// expression in fifty_types() does not change the SQL that comes back. To change that SQL, edit
// the answers here.
class FixedCompiler final : public zorva::export_::SchemaCompiler {
public:
    // Returned by reference, so the set has to be a member that outlives the call. It stays empty,
    // meaning that no function is reported as needing globals.
    const FunctionNameSet& functions_needing_globals(const SchemaDescriptor&) const override { return none_; }
    std::expected<CompiledFnBody, VexlError> fn_body(const FunctionDescriptor& fn, const SchemaDescriptor&,
                                                     const FunctionNameSet&) const override {
        return CompiledFnBody{"SELECT count(*) FROM \"" + fn.module + "\".\"T0\"", false, false};
    }
    std::expected<std::string, VexlError> trigger_handler(std::string_view, std::string_view, std::uint8_t,
                                                          const SchemaDescriptor&) const override {
        return std::string("WITH i AS (INSERT INTO \"m0\".\"Log\" (\"note\") VALUES (NEW.\"name\") RETURNING 1) SELECT 1");
    }
    std::expected<std::vector<RewriteValue>, VexlError> rewrite_assignments(std::string_view, std::uint8_t,
                                                                           const SchemaDescriptor&) const override {
        // The assigned column has to match the property in fifty_types() that carries the rewrite,
        // which is slug.
        return std::vector<RewriteValue>{{"slug", "lower(NEW.\"name\")", false}};
    }
    std::expected<std::string, VexlError> constraint_expr(std::string_view, std::string_view,
                                                          const SchemaDescriptor&) const override {
        return std::string("(\"score\" >= 0)");
    }
    std::optional<std::string> scalar_default(std::string_view, const SchemaDescriptor&) const override {
        return std::string("0");
    }

private:
    FunctionNameSet none_;
};

inline PropertyDescriptor prop(std::string name, std::string pg_type = "text", bool nullable = false) {
    return PropertyDescriptor{.name = std::move(name), .pg_type = std::move(pg_type), .nullable = nullable};
}

// Three interfaces, one per module, and 47 concrete types make the 50. The result takes no input
// and uses nothing random, so timings from separate runs are comparable.
inline SchemaDescriptor fifty_types() {
    SchemaLists lists;
    const char* const modules[] = {"m0", "m1", "m2"};
    for (int m = 0; m < 3; ++m) {
        TypeDescriptor named{.name = "Named", .module = modules[m], .table = "Named", .abstract_ = true, .materialized = true};
        named.properties = {prop("id", "uuid"), prop("name")};
        named.multilinks = {MultiLinkDescriptor{.name = "tags", .target = std::string(modules[m]) + "::T0"}};
        named.constraints = {TypeConstraint{TypeConstraint::Exclusive{.pointers = {"name"}}}};
        lists.types.push_back(std::move(named));
    }
    // Types go round the modules by i % 3: m0 and m1 get 16 each and m2 gets 15. The type's name
    // carries i itself, so T4 is in m1 and T5 in m2.
    for (int i = 0; i < 47; ++i) {
        const std::string module = modules[i % 3];
        TypeDescriptor t{.name = "T" + std::to_string(i), .module = module, .table = "T" + std::to_string(i)};
        t.properties = {prop("id", "uuid"), prop("name"), prop("slug", "text", true), prop("score", "int4"),
                        prop("body", "text", true)};
        // The settings below pick properties by position: 0 is id, 1 name, 2 slug, 3 score.
        // Inserting a property anywhere but at the end of the list would move them to the wrong
        // column.
        t.properties[0].is_pk = true;
        t.properties[0].default_sql = "uuidv7()";
        t.properties[1].is_exclusive = true;
        t.properties[2].rewrites = {RewriteEntry{.on = 3, .handler = "str_lower(.name)"}};
        t.properties[3].default_vexl = "0";
        t.properties[3].check_constraints = {"score >= 0"};
        t.interfaces = {module + "::Named"};
        t.links = {LinkDescriptor{.name = "owner", .target = module + "::T" + std::to_string(i / 2), .nullable = true,
                                  .on_delete = {{DeleteSide::Target, DeleteAction::Allow}}},
                   LinkDescriptor{.name = "named", .target = module + "::Named", .nullable = true}};
        t.multilinks = {MultiLinkDescriptor{.name = "tags", .target = module + "::T0"},
                        MultiLinkDescriptor{.name = "related", .target = module + "::T" + std::to_string((i + 1) % 47),
                                            .on_delete = {{DeleteSide::Source, DeleteAction::DeleteTargetIfOrphan}}}};
        // The same rule as the check on score, stated here at type level, so that both kinds of
        // constraint are exercised for each concrete type.
        t.constraints = {TypeConstraint{TypeConstraint::Expression{.expr = ".score >= 0"}}};
        t.indexes = {IndexDescriptor{.pointers = {"score"}}, IndexDescriptor{.pointers = {"name", "score"}, .unique = true}};
        t.search_indexes = {SearchIndexDescriptor{.pointers = {{"name", SearchWeight::A}, {"body", SearchWeight::B}}}};
        t.triggers = {TriggerDescriptor{.on = 1, .timing = "After", .handler = "insert Log { note := .name }"}};
        t.signals = {SignalEntry{.on = 7}};
        lists.types.push_back(std::move(t));
    }
    // The function and the enum have the same names in all three modules, so only the module tells
    // them apart.
    for (int m = 0; m < 3; ++m) {
        lists.functions.push_back(FunctionDescriptor{.name = "count_t0", .module = modules[m], .return_pg_type = "int8",
                                                     .volatility = "stable", .body = "select count(T0)"});
        lists.enums.push_back(EnumDescriptor{.name = "Status", .module = modules[m], .members = {"active", "retired"}});
    }
    // value() throws if make() refused the lists, so a broken edit to this schema stops the
    // benchmark before anything is timed.
    return SchemaDescriptor::make(std::move(lists)).value();
}

using Clock = std::chrono::steady_clock;

template <class F>
double median_ms(F&& call, double seconds) {
    std::vector<double> samples;
    const auto start = Clock::now();
    do {
        const auto t0 = Clock::now();
        call();
        // The second clock reading is taken before the sample is stored, so growth of the vector
        // is not part of any sample.
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds || samples.size() < 11);
    // Puts only the middle element in its sorted place, which is all a median needs. With an even
    // count it is the upper of the two middle samples: for 12 samples, index 6, the seventh
    // smallest.
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

}  // namespace zorva::bench
