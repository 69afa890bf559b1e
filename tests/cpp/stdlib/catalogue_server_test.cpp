// The catalogue's SQL against a real server: every overload carried out by a PostgreSQL
// function, a template or an operator must be accepted for arguments of its declared
// types, and the rows that cast or parenthesise their arguments give the right values.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common/handle.hpp"
#include "core/stdlib/ddl.hpp"
#include "core/stdlib/registry.hpp"
#include "stdlib/call_sql.hpp"
#include "support/pg.hpp"

// Its file-local names in a namespace of their own: a unity batch may put another server test's
// beside them.
namespace catalogue_server_test {
namespace {

using namespace zorva::stdlib;
using namespace zorva::stdlib::testing;
using Kind = ZorvaType::Kind;

using Conn = zorva::CHandle<PGconn, PQfinish>;
using Result = zorva::CHandle<PGresult, PQclear>;

struct Outcome {
    bool ok = false;
    std::optional<std::string> value;  // first column of the first row; none for NULL or no row
    std::string error;
};

Outcome run(PGconn* c, const std::string& sql) {
    Result r{PQexec(c, sql.c_str())};
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) return {false, std::nullopt, PQresultErrorMessage(r.get())};
    Outcome out{true, std::nullopt, {}};
    if (PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0 && !PQgetisnull(r.get(), 0, 0)) {
        out.value = PQgetvalue(r.get(), 0, 0);
    }
    return out;
}

// The polymorphic kinds stand for whatever a call passes; bigint is as good as any.
ZorvaType server_concrete(const ZorvaType& t) {
    switch (t.kind()) {
        case Kind::Any:
        case Kind::AnyOrderable:
        case Kind::AnyPoint: return Kind::Int64;
        case Kind::Array: return ZorvaType::array(server_concrete(t.element()));
        case Kind::Set: return ZorvaType::set(server_concrete(t.element()));
        case Kind::Optional: return ZorvaType::optional(server_concrete(t.element()));
        case Kind::Range: return ZorvaType::range(server_concrete(t.element()));
        case Kind::Multirange: return ZorvaType::multirange(server_concrete(t.element()));
        default: return t;
    }
}


const FnDescriptor& server_overload(std::string_view ns, std::string_view name, std::string_view params) {
    const std::string want = std::string(ns) + "::" + std::string(name) + "(" + std::string(params) + ")";
    for (const auto* d : lookup(ns, name)) {
        if (signature(*d) == want) return *d;
    }
    throw std::runtime_error("no overload " + want);
}

class CatalogueOnServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conn_.reset(PQconnectdb(dsn().c_str()));
        ASSERT_EQ(PQstatus(conn_.get()), CONNECTION_OK) << PQerrorMessage(conn_.get());
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
    }
    PGconn* conn() { return conn_.get(); }

    // The helper schema (the format-checking templates call a function of it) and
    // whichever of the extensions the server has.
    void install() {
        const auto installed = run(conn(), zorva::stdlib::export_stdlib());
        ASSERT_TRUE(installed.ok) << installed.error;
        have_pgcrypto_ = run(conn(), "CREATE EXTENSION pgcrypto").ok;
        have_vector_ = run(conn(), "CREATE EXTENSION vector").ok;
        have_postgis_ = run(conn(), "CREATE EXTENSION postgis").ok;
    }

    // Whether a call of the row can be run here: it is carried out in SQL, and any
    // extension it needs is installed.
    bool callable(const FnDescriptor& d) const {
        if (d.implementation.kind == FnImpl::Kind::Helper ||
            d.implementation.kind == FnImpl::Kind::TranspilerIntrinsic) {
            return false;
        }
        return !((d.namespace_ == "crypto" && !have_pgcrypto_) || (d.namespace_ == "pgvector" && !have_vector_) ||
                 (d.namespace_ == "postgis" && !have_postgis_));
    }

    bool have_pgcrypto_ = false;
    bool have_vector_ = false;
    bool have_postgis_ = false;

private:
    Conn conn_;
};

std::string lines(const std::vector<std::string>& items) {
    std::string all;
    for (const auto& item : items) all += item + "\n";
    return all;
}

