// The cal namespace: local date-times, dates and times, and relative and date durations.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// ISO 8601 without a zone: the text is checked before the cast, which would accept far
// more (and a zone, which it would silently drop). The bodies' statements are parsed by the
// session that calls them, so each regular expression is an E'' literal, read alike whatever
// its standard_conforming_strings.
constexpr std::string_view kToLocalDatetime = R"(BEGIN
    IF $1 !~ E'^\\s*((\\d{4}-\\d{2}-\\d{2}|\\d{8})[ tT](\\d{2}(:\\d{2}(:\\d{2}(\\.\\d+)?)?)?|\\d{2,6}(\\.\\d+)?))\\s*$' THEN
        RAISE EXCEPTION 'invalid input syntax for type cal::local_datetime: %', quote_literal($1)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Please use ISO8601 format. Example 2010-04-18T09:27:00';
    END IF;
    RETURN $1::timestamp;
END;)";

// A null format selects the ISO 8601 form; a format with a time-zone field is refused.
constexpr std::string_view kToLocalDatetimeFormatted = R"(BEGIN
    IF $2 IS NULL THEN
        RETURN _zorva.to_local_datetime($1);
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_local_datetime(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $2 ~ E'^(("([^"\\\\]|\\\\.)*")|([^"]+))*(TZH|TZM).*$' THEN
        RAISE EXCEPTION 'unexpected time zone in format: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format';
    END IF;
    RETURN to_timestamp($1, $2)::timestamp;
END;)";

// The pattern checks only the shape: 2010-04-18 and 20100418 pass, with or without surrounding
// white space, while 2010-4-18 and words such as "today", which the cast would accept, are
// refused. A date like 2010-13-45 has the right shape and fails in the cast, with PostgreSQL's own
// error.
constexpr std::string_view kToLocalDate = R"(BEGIN
    IF $1 !~ E'^\\s*(\\d{4}-\\d{2}-\\d{2}|\\d{8})\\s*$' THEN
        RAISE EXCEPTION 'invalid input syntax for type cal::local_date: %', quote_literal($1)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Please use ISO8601 format. Example 2010-04-18';
    END IF;
    RETURN $1::date;
END;)";

// The null test comes first and hands over to the one-argument helper, so that helper must exist
// under this name in the _zorva schema. The pattern steps over text in double quotes as a unit:
// YYYY-MM-DD TZH is refused, but a quoted "TZH" is literal text and passes.
constexpr std::string_view kToLocalDateFormatted = R"(BEGIN
    IF $2 IS NULL THEN
        RETURN _zorva.to_local_date($1);
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_local_date(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $2 ~ E'^(("([^"\\\\]|\\\\.)*")|([^"]+))*(TZH|TZM).*$' THEN
        RAISE EXCEPTION 'unexpected time zone in format: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format';
    END IF;
    RETURN to_date($1, $2);
END;)";

// PostgreSQL's time accepts 24:00:00, which is no time of day.
constexpr std::string_view kToLocalTime = R"(DECLARE
    result time;
BEGIN
    IF $1 !~ E'^\\s*(\\d{2}(:\\d{2}(:\\d{2}(\\.\\d+)?)?)?|\\d{2,6}(\\.\\d+)?)\\s*$' THEN
        RAISE EXCEPTION 'invalid input syntax for type cal::local_time: %', quote_literal($1)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Please use ISO8601 format. Examples: 18:43:27 or 18:43';
    END IF;
    result := $1::time;
    IF date_part('hour', result) = 24 THEN
        RAISE EXCEPTION 'cal::local_time field value out of range: %', quote_literal($1)
            USING ERRCODE = 'invalid_datetime_format';
    END IF;
    RETURN result;
END;)";

// A format with a zone field must be refused because to_timestamp would then produce an instant,
// and the cast to time would show it in the session's zone: the same input would give different
// times in different sessions.
constexpr std::string_view kToLocalTimeFormatted = R"(BEGIN
    IF $2 IS NULL THEN
        RETURN _zorva.to_local_time($1);
    END IF;
    IF $2 = '' THEN
        RAISE EXCEPTION 'to_local_time(): "fmt" argument must be a non-empty string'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF $2 ~ E'^(("([^"\\\\]|\\\\.)*")|([^"]+))*(TZH|TZM).*$' THEN
        RAISE EXCEPTION 'unexpected time zone in format: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format';
    END IF;
    RETURN to_timestamp($1, $2)::time;
