// The std UUID and JSON functions.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// The 16 bytes become 32 hex digits, which the uuid type reads without hyphens, in the same byte
// order. The length is tested first so that a wrong size is reported as such and not as bad uuid
// text.
constexpr std::string_view kToUuid = R"(BEGIN
    IF length($1) != 16 THEN
        RAISE EXCEPTION 'to_uuid(): the argument must be exactly 16 bytes long';
    END IF;
    RETURN encode($1, 'hex')::uuid;
END;)";

// The path is a text array walked one step at a time, where a number selects an array element
// counted from 0: 'a', '1' in {"a": [10, 20]} gives 20. A path that leads nowhere gives null.
constexpr std::string_view kJsonGet = R"(SELECT $1 #> $2)";
// Not strict: a missing value, a null document or a null path give the fallback.
constexpr std::string_view kJsonGetFallback = R"(SELECT coalesce($1 #> $2, $3))";

// A null new value is handled by the member of std::JsonEmpty in $5.
constexpr std::string_view kJsonSet = R"(BEGIN
    IF $3 IS NOT NULL THEN
        RETURN jsonb_set($1, $2, $3, $4);
    END IF;
    IF $5 = 'ReturnEmpty' THEN
        RETURN NULL;
    ELSIF $5 = 'ReturnTarget' THEN
        RETURN $1;
    ELSIF $5 = 'UseNull' THEN
        RETURN jsonb_set($1, $2, 'null'::jsonb, $4);
    ELSIF $5 = 'DeleteKey' THEN
        RETURN $1 #- $2;
    ELSIF $5 = 'Error' THEN
        RAISE EXCEPTION 'invalid empty JSON value' USING ERRCODE = 'invalid_parameter_value';
    ELSE
        RAISE EXCEPTION 'json_set(): unknown empty_treatment %', quote_literal($5)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
END;)";

}  // namespace

void add_std_json(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("uuid_generate_v4", {}, "uuid", function("uuidv4"), Volatility::Volatile);
    ns.add("uuid_generate_v7", {}, "uuid", function("uuidv7"), Volatility::Volatile);
    ns.add("uuid_extract_timestamp", {pos("u", "uuid")}, "datetime", function("uuid_extract_timestamp"));
    ns.add("uuid_extract_version", {pos("u", "uuid")}, "int64", sql_template("uuid_extract_version($1)::int8"));
    ns.add("to_uuid", {pos("val", "bytes")}, "uuid",
        helper("to_uuid", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kToUuid));
    ns.add("to_json", {pos("s", "str")}, "json", sql_template("$1::jsonb"), Volatility::Immutable, Cast::Target);
    ns.add("json_typeof", {pos("j", "json")}, "str", function("jsonb_typeof"));
    ns.add("json_get", {pos("j", "json"), var("path", "str")}, "optional<json>",
        helper("json_get", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kJsonGet));
    // The fallback replaces only an SQL null. A JSON null found at the path is a value and is
    // returned as it is.
    ns.add("json_get",
        {pos("j", "json"), var("path", "str"),
         named("fallback", "optional<json>", OptionalNamed{}, "default")},
        "optional<json>", helper("json_get", FnLanguage::Sql, PgVolatility::Immutable, Strict::No, kJsonGetFallback));
    // The helper is not strict, so a null value reaches the body, where empty_treatment decides;
    // its default returns null. With create_if_missing, setting 'b' to 2 in {"a": 1} adds the key;
    // without it the target comes back unchanged.
    ns.add("json_set",
        {pos("target", "json"), var("path", "str"), named("value", "optional<json>", RequiredNamed{}),
         named("create_if_missing", "bool", DefaultBool{true}),
         named("empty_treatment", "str", DefaultStr{"ReturnEmpty"})},
        "optional<json>", helper("json_set", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kJsonSet));
    // The unpack functions give one row for each element or key, so an empty array or object gives
    // no rows.
    ns.add("json_array_unpack", {pos("j", "json")}, "set<json>", sql_template("jsonb_array_elements($1)"));
    ns.add("json_object_unpack", {pos("j", "json")}, "set<tuple<str, json>>", sql_template("jsonb_each($1)"));
    ns.add("json_array_length", {pos("j", "json")}, "optional<int64>", sql_template("jsonb_array_length($1)::int8"));
}

}  // namespace zorva::stdlib::catalogue