TEST_F(CatalogueOnServer, EveryRowIsAcceptedForItsDeclaredTypes) {
    ASSERT_NO_FATAL_FAILURE(install());
    std::size_t checked = 0;
    std::vector<std::string> failures;
    for (const auto& d : registry()) {
        if (!callable(d)) continue;
        std::vector<std::string> args;
        std::string from;
        for (const auto& p : d.params) {
            const auto t = server_concrete(p.type);
            if (t.kind() == Kind::Set) {
                // An aggregate's argument is a column of the rows it runs over.
                args.push_back("x");
                from = " FROM (VALUES (NULL::" + t.element().pg_type() + ")) AS t(x)";
            } else {
                args.push_back("NULL::" + t.pg_type());
            }
        }
        // Preparing resolves every function, operator and cast without running anything, so
        // null arguments cannot trip checks that only real values pass.
        const auto sql = "SELECT " + call_sql(d, args) + from;
        Result r{PQprepare(conn(), "", sql.c_str(), 0, nullptr)};
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            failures.push_back(signature(d) + ": " + sql + ": " + PQresultErrorMessage(r.get()));
        }
        ++checked;
    }
    EXPECT_TRUE(failures.empty()) << lines(failures);
    // Everything but the 57 helpers and the 6 intrinsics;
    // the extensions' rows only where the server has them.
    EXPECT_EQ(checked, 890u - (have_pgcrypto_ ? 0u : 8u) - (have_vector_ ? 0u : 4u) - (have_postgis_ ? 0u : 622u));
}

// A row without arguments has nothing to take its result's type from, so its SQL
// must carry the type: polymorphic functions such as to_jsonb and array_agg refuse
// an untyped literal.
TEST_F(CatalogueOnServer, RowsWithoutArgumentsFeedPolymorphicFunctions) {
    ASSERT_NO_FATAL_FAILURE(install());
    std::vector<std::string> failures;
    for (const auto& d : registry()) {
        if (!d.params.empty() || !callable(d)) continue;
        const auto call = call_sql(d, {});
        const auto sql = "SELECT to_jsonb(" + call + "), array_agg(" + call + ")";
        const auto outcome = run(conn(), sql);
        if (!outcome.ok) failures.push_back(signature(d) + ": " + sql + ": " + outcome.error);
    }
    EXPECT_TRUE(failures.empty()) << lines(failures);

    const auto version = "SELECT to_jsonb(" + call_sql(server_overload("sys", "get_version_as_str", ""), {}) + ")::text";
    EXPECT_EQ(run(conn(), version).value, std::optional<std::string>("\"0.7.0\"")) << version;
}

