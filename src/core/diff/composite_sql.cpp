/*
 * Builds composite type DDL from two sources, the target schema and a snapshot. Both public
 * functions join their attributes into one list and hand it to the same guarded wrapper. They
 * differ in how a type is written: the snapshot's text goes in unchanged, the target's first
 * passes through the lookup for rebuilt composites.
 */
#include "core/diff/composite_sql.hpp"

#include <fmt/format.h>

#include "common/sql_quote.hpp"

namespace zorva::diff {
namespace {

constexpr std::string_view kArraySuffix = "[]";

// CREATE TYPE has no IF NOT EXISTS, so a DO block swallows duplicate_object instead; a type
// already there keeps its attributes, even if they differ.
std::string guarded_create_type(std::string_view reference, std::string_view attributes) {
    return fmt::format("DO {};", sql::dollar_quote(fmt::format(
                                    " BEGIN CREATE TYPE {} AS ({}); EXCEPTION WHEN duplicate_object THEN NULL; END ",
                                    reference, attributes)));
}

void append_attribute(std::string& out, std::string_view name, std::string_view type) {
    if (!out.empty()) out += ", ";
    out += sql::qi(name);
    out += ' ';
    // Unlike the name, the type is already SQL text: quoting it would turn uuid[] into an
    // identifier.
    out += type;
}

// The type an attribute is written with while the composites in `rebuilt` are being replaced.
std::string attribute_type(std::string_view pg_type, const RebuiltComposites& rebuilt,
                           std::span<const std::pair<std::string, schema::TupleType>> composites) {
    const bool is_array = pg_type.ends_with(kArraySuffix);
    const std::string_view element = is_array ? pg_type.substr(0, pg_type.size() - kArraySuffix.size()) : pg_type;
    if (!rebuilt.contains(element)) return std::string(pg_type);
    for (const auto& [reference, composite] : composites) {
        if (reference != element) continue;
        // The suffix joins the bare name before the reference is built, and the brackets follow
        // it: Addr[] becomes the reference to Addr__new, then [].
        std::string out = schema::tuple_type::type_ref(composite.module, composite.name + "__new");
        if (is_array) out += kArraySuffix;
        return out;
    }
    return std::string(pg_type);
}

}  // namespace

std::string create_composite_sql(std::string_view reference, const std::vector<schema::TupleAttribute>& attributes,
                                 const RebuiltComposites& rebuilt,
                                 std::span<const std::pair<std::string, schema::TupleType>> composites) {
    std::string list;
    for (const auto& a : attributes) append_attribute(list, a.name, attribute_type(a.pg_type, rebuilt, composites));
    return guarded_create_type(reference, list);
}

std::string create_db_composite_sql(const std::vector<DbCompositeAttr>& attributes, std::string_view reference) {
    std::string list;
    for (const auto& a : attributes) append_attribute(list, a.name, a.pg_type);
    return guarded_create_type(reference, list);
}

}  // namespace zorva::diff