END;)";

// The list is narrower than what date_part accepts: 'epoch', for one, is refused. Names are
// compared exactly, so 'Year' is refused as well. For 2010-04-18, 'quarter' gives 2. A unit added
// here belongs in the hint too.
constexpr std::string_view kDateGet = R"(BEGIN
    IF $2 NOT IN ('century', 'day', 'decade', 'dow', 'doy', 'isodow', 'isoyear', 'millennium', 'month', 'quarter',
                  'week', 'year') THEN
        RAISE EXCEPTION 'invalid unit for cal::date_get: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Supported units: century, day, decade, dow, doy, isodow, isoyear, millennium, month, quarter, week, year.';
    END IF;
    RETURN date_part($2, $1);
END;)";

// date_part knows no 'midnightseconds', so that name is handled before the list is checked. The
// epoch of a time is its seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723. 'seconds'
// keeps the fraction, so 18:43:27.5 gives 27.5.
constexpr std::string_view kTimeGet = R"(BEGIN
    IF $2 = 'midnightseconds' THEN
        RETURN date_part('epoch', $1);
    END IF;
    IF $2 NOT IN ('hour', 'microseconds', 'milliseconds', 'minutes', 'seconds') THEN
        RAISE EXCEPTION 'invalid unit for cal::time_get: %', quote_literal($2)
            USING ERRCODE = 'invalid_datetime_format',
                  HINT = 'Supported units: hour, microseconds, midnightseconds, milliseconds, minutes, seconds.';
    END IF;
    RETURN date_part($2, $1);
END;)";

// Each full 24 hours become a day: 50 hours turn into 2 days 2 hours.
constexpr std::string_view kDurationNormalizeHours = R"(SELECT justify_hours($1))";
// Each full 30 days become a month: 35 days turn into 1 month 5 days. Hours are not carried into
// days here.
constexpr std::string_view kDurationNormalizeDays = R"(SELECT justify_days($1))";

}  // namespace