TEST_F(CatalogueOnServer, CastsAndParenthesesGiveTheRightValues) {
    ASSERT_NO_FATAL_FAILURE(install());
    struct Case {
        const char* ns;
        const char* name;
        const char* params;
        std::vector<std::string> args;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        // int64 counts and positions reach int4-only PostgreSQL functions.
        {"std", "str_pad_start", "str, int64", {"'7'::text", "3::int8"}, "  7"},
        {"std", "str_pad_start", "str, int64, str", {"'7'::text", "3::int8", "'0'::text"}, "007"},
        {"std", "str_pad_end", "str, int64", {"'ab'::text", "4::int8"}, "ab  "},
        {"std", "str_pad_end", "str, int64, str", {"'ab'::text", "4::int8", "'.'::text"}, "ab.."},
        {"std", "str_repeat", "str, int64", {"'ab'::text", "3::int8"}, "ababab"},
        {"std", "str_slice", "str, int64", {"'hello'::text", "1::int8"}, "ello"},
        {"std", "str_slice", "str, int64, int64", {"'hello'::text", "1::int8", "3::int8"}, "el"},
        {"std", "bit_lshift", "int16, int64", {"1::int2", "3::int8"}, "8"},
        {"std", "bit_lshift", "int32, int64", {"1::int4", "30::int8"}, "1073741824"},
        {"std", "bit_lshift", "int64, int64", {"1::int8", "40::int8"}, "1099511627776"},
        {"std", "bit_rshift", "int16, int64", {"-16::int2", "2::int8"}, "-4"},
        {"std", "bit_rshift", "int32, int64", {"256::int4", "4::int8"}, "16"},
        {"std", "bit_rshift", "int64, int64", {"1099511627776::int8", "40::int8"}, "1"},
        {"std", "bytes_get", "bytes, int64", {"'\\x0102ff'::bytea", "2::int8"}, "255"},
        {"cal",
         "to_local_datetime",
         "int64, int64, int64, int64, int64, float64",
         {"2024::int8", "2::int8", "29::int8", "13::int8", "5::int8", "7.5::float8"},
         "2024-02-29 13:05:07.5"},
        {"cal", "to_local_date", "int64, int64, int64", {"2024::int8", "2::int8", "29::int8"}, "2024-02-29"},
        {"cal", "to_local_time", "int64, int64, float64", {"13::int8", "5::int8", "7.5::float8"}, "13:05:07.5"},
        // A literal or a cast array is subscripted only inside parentheses.
        {"std", "array_slice", "array<any>, int64", {"'{1,2,3,4}'::int8[]", "1::int8"}, "{2,3,4}"},
        {"std", "array_slice", "array<any>, int64, int64", {"ARRAY[1,2,3,4]", "1::int8", "3::int8"}, "{2,3}"},
        {"std", "array_slice", "array<any>, int64", {"ARRAY[1,2]", "5::int8"}, "{}"},
        // log of a float64 in base 2 goes through numeric and comes back as float64.
        {"math", "log2", "float64", {"8::float8"}, "3"},
        {"math", "log2", "float64", {"NULL::float8"}, std::nullopt},
        // The length of an empty array is 0; a null array has none.
        {"std", "len", "array<any>", {"'{}'::int8[]"}, "0"},
        {"std", "len", "array<any>", {"ARRAY[[1,2],[3,4],[5,6]]"}, "3"},
        {"std", "len", "array<any>", {"NULL::int8[]"}, std::nullopt},
        // An integer is its own ceiling and floor, also beyond float8's 53 bits.
        {"math", "ceil", "int64", {"9007199254740993::int8"}, "9007199254740993"},
        {"math", "floor", "int64", {"-9007199254740993::int8"}, "-9007199254740993"},
        // pgvector's distances, and the inner product as the negation of its operator's value.
        {"pgvector", "euclidean_distance", "pgvector::vector, pgvector::vector", {"'[0,0]'::vector", "'[3,4]'::vector"},
         "5"},
        {"pgvector", "cosine_distance", "pgvector::vector, pgvector::vector", {"'[1,0]'::vector", "'[0,2]'::vector"},
         "1"},
        {"pgvector", "neg_inner_product", "pgvector::vector, pgvector::vector", {"'[1,2]'::vector", "'[3,4]'::vector"},
         "-11"},
        {"pgvector", "inner_product", "pgvector::vector, pgvector::vector", {"'[1,2]'::vector", "'[3,4]'::vector"},
         "11"},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.ns) == "pgvector" && !have_vector_) continue;
        const auto& d = server_overload(c.ns, c.name, c.params);
        const auto sql = "SELECT (" + call_sql(d, c.args) + ")::text";
        const auto outcome = run(conn(), sql);
        ASSERT_TRUE(outcome.ok) << sql << ": " << outcome.error;
        EXPECT_EQ(outcome.value, c.want) << sql;
    }
    // The declared result types hold for the rows whose casts changed them.
    for (const auto& [ns, name, params, args, type] : {
             std::tuple{"math", "log2", "float64", std::vector<std::string>{"2::float8"}, "double precision"},
             std::tuple{"math", "ceil", "int64", std::vector<std::string>{"2::int8"}, "bigint"},
             std::tuple{"std", "bit_lshift", "int16, int64", std::vector<std::string>{"1::int2", "1::int8"},
                        "smallint"},
         }) {
        const auto sql = "SELECT pg_typeof(" + call_sql(server_overload(ns, name, params), args) + ")::text";
        EXPECT_EQ(run(conn(), sql).value, std::optional<std::string>(type)) << sql;
    }
}

}  // namespace
}  // namespace catalogue_server_test
