#include "core/validate/property_types.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "common/text/similarity.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/pg_type_spelling.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::validate {
namespace {

// The types PostgreSQL defines itself that a column can hold, by the base name
// format_type prints (what canonical_pg_type gives, without modifiers), and
// those of the extensions the standard library calls (pgvector, PostGIS).
constexpr std::string_view kKnown[] = {
    "bigint", "bit", "bit varying", "boolean", "box", "bpchar", "bytea", "character", "character varying", "cid",
    "cidr", "circle", "date", "datemultirange", "daterange", "double precision", "inet", "int4multirange",
    "int4range", "int8multirange", "int8range", "integer", "interval", "json", "jsonb", "jsonpath", "line", "lseg",
    "macaddr", "macaddr8", "money", "name", "numeric", "nummultirange", "numrange", "oid", "path", "pg_lsn",
    "pg_snapshot", "point", "polygon", "real", "refcursor", "regclass", "regcollation", "regconfig",
    "regdictionary", "regnamespace", "regoper", "regoperator", "regproc", "regprocedure", "regrole", "regtype",
    "smallint", "text", "tid", "time with time zone", "time without time zone", "timestamp with time zone",
    "timestamp without time zone", "tsmultirange", "tsquery", "tsrange", "tstzmultirange", "tstzrange", "tsvector",
    "txid_snapshot", "uuid", "xid", "xid8", "xml",
    // the standard library's extension types
    "vector", "geometry", "geography", "box2d", "box3d",
};

// Suggestions closer than this are offered; an exactly equal score counts.
constexpr double kSuggestionThreshold = 0.7;

// A declared type as a property refers to it, and as query text names it.
struct Declared {
    std::string reference;
    std::string name;
};

std::string_view without_arrays(std::string_view type) {
    while (type.ends_with("[]")) type.remove_suffix(2);
    return type;
}

// The canonical name without its modifier list: "character varying(20)" is
// "character varying", "time(3) with time zone" is "time with time zone".
std::string base_name(std::string_view canonical) {
    std::string out;
    int depth = 0;
    for (char c : canonical) {
        if (c == '(') ++depth;
        if (depth == 0 && !(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
        if (c == ')' && depth > 0) --depth;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::vector<Declared> quoted_types(const schema::SchemaDescriptor& schema) {
    std::vector<Declared> out;
    for (const auto& e : schema.enums) out.push_back({sql::qn(e.module, e.name), schema::qualified_name(e)});
    for (const auto& s : schema.scalars) out.push_back({sql::qn(s.module, s.name), schema::qualified_name(s)});
    for (const auto& t : schema.named_tuples) {
        out.push_back({sql::qn(t.module, t.name + "_t"), schema::qualified_name(t)});
    }
    return out;
}

std::vector<Declared> named_tuple_references(const schema::SchemaDescriptor& schema) {
    std::vector<Declared> out;
    for (const auto& t : schema.named_tuples) {
        out.push_back({"__nt__:" + schema::qualified_name(t), schema::qualified_name(t)});
    }
    return out;
}

// The declared type whose reference or name is closest to what was written.
const Declared* closest(std::string_view written, const std::vector<Declared>& declared) {
    const Declared* best = nullptr;
    double best_score = 0;
    for (const auto& d : declared) {
        const double score = std::max(text::jaro_winkler(written, d.reference), text::jaro_winkler(written, d.name));
        if (score >= kSuggestionThreshold && (best == nullptr || score > best_score)) {
            best = &d;
            best_score = score;
        }
    }
    return best;
}

std::string refusal(std::string_view written, const std::vector<Declared>& declared) {
    std::string out = "which is neither a type PostgreSQL or the standard library knows nor a declared enum, scalar "
                      "or tuple";
    if (const Declared* suggestion = closest(written, declared)) {
        out += fmt::format(" — did you mean '{}'?", suggestion->reference);
    }
    return out;
}

}  // namespace

std::optional<std::string> unknown_property_type(std::string_view pg_type, const schema::SchemaDescriptor& schema) {
    constexpr std::string_view kNamedTuple = "__nt__:";
    if (pg_type.starts_with(kNamedTuple)) {
        std::string_view rest = pg_type.substr(kNamedTuple.size());
        if (rest.size() >= 2 && rest.ends_with("[]")) rest.remove_suffix(2);
        const auto parts = schema::split_qualified_name(rest);
        const std::string_view module = parts ? parts->module : "default";
        const std::string_view name = parts ? parts->name : rest;
        const bool declared = std::ranges::any_of(
            schema.named_tuples, [&](const auto& t) { return t.module == module && t.name == name; });
        if (declared) return std::nullopt;
        return refusal(pg_type, named_tuple_references(schema));
    }
    const std::string canonical = schema::canonical_pg_type(pg_type);
    const std::string_view type = without_arrays(canonical);
    if (type.find('"') != std::string_view::npos) {
        if (type == "\"char\"") return std::nullopt;
        const auto declared = quoted_types(schema);
        if (std::ranges::any_of(declared, [&](const Declared& d) { return d.reference == type; })) return std::nullopt;
        return refusal(pg_type, declared);
    }
    const std::string base = base_name(type);
    // An interval may name its fields: "interval day to second".
    if (std::ranges::find(kKnown, base) != std::end(kKnown) || base.starts_with("interval ")) return std::nullopt;
    return refusal(pg_type, quoted_types(schema));
}

}  // namespace zorva::validate
