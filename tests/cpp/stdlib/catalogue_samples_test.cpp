// Every std, math, cal, sys, pgvector and crypto overload carried out by a PostgreSQL function, a
// template or an operator, run on the server with real values of its parameter types in
// the forms generated SQL passes them: columns of a table (bigint for int64), typed
// values, the literals the SQL writer prints (bare integers, quoted text, float8 casts)
// and bare placeholders of the parameter's type. Each must run; each typed form must
// give the declared result type. The generated SQL puts a call's text into larger
// expressions as it is, so the call must also stay one operand next to a cast.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cctype>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/handle.hpp"
#include "core/stdlib/ddl.hpp"
#include "core/stdlib/registry.hpp"
#include "stdlib/call_sql.hpp"
#include "support/pg.hpp"

namespace {

using namespace zorva::stdlib;
using namespace zorva::stdlib::testing;
using Kind = ZorvaType::Kind;

using Conn = zorva::CHandle<PGconn, PQfinish>;
using Result = zorva::CHandle<PGresult, PQclear>;

// The polymorphic kinds stand for whatever a call passes; bigint is as good as any.
ZorvaType concrete(const ZorvaType& t) {
    switch (t.kind()) {
        case Kind::Any:
        case Kind::AnyOrderable:
        case Kind::AnyPoint: return Kind::Int64;
        case Kind::Array: return ZorvaType::array(concrete(t.element()));
        case Kind::Set: return ZorvaType::set(concrete(t.element()));
        case Kind::Optional: return concrete(t.element());
        case Kind::Range: return ZorvaType::range(concrete(t.element()));
        case Kind::Multirange: return ZorvaType::multirange(concrete(t.element()));
        default: return t;
    }
}

// The PostgreSQL type of a result: a tuple is an anonymous record, a set gives rows of
// its element.
std::string result_pg_type(const ZorvaType& declared) {
    const auto t = concrete(declared);
    const auto& row = t.kind() == Kind::Set ? t.element() : t;
    return row.kind() == Kind::Tuple ? "record" : row.pg_type();
}

// The text of a value of the type, valid for most functions; `sample` overrides it where
// a function needs something particular.
std::string default_text(const ZorvaType& t) {
    switch (t.kind()) {
        case Kind::Str: return "abc";
        case Kind::Bool: return "true";
        case Kind::Int16: return "2";
        case Kind::Int32: return "3";
        case Kind::Int64:
        case Kind::BigInt: return "4";
        case Kind::Float32:
        case Kind::Float64:
        case Kind::Decimal: return "0.5";
        case Kind::Uuid: return "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11";
        case Kind::Json: return R"({"a": [1, 2]})";
        case Kind::Bytes: return R"(\x0102030405060708)";
        case Kind::Datetime: return "2024-02-29 13:05:07.5+00";
        case Kind::Duration: return "01:30:00";
        case Kind::LocalDatetime: return "2024-02-29 13:05:07.5";
        case Kind::LocalDate: return "2024-02-29";
        case Kind::LocalTime: return "13:05:07.5";
        case Kind::RelativeDuration: return "1 mon 2 days 03:04:05";
        case Kind::DateDuration: return "1 mon 2 days";
        case Kind::Array: return t.element().kind() == Kind::Str ? "{a,b}" : "{1,2,3,4}";
        case Kind::Range: return t.element().kind() == Kind::LocalDate ? "[2024-01-01,2024-12-31)" : "[1,10)";
        case Kind::Multirange: return t.element().kind() == Kind::LocalDate ? "{[2024-01-01,2024-12-31)}" : "{[1,10)}";
        default: throw std::logic_error("no sample of " + t.vexl_name());
    }
}

std::string sample(const FnDescriptor& d, std::size_t i, const ZorvaType& t) {
    const std::string_view fn = d.name;
    const std::string_view param = d.params[i].name;
    const bool text_to_number = fn == "to_int16" || fn == "to_int32" || fn == "to_int64" || fn == "to_decimal" ||
                                fn == "to_bigint";
    if (text_to_number && param == "s") return "12";
    if ((fn == "to_float32" || fn == "to_float64") && param == "s") return "1.5";
    if (fn == "to_bool" && param == "s") return "true";
    if (fn == "to_json" && param == "s") return R"({"a": 1})";
    if (fn == "from_hex") return "abcd";
    if (fn == "re_replace" && param == "flags") return "g";
    if (param == "zone" || param == "timezone") return "UTC";
    if (fn == "json_array_unpack" || fn == "json_array_length") return "[1, 2]";
    if (d.namespace_ == "crypto" && param == "type") return fn == "gen_salt" ? "bf" : "sha256";
    if (fn == "crypt" && param == "salt") return "$1$abcdefgh";
    if (d.namespace_ == "pgvector") return i == 0 ? "[1,2,3]" : "[3,1,2]";
    if (fn == "to_str" && param == "fmt") {
        switch (d.params[0].type.kind()) {
            case Kind::Json: return "pretty";
            case Kind::Int64:
            case Kind::Float64:
            case Kind::Decimal: return "999";
            default: return "YYYY";
        }
    }
    return default_text(t);
}

std::string sql_text(std::string_view text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// How one argument reaches the implementation.
enum class Form { Column, Value, Literal, Parameter };
constexpr const char* form_name(Form f) {
    switch (f) {
        case Form::Column: return "columns";
        case Form::Value: return "typed values";
        case Form::Literal: return "literals";
        case Form::Parameter: return "parameters";
    }
    return "";
}

bool is_integer(Kind k) { return k == Kind::Int16 || k == Kind::Int32 || k == Kind::Int64; }

// A value as the SQL writer prints it: integers bare, floats as float8 casts, text and
// booleans as literals, everything else as a cast of a text literal.
std::string as_literal(const ZorvaType& t, const std::string& text) {
    if (is_integer(t.kind())) return text;
    if (t.kind() == Kind::Float64) return "(" + text + "::float8)";
    if (t.kind() == Kind::Str) return sql_text(text);
    if (t.kind() == Kind::Bool) return text == "true" ? "TRUE" : "FALSE";
    return "(" + sql_text(text) + ")::" + t.pg_type();
}


class CatalogueSamples : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conn_.reset(PQconnectdb(dsn().c_str()));
        ASSERT_EQ(PQstatus(conn_.get()), CONNECTION_OK) << PQerrorMessage(conn_.get());
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
        for (const auto& sql : {export_stdlib(), std::string("CREATE EXTENSION pgcrypto"),
                                std::string("CREATE EXTENSION vector"), std::string("SET timezone = 'UTC'")}) {
            Result r{PQexec(conn(), sql.c_str())};
            ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(r.get());
        }
    }
    PGconn* conn() { return conn_.get(); }

