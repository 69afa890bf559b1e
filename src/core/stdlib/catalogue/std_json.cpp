// The std UUID and JSON functions.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_std_json(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("uuid_generate_v4", {}, "uuid", function("uuidv4"), Volatility::Volatile);
    ns.add("uuid_generate_v7", {}, "uuid", function("uuidv7"), Volatility::Volatile);
    ns.add("uuid_extract_timestamp", {pos("u", "uuid")}, "datetime", function("uuid_extract_timestamp"));
    ns.add("uuid_extract_version", {pos("u", "uuid")}, "int64", function("uuid_extract_version"));
    ns.add("to_uuid", {pos("val", "bytes")}, "uuid",
        helper("to_uuid", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_json", {pos("s", "str")}, "json", sql_template("$1::jsonb"), Volatility::Immutable, Cast::Target);
    ns.add("json_typeof", {pos("j", "json")}, "str", function("jsonb_typeof"));
    ns.add("json_get", {pos("j", "json"), var("path", "str")}, "optional<json>",
        helper("json_get", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("json_get",
        {pos("j", "json"), var("path", "str"),
         named("fallback", "optional<json>", OptionalNamed{}, "default")},
        "optional<json>", helper("json_get", FnLanguage::Sql, PgVolatility::Immutable, Strict::No));
    ns.add("json_set",
        {pos("target", "json"), var("path", "str"), named("value", "optional<json>", RequiredNamed{}),
         named("create_if_missing", "bool", DefaultBool{true}),
         named("empty_treatment", "str", DefaultStr{"ReturnEmpty"})},
        "optional<json>", helper("json_set", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No));
    ns.add("json_array_unpack", {pos("j", "json")}, "set<json>", sql_template("jsonb_array_elements($1)"));
    ns.add("json_object_unpack", {pos("j", "json")}, "set<tuple<str, json>>", sql_template("jsonb_each($1)"));
    ns.add("json_array_length", {pos("j", "json")}, "optional<int64>", function("jsonb_array_length"));
}

}  // namespace zorva::stdlib::catalogue
