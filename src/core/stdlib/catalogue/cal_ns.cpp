// The cal namespace: local date-times, dates and times, and relative and date durations.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_cal(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "cal");
    ns.add("to_local_datetime", {pos("dt", "datetime"), pos("timezone", "str")}, "cal::local_datetime",
        sql_template("($1 AT TIME ZONE $2)"));
    // PostgreSQL takes an int4 here; a bigint argument needs the cast.
    ns.add("to_local_datetime",
        {pos("year", "int64"), pos("month", "int64"), pos("day", "int64"), pos("hour", "int64"),
         pos("min", "int64"), pos("sec", "float64")},
        "cal::local_datetime",
        sql_template("make_timestamp(($1)::int4, ($2)::int4, ($3)::int4, ($4)::int4, ($5)::int4, $6)"));
    ns.add("to_local_datetime", {pos("s", "str")}, "cal::local_datetime",
        helper("to_local_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_local_datetime", {pos("s", "str"), pos("fmt", "optional<str>")}, "cal::local_datetime",
        helper("to_local_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No));
    ns.add("to_local_date", {pos("dt", "datetime"), pos("timezone", "str")}, "cal::local_date",
        sql_template("($1 AT TIME ZONE $2)::date"));
    ns.add("to_local_date", {pos("dt", "cal::local_datetime")}, "cal::local_date", sql_template("$1::date"));
    ns.add("to_local_date", {pos("year", "int64"), pos("month", "int64"), pos("day", "int64")}, "cal::local_date",
        sql_template("make_date(($1)::int4, ($2)::int4, ($3)::int4)"));
    ns.add("to_local_date", {pos("s", "str")}, "cal::local_date",
        helper("to_local_date", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_local_date", {pos("s", "str"), pos("fmt", "optional<str>")}, "cal::local_date",
        helper("to_local_date", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No));
    ns.add("to_local_time", {pos("dt", "datetime"), pos("timezone", "str")}, "cal::local_time",
        sql_template("($1 AT TIME ZONE $2)::time"));
    ns.add("to_local_time", {pos("dt", "cal::local_datetime")}, "cal::local_time", sql_template("$1::time"));
    ns.add("to_local_time", {pos("hour", "int64"), pos("min", "int64"), pos("sec", "float64")}, "cal::local_time",
        sql_template("make_time(($1)::int4, ($2)::int4, $3)"));
    ns.add("to_local_time", {pos("s", "str")}, "cal::local_time",
        helper("to_local_time", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_local_time", {pos("s", "str"), pos("fmt", "optional<str>")}, "cal::local_time",
        helper("to_local_time", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No));
    ns.add("date_get", {pos("d", "cal::local_date"), pos("el", "str")}, "float64",
        helper("date_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("time_get", {pos("t", "cal::local_time"), pos("el", "str")}, "float64",
        helper("time_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_relative_duration",
        {named("years", "int64", DefaultInt{0}), named("months", "int64", DefaultInt{0}),
         named("days", "int64", DefaultInt{0}), named("hours", "int64", DefaultInt{0}),
         named("minutes", "int64", DefaultInt{0}), named("seconds", "float64", DefaultInt{0}),
         named("microseconds", "int64", DefaultInt{0})},
        "cal::relative_duration",
        sql_template("(make_interval(years => $1::int, months => $2::int, days => $3::int, hours => $4::int, mins => "
            "$5::int, secs => $6) + make_interval(secs => $7 / 1000000.0))"));
    ns.add("to_date_duration",
        {named("years", "int64", DefaultInt{0}), named("months", "int64", DefaultInt{0}),
         named("days", "int64", DefaultInt{0})},
        "cal::date_duration", sql_template("make_interval(years => $1::int, months => $2::int, days => $3::int)"));
    ns.add("duration_normalize_hours", {pos("d", "cal::relative_duration")}, "cal::relative_duration",
        helper("duration_normalize_hours", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("duration_normalize_days", {pos("d", "cal::relative_duration")}, "cal::relative_duration",
        helper("duration_normalize_days", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
}

}  // namespace zorva::stdlib::catalogue