// In the templates $1, $2 and so on follow the order of the declared parameters, so reordering a
// row's parameters means renumbering its SQL. Overloads share a name and differ in the number or
// types of their parameters.
void add_cal(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "cal");
    // AT TIME ZONE turns a timestamptz into the wall-clock time of the zone, without a zone: 12:00
    // UTC read in a zone two hours ahead gives 14:00.
    ns.add("to_local_datetime", {pos("dt", "datetime"), pos("timezone", "str")}, "cal::local_datetime",
        sql_template("($1 AT TIME ZONE $2)"));
    // PostgreSQL takes an int4 here; a bigint argument needs the cast.
    ns.add("to_local_datetime",
        {pos("year", "int64"), pos("month", "int64"), pos("day", "int64"), pos("hour", "int64"),
         pos("min", "int64"), pos("sec", "float64")},
        "cal::local_datetime",
        sql_template("make_timestamp(($1)::int4, ($2)::int4, ($3)::int4, ($4)::int4, ($5)::int4, $6)"));
    // Strict, so a null string gives null without running the body. The formatted overload's body
    // calls this helper by name, so the two must be renamed together.
    ns.add("to_local_datetime", {pos("s", "str")}, "cal::local_datetime",
        helper("to_local_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kToLocalDatetime));
    // Must not be strict: PostgreSQL would answer a null format with null and never enter the
    // body, whose first branch gives that case the ISO 8601 form.
    ns.add("to_local_datetime", {pos("s", "str"), pos("fmt", "optional<str>")}, "cal::local_datetime",
        helper("to_local_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No,
               kToLocalDatetimeFormatted));
    // The zone is applied before the time is cut off, because it can change the day: 23:30 UTC on
    // the 18th is already the 19th two hours further east.
    ns.add("to_local_date", {pos("dt", "datetime"), pos("timezone", "str")}, "cal::local_date",
        sql_template("($1 AT TIME ZONE $2)::date"));
    ns.add("to_local_date", {pos("dt", "cal::local_datetime")}, "cal::local_date", sql_template("$1::date"));
    // The casts are needed because make_date takes int4. A value beyond that range raises an error
    // instead of wrapping, and so does a day that does not exist, such as 30 February.
    ns.add("to_local_date", {pos("year", "int64"), pos("month", "int64"), pos("day", "int64")}, "cal::local_date",
        sql_template("make_date(($1)::int4, ($2)::int4, ($3)::int4)"));
    ns.add("to_local_date", {pos("s", "str")}, "cal::local_date",
        helper("to_local_date", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kToLocalDate));
    // Not strict, for the same reason as the formatted to_local_datetime: the body itself handles
    // a null format.
    ns.add("to_local_date", {pos("s", "str"), pos("fmt", "optional<str>")}, "cal::local_date",
        helper("to_local_date", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToLocalDateFormatted));
    ns.add("to_local_time", {pos("dt", "datetime"), pos("timezone", "str")}, "cal::local_time",
        sql_template("($1 AT TIME ZONE $2)::time"));
    ns.add("to_local_time", {pos("dt", "cal::local_datetime")}, "cal::local_time", sql_template("$1::time"));
    // The seconds stay uncast because make_time takes them as double precision, which keeps a
    // fraction such as 27.5.
    ns.add("to_local_time", {pos("hour", "int64"), pos("min", "int64"), pos("sec", "float64")}, "cal::local_time",
        sql_template("make_time(($1)::int4, ($2)::int4, $3)"));
    ns.add("to_local_time", {pos("s", "str")}, "cal::local_time",
        helper("to_local_time", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kToLocalTime));
    ns.add("to_local_time", {pos("s", "str"), pos("fmt", "optional<str>")}, "cal::local_time",
        helper("to_local_time", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No, kToLocalTimeFormatted));
    // date_part returns double precision, hence float64 even for whole-number units.
    ns.add("date_get", {pos("d", "cal::local_date"), pos("el", "str")}, "float64",
        helper("date_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kDateGet));
    ns.add("time_get", {pos("t", "cal::local_time"), pos("el", "str")}, "float64",
        helper("time_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes, kTimeGet));
    // make_interval has no microseconds argument, so they are added as a second interval in
    // seconds. The divisor is written 1000000.0 to avoid integer division: 1500000 microseconds
    // give 1.5 seconds, not 1. Omitted parts default to 0 and add nothing. Hours are not carried
    // into days: 50 hours stay 50 hours until duration_normalize_hours is called.
    ns.add("to_relative_duration",
        {named("years", "int64", DefaultInt{0}), named("months", "int64", DefaultInt{0}),
         named("days", "int64", DefaultInt{0}), named("hours", "int64", DefaultInt{0}),
         named("minutes", "int64", DefaultInt{0}), named("seconds", "float64", DefaultInt{0}),
         named("microseconds", "int64", DefaultInt{0})},
        "cal::relative_duration",
        sql_template("(make_interval(years => $1::int, months => $2::int, days => $3::int, hours => $4::int, mins => "
            "$5::int, secs => $6) + make_interval(secs => $7 / 1000000.0))"));
    // Takes no part smaller than a day, so the interval has no time of day in it. Years and months
    // are kept together as months: 1 year and 14 months make 26 months, or 2 years 2 months.
    ns.add("to_date_duration",
        {named("years", "int64", DefaultInt{0}), named("months", "int64", DefaultInt{0}),
         named("days", "int64", DefaultInt{0})},
        "cal::date_duration", sql_template("make_interval(years => $1::int, months => $2::int, days => $3::int)"));
    ns.add("duration_normalize_hours", {pos("d", "cal::relative_duration")}, "cal::relative_duration",
        helper("duration_normalize_hours", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes,
               kDurationNormalizeHours));
    ns.add("duration_normalize_days", {pos("d", "cal::relative_duration")}, "cal::relative_duration",
        helper("duration_normalize_days", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes,
               kDurationNormalizeDays));
}

}  // namespace zorva::stdlib::catalogue