    Oid oid_of(const std::string& pg_type) {
        auto [it, added] = oids_.try_emplace(pg_type, 0);
        if (added) {
            Result r{PQexec(conn(), ("SELECT " + sql_text(pg_type) + "::regtype::oid").c_str())};
            it->second = static_cast<Oid>(std::stoul(PQgetvalue(r.get(), 0, 0)));
        }
        return it->second;
    }

    // Runs the overload with its arguments in one form; empty on success, else what failed.
    std::string check(const FnDescriptor& d, Form form) {
        std::vector<std::string> args;
        std::vector<std::string> columns;  // "value AS aN" for the column form
        std::vector<Oid> param_types;
        std::vector<std::string> param_values;
        std::string from;
        for (std::size_t i = 0; i < d.params.size(); ++i) {
            const auto t = concrete(d.params[i].type);
            if (t.kind() == Kind::Set) {
                // An aggregate's argument is a column of the rows it runs over.
                const auto& e = t.element();
                const auto text = sample(d, i, e);
                if (form == Form::Parameter) {
                    from = " FROM unnest($1) AS t(x)";
                    param_types.push_back(oid_of(e.pg_type() + "[]"));
                    param_values.push_back("{" + text + "," + text + "}");
                } else {
                    const auto v = form == Form::Literal ? as_literal(e, text)
                                                         : sql_text(text) + "::" + e.pg_type();
                    from = " FROM (VALUES (" + v + "), (" + v + ")) AS t(x)";
                }
                args.push_back("x");
                continue;
            }
            const auto text = sample(d, i, t);
            const auto typed = sql_text(text) + "::" + t.pg_type();
            switch (form) {
                case Form::Column:
                    columns.push_back(typed + " AS a" + std::to_string(i));
                    args.push_back("t.a" + std::to_string(i));
                    break;
                case Form::Value:
                    args.push_back(t.kind() == Kind::Float64 ? "(" + text + "::float8)" : typed);
                    break;
                case Form::Literal: args.push_back(as_literal(t, text)); break;
                case Form::Parameter:
                    param_types.push_back(oid_of(t.pg_type()));
                    param_values.push_back(text);
                    args.push_back("$" + std::to_string(param_values.size()));
                    break;
            }
        }
        if (!columns.empty()) {
            from = " FROM (SELECT ";
            for (std::size_t i = 0; i < columns.size(); ++i) from += (i > 0 ? ", " : "") + columns[i];
            from += ") AS t";
        }
        const auto expected = result_pg_type(d.return_type);
        const auto call = call_sql(d, args);
        // "call::text" casts only the last operand of a call that is an operator expression.
        const auto operand =
            form == Form::Column ? "pg_typeof(" + call + "::text) = 'text'::regtype" : std::string("true");
        const auto sql = "SELECT pg_typeof(x)::text, pg_typeof(x) = " + sql_text(expected) +
                         "::regtype, operand FROM (SELECT " + call + " AS x, " + operand + " AS operand" + from +
                         ") AS s";
        std::vector<const char*> values;
        for (const auto& v : param_values) values.push_back(v.c_str());
        Result r{PQexecParams(conn(), sql.c_str(), static_cast<int>(values.size()), param_types.data(),
                              values.data(), nullptr, nullptr, 0)};
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) return sql + ": " + PQresultErrorMessage(r.get());
        if (PQntuples(r.get()) == 0) return sql + ": no row to check";
        // The SQL writer's literals are not typed like the parameters (an integer literal
        // is an int4), so only the typed forms must give the declared type exactly.
        if (form != Form::Literal && std::string(PQgetvalue(r.get(), 0, 1)) != "t") {
            return sql + ": gives " + PQgetvalue(r.get(), 0, 0) + ", declared " + expected;
        }
        if (std::string(PQgetvalue(r.get(), 0, 2)) != "t") return sql + ": the call is no single operand";
        return {};
    }

