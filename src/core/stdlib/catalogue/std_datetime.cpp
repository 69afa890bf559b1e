// The std current time, date-time and duration functions.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// The unit is checked against a fixed list before PostgreSQL sees it; both overloads
// (timestamptz and timestamp) share the body.
constexpr std::string_view kDatetimeGet = R"(BEGIN
    IF $2 = 'epochseconds' THEN
        RETURN date_part('epoch', $1);
    END IF;
    IF $2 NOT IN ('century', 'day', 'decade', 'dow', 'doy', 'hour', 'isodow', 'isoyear', 'microseconds',
                  'millennium', 'milliseconds', 'minutes', 'month', 'quarter', 'seconds', 'week', 'year') THEN
        RAISE EXCEPTION 'invalid unit for std::datetime_get: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Supported units: epochseconds, century, day, decade, dow, doy, hour, isodow, isoyear, microseconds, millennium, milliseconds, minutes, month, quarter, seconds, week, year.';
    END IF;
    RETURN date_part($2, $1);
END;)";

// PostgreSQL's date_trunc knows the quarter only in the singular but takes the other units here in
// the plural, so 'quarters' is rewritten before the list is checked. With it, 2024-05-17 10:30
// becomes 2024-04-01 00:00. The singular 'quarter' is not in the list and raises the error.
constexpr std::string_view kDatetimeTruncate = R"(BEGIN
    IF $2 = 'quarters' THEN
        RETURN date_trunc('quarter', $1);
    END IF;
    IF $2 NOT IN ('microseconds', 'milliseconds', 'seconds', 'minutes', 'hours', 'days', 'weeks', 'months',
                  'years', 'decades', 'centuries') THEN
        RAISE EXCEPTION 'invalid unit for std::datetime_truncate: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Supported units: microseconds, milliseconds, seconds, minutes, hours, days, weeks, months, quarters, years, decades, centuries.';
    END IF;
    RETURN date_trunc($2, $1);
END;)";

// 'totalseconds' measures the whole duration, while 'seconds' reads only that field. For 1 hour 2
// minutes 3 seconds the first gives 3723, the second 3, and 'minutes' gives 2. It is answered
// ahead of the list because date_part has no unit of that name; the same length is called 'epoch'
// there.
constexpr std::string_view kDurationGet = R"(BEGIN
    IF $2 = 'totalseconds' THEN
        RETURN date_part('epoch', $1);
    END IF;
    IF $2 NOT IN ('millennium', 'century', 'decade', 'year', 'quarter', 'month', 'day', 'hour', 'minutes',
                  'seconds', 'milliseconds', 'microseconds') THEN
        RAISE EXCEPTION 'invalid unit for std::duration_get: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Supported units: millennium, century, decade, year, quarter, month, day, hour, minutes, seconds, milliseconds, microseconds, and totalseconds.';
    END IF;
    RETURN date_part($2, $1);
END;)";

// The list has no 'weeks', unlike the one for date-times, because PostgreSQL does not truncate an
// interval to weeks; asking for it raises the error with the hint. Truncating 1 hour 59 minutes 30
// seconds to 'hours' gives 1 hour, since the smaller fields are dropped and not rounded.
constexpr std::string_view kDurationTruncate = R"(BEGIN
    IF $2 = 'quarters' THEN
        RETURN date_trunc('quarter', $1);
    END IF;
    IF $2 NOT IN ('microseconds', 'milliseconds', 'seconds', 'minutes', 'hours', 'days', 'months', 'years',
                  'decades', 'centuries') THEN
        RAISE EXCEPTION 'invalid unit for std::duration_truncate: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Supported units: microseconds, milliseconds, seconds, minutes, hours, days, months, quarters, years, decades, centuries.';
    END IF;
    RETURN date_trunc($2, $1);
END;)";

// A null format selects the ISO 8601 form; a format must carry TZH outside quotes. The bodies'
// statements are parsed by the session that calls them, so each regular expression is an E''
// literal, read alike whatever its standard_conforming_strings.
constexpr std::string_view kToDatetimeFormatted = R"(BEGIN
    IF $2 IS NULL THEN
        RETURN _zorva.to_datetime($1);
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_datetime(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $2 !~ E'^(("([^"\\\\]|\\\\.)*")|([^"]+))*(TZH).*$' THEN
        RAISE EXCEPTION 'missing required time zone in format: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Use one or both of the following: TZH, TZM';
    END IF;
    RETURN to_timestamp($1, $2);
END;)";

// make_timestamptz takes int4 parts, so the bigint arguments are narrowed; a value outside int4
// raises an error and does not wrap. The zone is passed as the seventh argument, otherwise the
// session's setting would decide the instant.
constexpr std::string_view kToDatetimeParts =
    R"(SELECT make_timestamptz($1::int, $2::int, $3::int, $4::int, $5::int, $6, $7))";

