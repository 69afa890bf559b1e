// The std current time, date-time and duration functions.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_std_datetime(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    ns.add("datetime_current", {}, "datetime", sql_template("clock_timestamp()"), Volatility::Volatile);
    ns.add("datetime_of_transaction", {}, "datetime", sql_template("transaction_timestamp()"), Volatility::Stable);
    ns.add("datetime_of_statement", {}, "datetime", sql_template("statement_timestamp()"), Volatility::Stable);
    ns.add("datetime_get", {pos("dt", "datetime"), pos("el", "str")}, "float64",
        helper("datetime_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("datetime_get", {pos("dt", "cal::local_datetime"), pos("el", "str")}, "float64",
        helper("datetime_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("datetime_truncate", {pos("dt", "datetime"), pos("unit", "str")}, "datetime",
        helper("datetime_truncate", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("datetime_shift", {pos("dt", "datetime"), pos("delta", "duration")}, "datetime", sql_template("$1 + $2"));
    ns.add("duration_get", {pos("d", "duration"), pos("el", "str")}, "float64",
        helper("duration_get", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("duration_to_seconds", {pos("d", "duration")}, "decimal", sql_template("extract(epoch from $1)"));
    ns.add("duration_truncate", {pos("dt", "duration"), pos("unit", "str")}, "duration",
        helper("duration_truncate", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_datetime", {pos("s", "str"), pos("fmt", "optional<str>")}, "datetime",
        helper("to_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::No));
    ns.add("to_datetime",
        {pos("year", "int64"), pos("month", "int64"), pos("day", "int64"), pos("hour", "int64"),
         pos("min", "int64"), pos("sec", "float64"), pos("timezone", "str")},
        "datetime", helper("to_datetime", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_datetime", {pos("local", "cal::local_datetime"), pos("zone", "str")}, "datetime",
        sql_template("($1 AT TIME ZONE $2)"));
    ns.add("to_datetime", {pos("s", "str")}, "datetime",
        helper("to_datetime", FnLanguage::Plpgsql, PgVolatility::Immutable, Strict::Yes), Volatility::Immutable,
        Cast::Target);
    ns.add("to_datetime", {pos("epoch_seconds", "decimal")}, "datetime", sql_template("to_timestamp($1)"));
    ns.add("to_datetime", {pos("epoch_seconds", "float64")}, "datetime", sql_template("to_timestamp($1)"));
    ns.add("to_duration",
        {named("hours", "int64", DefaultInt{0}), named("minutes", "int64", DefaultInt{0}),
         named("seconds", "float64", DefaultInt{0}), named("microseconds", "int64", DefaultInt{0})},
        "duration", helper("to_duration", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
}

}  // namespace zorva::stdlib::catalogue
