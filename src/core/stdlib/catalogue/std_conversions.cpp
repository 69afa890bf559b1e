// The std conversions to text, numbers and bool, and the sequence intrinsics.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// to_json writes date and time types in ISO 8601 form, with a T between date and time, whatever
// the session's DateStyle; a plain cast to text would follow that setting. The result is a quoted
// JSON string, so trim takes the quotes off.
constexpr std::string_view kIsoText = "trim(to_json($1)::text, '\"')";
// The null test comes first: a null format means the same text as without a format, while to_char
// would answer null. An empty format is refused before it can reach to_char. The parts all have to
// yield text, as they are branches of one CASE.
constexpr std::string_view kIsoTextFormatted =
    "CASE WHEN $2 IS NULL THEN trim(to_json($1)::text, '\"') WHEN $2 = '' THEN "
    "_zorva.raise_invalid_parameter('to_str(): \"fmt\" argument must be a non-empty string') ELSE to_char($1, "
    "$2) END";
// The same three cases for types whose plain text is a cast, used below for durations and numbers.
constexpr std::string_view kTextFormatted =
    "CASE WHEN $2 IS NULL THEN $1::text WHEN $2 = '' THEN _zorva.raise_invalid_parameter('to_str(): \"fmt\" "
    "argument must be a non-empty string') ELSE to_char($1, $2) END";