private:
    Conn conn_;
    std::map<std::string, Oid> oids_;
};

TEST_F(CatalogueSamples, EveryRowRunsWithRealArgumentsAndGivesItsDeclaredType) {
    std::size_t checked = 0;
    std::vector<std::string> failures;
    for (const auto& d : registry()) {
        const auto kind = d.implementation.kind;
        if (kind != FnImpl::Kind::Function && kind != FnImpl::Kind::Template && kind != FnImpl::Kind::Operator) {
            continue;
        }
        if (d.namespace_ == "postgis") continue;
        for (const auto form : {Form::Column, Form::Value, Form::Literal, Form::Parameter}) {
            const auto failure = check(d, form);
            if (!failure.empty()) failures.push_back(signature(d) + " with " + form_name(form) + ": " + failure);
        }
        ++checked;
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:\n" << [&] {
        std::string all;
        for (const auto& f : failures) all += f + "\n";
        return all;
    }();
    EXPECT_EQ(checked, 268u);
}

const FnDescriptor& overload(std::string_view ns, std::string_view name, std::string_view params) {
    const std::string want = std::string(ns) + "::" + std::string(name) + "(" + std::string(params) + ")";
    for (const auto* d : lookup(ns, name)) {
        if (signature(*d) == want) return *d;
    }
    throw std::runtime_error("no overload " + want);
}