// ISO 8601 with a zone; the text is checked before the cast so that the zone cannot be
// left to the session's setting.
constexpr std::string_view kToDatetime = R"(BEGIN
    IF $1 !~ E'^\\s*((\\d{4}-\\d{2}-\\d{2}|\\d{8})[ tT](\\d{2}(:\\d{2}(:\\d{2}(\\.\\d+)?)?)?|\\d{2,6}(\\.\\d+)?)([zZ]|[-+](\\d{2,4}|\\d{2}:\\d{2})))\\s*$' THEN
        RAISE EXCEPTION 'invalid input syntax for type datetime: %', quote_literal($1)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Please use ISO8601 format. Example: 2010-12-27T23:59:59-07:00';
    END IF;
    RETURN $1::timestamptz;
END;)";

// The microseconds join the seconds as a fraction.
constexpr std::string_view kToDuration =
    R"(SELECT make_interval(hours => $1::int, mins => $2::int, secs => $3 + ($4::float8 / 1000000)))";

}  // namespace

void add_std_datetime(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    // clock_timestamp moves on while a statement runs, so two calls in one query can differ and
    // the entry must be volatile. The next two read a time that is fixed for the transaction or
    // for the statement, which is why stable is enough for them.
    ns.add("datetime_current", {}, "datetime", sql_template("clock_timestamp()"), Volatility::Volatile);
    ns.add("datetime_of_transaction", {}, "datetime", sql_template("transaction_timestamp()"), Volatility::Stable);
    ns.add("datetime_of_statement", {}, "datetime", sql_template("statement_timestamp()"), Volatility::Stable);
    // Strict matters to the body's unit check: for a null unit, NOT IN gives null and the IF would
    // pass over the error. PostgreSQL returns null for a strict function before its body runs, so
    // the check only meets real texts.
    ns.add("datetime_get", {pos("dt", "datetime"), pos("el", "str")}, "float64",
        helper("datetime_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kDatetimeGet));
    ns.add("datetime_get", {pos("dt", "cal::local_datetime"), pos("el", "str")}, "float64",
        helper("datetime_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kDatetimeGet));
    ns.add("datetime_truncate", {pos("dt", "datetime"), pos("unit", "str")}, "datetime",
        helper("datetime_truncate", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kDatetimeTruncate));
    ns.add("datetime_shift", {pos("dt", "datetime"), pos("delta", "duration")}, "datetime", sql_template("($1 + $2)"));
    ns.add("duration_get", {pos("d", "duration"), pos("el", "str")}, "float64",
        helper("duration_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kDurationGet));
    // extract gives a numeric, which fits the declared decimal, while date_part in duration_get
    // gives a double precision. 1 minute 30.25 seconds comes out as 90.250000.
    ns.add("duration_to_seconds", {pos("d", "duration")}, "decimal", sql_template("extract(epoch from $1)"));
    ns.add("duration_truncate", {pos("dt", "duration"), pos("unit", "str")}, "duration",
        helper("duration_truncate", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kDurationTruncate));
    // This helper cannot be strict, because a null format has a meaning and must reach the body.
    // The body calls the one-argument helper registered further down; PL/pgSQL resolves that call
    // when it runs, so the two may be created in either order.
    ns.add("to_datetime", {pos("s", "str"), pos("fmt", "optional<str>")}, "datetime",
        helper("to_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToDatetimeFormatted));
    ns.add("to_datetime",
        {pos("year", "int64"), pos("month", "int64"), pos("day", "int64"), pos("hour", "int64"),
         pos("min", "int64"), pos("sec", "float64"), pos("timezone", "str")},
        "datetime", helper("to_datetime", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToDatetimeParts));
    // AT TIME ZONE reads a timestamp without a zone as the wall clock of the given zone and yields
    // the instant. 2024-01-15 12:00 in 'America/New_York' is 17:00 UTC.
    ns.add("to_datetime", {pos("local", "cal::local_datetime"), pos("zone", "str")}, "datetime",
        sql_template("($1 AT TIME ZONE $2)"));
    // The formatted overload hands its text to this helper when the format is null, so a change in
    // what this one accepts changes both.
    ns.add("to_datetime", {pos("s", "str")}, "datetime",
        helper("to_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kToDatetime),
        Volatility::Immutable, Cast::Target);
    // to_timestamp takes a double precision, and PostgreSQL converts a numeric to it implicitly,
    // so this overload and the next share one template. Zero is 1970-01-01 00:00:00 UTC.
    ns.add("to_datetime", {pos("epoch_seconds", "decimal")}, "datetime", sql_template("to_timestamp($1)"));
    ns.add("to_datetime", {pos("epoch_seconds", "float64")}, "datetime", sql_template("to_timestamp($1)"));
    // A part left out counts as 0, but an explicit null makes the result null because the helper
    // is strict. Minutes 90 with microseconds 1500000 give 01:30:01.5. The float8 cast in the body
    // keeps the fraction: in integer division 500000 / 1000000 would be 0.
    ns.add("to_duration",
        {named("hours", "int64", DefaultInt{0}), named("minutes", "int64", DefaultInt{0}),
         named("seconds", "float64", DefaultInt{0}), named("microseconds", "int64", DefaultInt{0})},
        "duration", helper("to_duration", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToDuration));
}

}  // namespace zorva::stdlib::catalogue