// With a format the text goes through to_number; without one, through PostgreSQL's cast.
// The seven parsing helpers differ only in their name and result type.
constexpr std::string_view kToInt16Formatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::int2;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_int16(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    -- A null text is no fault of the format.
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_int16(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::int2;
END;)";

// The two paths treat fractions differently. With a format the text becomes numeric first and the
// cast to int4 rounds, so '12.7' read with '99.9' gives 13; without a format the direct cast
// rejects '12.7'. Either way a value outside the int4 range raises an error. The empty format is
// checked before the null text, so it raises even when there is no text to parse.
constexpr std::string_view kToInt32Formatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::int4;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_int32(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_int32(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::int4;
END;)";

// Going through numeric keeps all digits up to the int8 limits, which a floating-point step would
// not. 9223372036854775807 is the largest result; one more raises an error in the final cast.
constexpr std::string_view kToInt64Formatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::int8;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_int64(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_int64(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::int8;
END;)";

// The cast from numeric rounds to the nearest float4, so large whole numbers may change: 16777217
// becomes 16777216. Without a format the text may also be one of PostgreSQL's special values, such
// as 'NaN' or 'Infinity'.
constexpr std::string_view kToFloat32Formatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::float4;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_float32(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_float32(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::float4;
END;)";

// Rounds like the float32 version but only beyond 2 to the 53rd for whole numbers:
// 9007199254740993 becomes 9007199254740992.
constexpr std::string_view kToFloat64Formatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::float8;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_float64(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_float64(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::float8;
END;)";

// parsed already has the result type, so the final cast changes nothing and 12.7 stays 12.7. It
// keeps the body in the same shape as its siblings.
constexpr std::string_view kToDecimalFormatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::numeric;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_decimal(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_decimal(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::numeric;
END;)";

// Returns numeric because the value may exceed int8. The body matches the decimal one except for
// the function name in the error messages, so a change to one usually belongs in the other.
constexpr std::string_view kToBigintFormatted = R"(DECLARE
    parsed numeric;
BEGIN
    IF $2 IS NULL THEN
        RETURN $1::numeric;
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_bigint(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $1 IS NULL THEN
        RETURN NULL;
    END IF;
    parsed := to_number($1, $2);
    IF parsed IS NULL THEN
        RAISE EXCEPTION 'to_bigint(): format % is invalid', quote_literal($2)
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN parsed::numeric;
END;)";

// True for every value but zero.
constexpr std::string_view kToBoolInt16 = R"(SELECT $1 <> 0::int2)";
// The zero carries the argument's own type, so both sides of the comparison match. Negative
// numbers are true: -1 <> 0.
constexpr std::string_view kToBoolInt32 = R"(SELECT $1 <> 0::int4)";
constexpr std::string_view kToBoolInt64 = R"(SELECT $1 <> 0::int8)";

}  // namespace

// Conversions mostly come in pairs: one argument for the plain text or cast, and a second overload
// with an optional format that gives the same result when the format is null. Simple casts are SQL
// templates, while parsing with a format needs a PL/pgSQL helper for its checks. Entries that pass
// Cast::Target spell out the volatility because it is the argument before it.
void add_std_conversions(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("to_str", {pos("v", "datetime")}, "str", sql_template(kIsoText), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "datetime"), pos("fmt", "optional<str>")}, "str", sql_template(kIsoTextFormatted));
    ns.add("to_str", {pos("v", "cal::local_datetime")}, "str", sql_template(kIsoText), Volatility::Immutable,
        Cast::Target);
    ns.add("to_str", {pos("v", "cal::local_datetime"), pos("fmt", "optional<str>")}, "str",
        sql_template(kIsoTextFormatted));
    ns.add("to_str", {pos("v", "cal::local_date")}, "str", sql_template(kIsoText), Volatility::Immutable,
        Cast::Target);
    ns.add("to_str", {pos("v", "cal::local_date"), pos("fmt", "optional<str>")}, "str",
        sql_template(kIsoTextFormatted));
    // A time has no date part to join with a T, so the plain cast is enough and there are no
    // quotes to trim.
    ns.add("to_str", {pos("v", "cal::local_time")}, "str", sql_template("$1::text"), Volatility::Immutable,
        Cast::Target);
    // PostgreSQL's to_char has no form that takes a time, so the time is added to a fixed date to
    // make a timestamp. The choice of day does not affect hours, minutes or seconds, but it shows
    // if the format asks for date fields.
    ns.add("to_str", {pos("v", "cal::local_time"), pos("fmt", "optional<str>")}, "str",
        sql_template("CASE WHEN $2 IS NULL THEN $1::text WHEN $2 = '' THEN _zorva.raise_invalid_parameter('to_str(): "
            "\"fmt\" argument must be a non-empty string') ELSE to_char(date '2000-01-01' + $1, $2) END"));
    ns.add("to_str", {pos("v", "duration")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "duration"), pos("fmt", "optional<str>")}, "str", sql_template(kTextFormatted));
    ns.add("to_str", {pos("v", "int16")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "int32")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "int64")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    // The format is a to_char number pattern: 1234 with 'FM9,999' gives '1,234'. Without FM,
    // to_char leaves room for the sign in front.
    ns.add("to_str", {pos("v", "int64"), pos("fmt", "optional<str>")}, "str", sql_template(kTextFormatted));
    ns.add("to_str", {pos("v", "float32")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "float64")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "float64"), pos("fmt", "optional<str>")}, "str", sql_template(kTextFormatted));
    ns.add("to_str", {pos("v", "decimal")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    // bigint values are numeric in PostgreSQL, as the to_bigint casts below show, so they print
    // like decimals.
    ns.add("to_str", {pos("v", "bigint")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    ns.add("to_str", {pos("v", "decimal"), pos("fmt", "optional<str>")}, "str", sql_template(kTextFormatted));
    ns.add("to_str", {pos("v", "json")}, "str", sql_template("$1::text"), Volatility::Immutable, Cast::Target);
    // json has no to_char, so 'pretty' is the one format accepted. The empty format is tested
    // before the ELSE to get its own message; any other text is quoted in the error, the doubled
    // quotes in the SQL each standing for one.
    ns.add("to_str", {pos("v", "json"), pos("fmt", "optional<str>")}, "str",
        sql_template("CASE WHEN $2 IS NULL THEN $1::text WHEN $2 = 'pretty' THEN jsonb_pretty($1) WHEN $2 = '' THEN "
            "_zorva.raise_invalid_parameter('to_str(): \"fmt\" argument must be a non-empty string') ELSE "
            "_zorva.raise_invalid_parameter('to_str(): format ''' || $2 || ''' is invalid') END"));
    // The reverse of to_bytes for text; bytes that are not valid UTF-8 raise an error.
    ns.add("to_str", {pos("v", "bytes")}, "str", sql_template("convert_from($1, 'UTF8')"));
    // array_to_string leaves null elements out together with their delimiter, so {a,NULL,b} joined
    // with ',' gives 'a,b'. An empty array gives an empty text.
    ns.add("to_str", {pos("array", "array<str>"), pos("delimiter", "str")}, "str",
        sql_template("array_to_string($1, $2)"));
    // The cast accepts spaces around the number but no fraction, and a value outside the int2
    // range raises an error.
    ns.add("to_int16", {pos("s", "str")}, "int16", sql_template("$1::int2"), Volatility::Immutable, Cast::Target);
    // PostgreSQL casts bool to int4 only, so the int16 and int64 versions take int4 as a step
    // between. True gives 1 and false 0.
    ns.add("to_int16", {pos("b", "bool")}, "int16", sql_template("$1::int4::int2"));
    ns.add("to_int32", {pos("s", "str")}, "int32", sql_template("$1::int4"), Volatility::Immutable, Cast::Target);
    ns.add("to_int32", {pos("b", "bool")}, "int32", sql_template("$1::int4"));
    ns.add("to_int64", {pos("s", "str")}, "int64", sql_template("$1::int8"), Volatility::Immutable, Cast::Target);
    ns.add("to_int64", {pos("b", "bool")}, "int64", sql_template("$1::int4::int8"));
    ns.add("to_float32", {pos("s", "str")}, "float32", sql_template("$1::float4"), Volatility::Immutable,
        Cast::Target);
    // Not every int64 has an exact float4: whole numbers beyond 2 to the 24th may be rounded.
    ns.add("to_float32", {pos("n", "int64")}, "float32", sql_template("$1::float4"));
    ns.add("to_float64", {pos("s", "str")}, "float64", sql_template("$1::float8"), Volatility::Immutable,
        Cast::Target);
    ns.add("to_float64", {pos("n", "int64")}, "float64", sql_template("$1::float8"));
    ns.add("to_decimal", {pos("s", "str")}, "decimal", sql_template("$1::numeric"), Volatility::Immutable,
        Cast::Target);
    // numeric holds every int64 exactly, so nothing is lost here, unlike in the two float
    // conversions.
    ns.add("to_decimal", {pos("n", "int64")}, "decimal", sql_template("$1::numeric"));
    ns.add("to_bigint", {pos("s", "str")}, "bigint", sql_template("$1::numeric"), Volatility::Immutable,
        Cast::Target);
    ns.add("to_bigint", {pos("n", "int64")}, "bigint", sql_template("$1::numeric"));
    // The formatted parsers must not be strict: a null format asks for the plain cast, and a
    // strict function would return null before its body could see that.
    ns.add("to_int16", {pos("s", "str"), pos("fmt", "optional<str>")}, "int16",
        helper("to_int16", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToInt16Formatted));
    ns.add("to_int32", {pos("s", "str"), pos("fmt", "optional<str>")}, "int32",
        helper("to_int32", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToInt32Formatted));
    ns.add("to_int64", {pos("s", "str"), pos("fmt", "optional<str>")}, "int64",
        helper("to_int64", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToInt64Formatted));
    ns.add("to_float32", {pos("s", "str"), pos("fmt", "optional<str>")}, "float32",
        helper("to_float32", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToFloat32Formatted));
    ns.add("to_float64", {pos("s", "str"), pos("fmt", "optional<str>")}, "float64",
        helper("to_float64", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToFloat64Formatted));
    ns.add("to_decimal", {pos("s", "str"), pos("fmt", "optional<str>")}, "decimal",
        helper("to_decimal", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToDecimalFormatted));
    ns.add("to_bigint", {pos("s", "str"), pos("fmt", "optional<str>")}, "bigint",
        helper("to_bigint", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToBigintFormatted));
    // PostgreSQL's cast takes words such as 'true', 'yes', 'on' and '1' and their opposites, in
    // upper or lower case; other text raises an error.
    ns.add("to_bool", {pos("s", "str")}, "bool", sql_template("$1::bool"), Volatility::Immutable, Cast::Target);
    // Of the integer types PostgreSQL casts only int4 to bool, so a comparison with zero serves
    // all three. The helpers share one name and are told apart by their argument type.
    ns.add("to_bool", {pos("n", "int16")}, "bool",
        helper("to_bool", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBoolInt16), Volatility::Immutable,
        Cast::Target);
    ns.add("to_bool", {pos("n", "int32")}, "bool",
        helper("to_bool", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBoolInt32), Volatility::Immutable,
        Cast::Target);
    ns.add("to_bool", {pos("n", "int64")}, "bool",
        helper("to_bool", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBoolInt64), Volatility::Immutable,
        Cast::Target);
    // Marked as modifying, unlike the conversions above, since two calls with the same argument
    // are not interchangeable.
    ns.add("sequence_next", {pos("seq", "any")}, "int64", intrinsic("sequence_next"), Volatility::Modifying);
    ns.add("sequence_reset", {pos("seq", "any")}, "int64", intrinsic("sequence_reset"), Volatility::Modifying);
    // Names the same intrinsic as the overload without a value, so the number of arguments is what
    // tells the two calls apart.
    ns.add("sequence_reset", {pos("seq", "any"), pos("val", "int64")}, "int64", intrinsic("sequence_reset"),
        Volatility::Modifying);
}

}  // namespace zorva::stdlib::catalogue