TEST_F(CatalogueSamples, RangesAndArraysGiveTheirElementsOnly) {
    struct Case {
        const char* name;
        const char* params;
        std::vector<std::string> args;
        std::optional<std::string> want;  // the rows, joined by ","
    };
    const Case cases[] = {
        // The points of a range stop before an excluded bound, with a step or without.
        {"range_unpack", "range<anypoint>", {"'[1,5)'::int8range"}, "1,2,3,4"},
        {"range_unpack", "range<anypoint>", {"'(1,5]'::int4range"}, "2,3,4,5"},
        {"range_unpack", "range<anypoint>", {"'empty'::int8range"}, std::nullopt},
        {"range_unpack", "range<anypoint>, anypoint", {"'[1,5)'::int8range", "2::int8"}, "1,3"},
        {"range_unpack", "range<anypoint>, anypoint", {"'[1,5]'::int8range", "2"}, "1,3,5"},
        {"range_unpack", "range<anypoint>, anypoint", {"'[1,9)'::int8range", "4"}, "1,5"},
        {"range_unpack", "range<anypoint>, anypoint", {"'[1,5)'::numrange", "2::numeric"}, "1,3"},
        {"range_unpack", "range<anypoint>, anypoint", {"'[1,5]'::numrange", "2::numeric"}, "1,3,5"},
        {"range_unpack", "range<anypoint>, anypoint", {"'(1,5]'::numrange", "2::numeric"}, "3,5"},
        {"range_unpack", "range<anypoint>, anypoint", {"'empty'::int8range", "1::int8"}, std::nullopt},
        {"range_unpack", "range<anypoint>, anypoint", {"'[1,)'::int8range", "1::int8"}, std::nullopt},
        // A needle of another integer type is found in a bigint array or range.
        {"contains", "array<any>, any", {"'{1,4}'::int8[]", "4"}, "true"},
        {"contains", "array<any>, any", {"'{1,4}'::int8[]", "5"}, "false"},
        // A missing needle is no element to look for, even beside a null element.
        {"contains", "array<any>, any", {"'{1,NULL}'::int8[]", "NULL"}, std::nullopt},
        {"contains", "array<any>, any", {"NULL::int8[]", "1"}, std::nullopt},
        {"contains", "array<any>, any", {"'{a,b}'::text[]", "'b'"}, "true"},
        {"contains", "range<anypoint>, anypoint", {"'[1,10)'::int8range", "9"}, "true"},
        {"contains", "range<anypoint>, anypoint", {"'[1,10)'::int8range", "10"}, "false"},
        {"contains", "multirange<anypoint>, anypoint", {"'{[1,3), [5,7)}'::int8multirange", "5"}, "true"},
        {"contains", "multirange<anypoint>, anypoint", {"'{[1,3), [5,7)}'::int8multirange", "4"}, "false"},
    };
    for (const auto& c : cases) {
        const auto call = call_sql(overload("std", c.name, c.params), c.args);
        const auto sql = "SELECT string_agg(x::text, ',') FROM (SELECT " + call + " AS x) AS s";
        Result r{PQexec(conn(), sql.c_str())};
        ASSERT_EQ(PQresultStatus(r.get()), PGRES_TUPLES_OK) << sql << ": " << PQresultErrorMessage(r.get());
        const auto got =
            PQgetisnull(r.get(), 0, 0) ? std::nullopt : std::optional<std::string>(PQgetvalue(r.get(), 0, 0));
        EXPECT_EQ(got, c.want) << sql;
    }
}

}  // namespace
