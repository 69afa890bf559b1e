// The internal schema's functions and the body-defined helpers on a real server, after
// the standard-library script has installed them: results, and the messages, SQLSTATEs
// and hints of their errors.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/handle.hpp"
#include "core/stdlib/ddl.hpp"
#include "core/stdlib/registry.hpp"
#include "support/pg.hpp"

namespace {

using Conn = zorva::CHandle<PGconn, PQfinish>;
using Result = zorva::CHandle<PGresult, PQclear>;

// What one statement gave, copied out of the libpq result so that it stays valid after the result
// is cleared. On success the three strings are empty; on failure value is.
struct Outcome {
    bool ok = false;
    std::optional<std::string> value;  // first column of the first row; none for NULL or no row
    std::string message, sqlstate, hint;
};

// libpq returns a null pointer for a field the error does not carry, which is usual for the hint.
// That becomes an empty string here, the same mark Expect uses for no hint.
std::string field(const PGresult* r, int code) {
    const char* v = PQresultErrorField(r, code);
    return v == nullptr ? std::string() : std::string(v);
}

Outcome outcome_of(const PGresult* r) {
    const auto st = PQresultStatus(r);
    // A query that returns rows, even none, ends in PGRES_TUPLES_OK, while SET or CREATE TYPE ends
    // in PGRES_COMMAND_OK. Other statuses are treated as errors.
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        return {false, std::nullopt, field(r, PG_DIAG_MESSAGE_PRIMARY), field(r, PG_DIAG_SQLSTATE),
                field(r, PG_DIAG_MESSAGE_HINT)};
    }
    Outcome out{true, std::nullopt, {}, {}, {}};
    // The null test has to come first: PQgetvalue returns an empty string for a null, which would
    // look like an empty text value.
    if (PQntuples(r) > 0 && PQnfields(r) > 0 && !PQgetisnull(r, 0, 0)) out.value = PQgetvalue(r, 0, 0);
    return out;
}

// PQexec accepts several statements in one string, which is how the whole script can be installed
// in one call. It returns the result of the last one run and stops at the first error, so a
// failure in the middle of the script is still seen.
Outcome run(PGconn* c, const std::string& sql) {
    Result r{PQexec(c, sql.c_str())};
    return outcome_of(r.get());
}

// A value, or an error with its message, SQLSTATE and hint (empty: none).
struct Expect {
    // Compared as the text the server prints, so a boolean is "t" or "f" and an array is written
    // like "{1,2}".
    std::optional<std::string> value;
    std::string message, sqlstate, hint;
};
Expect value(std::string v) { return {std::move(v), {}, {}, {}}; }
// An Expect with nothing set: the statement must succeed and give null. A query without rows would
// match as well, since Outcome does not tell the two apart.
Expect null() { return {}; }
// The message must not be empty, because check() recognises an expected error by it. Leaving out
// the hint demands that the server sends none.
Expect error(std::string message, std::string sqlstate, std::string hint = {}) {
    return {std::nullopt, std::move(message), std::move(sqlstate), std::move(hint)};
}

struct Case {
    std::string sql;
    Expect want;
};

// Gives each test its own connection with the standard-library script installed. GoogleTest builds
// a new fixture object per test, so the script runs again before each one and settings made with
// SET do not reach the next test.
class HelpersOnServer : public zorva::testing::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the code would go on to connect.
        if (IsSkipped() || HasFatalFailure()) return;
        conn_.reset(PQconnectdb(dsn().c_str()));
        // PQconnectdb normally hands back an object even when the connection fails, so the status
        // has to be asked for; the same object then holds the reason.
        ASSERT_EQ(PQstatus(conn_.get()), CONNECTION_OK) << PQerrorMessage(conn_.get());
        // The script's guarded statements report what they skip; nothing to see here.
        PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
        // Must precede the checks, as they call functions in the _zorva schema that this script
        // creates.
        const auto installed = run(conn(), zorva::stdlib::export_stdlib());
        ASSERT_TRUE(installed.ok) << installed.message;
        // The server prints timestamptz values in the session's time zone and reads text without
        // an offset in it. The expected strings end in +00, so they hold only under UTC.
        ASSERT_TRUE(run(conn(), "SET timezone = 'UTC'").ok);
    }
    PGconn* conn() { return conn_.get(); }

    // Runs each case as a statement of its own. The checks are not fatal, and a failed statement
    // outside a transaction block leaves nothing to roll back, so the cases after a failure still
    // run and report.
    void check(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            const auto got = run(conn(), c.sql);
            if (c.want.message.empty()) {
                EXPECT_TRUE(got.ok) << c.sql << ": " << got.message;
                // Both sides are optional, so null and an empty string count as different.
                EXPECT_EQ(got.value, c.want.value) << c.sql;
            } else {
                // If the statement succeeds by mistake, the value it gave is shown; the checks
                // after it then compare against empty strings and fail too.
                EXPECT_FALSE(got.ok) << c.sql << " gave " << got.value.value_or("NULL");
                EXPECT_EQ(got.message, c.want.message) << c.sql;
                EXPECT_EQ(got.sqlstate, c.want.sqlstate) << c.sql;
                EXPECT_EQ(got.hint, c.want.hint) << c.sql;
            }
        }
    }

private:
    // Closed by PQfinish through the handle when the fixture object is destroyed, also after a
    // test that stopped early.
    Conn conn_;
};

// The overloads without a message are STRICT and those with one are not, so a null message reaches
// the body and falls back to the built-in text: three elements and a NULL message give "expected
// at most 1 element, got 3". A null set still passes through as null. The assert overloads differ
// on a null condition: the first gives null without running its body, the second takes it for a
// failure.
TEST_F(HelpersOnServer, SetsAndAssertions) {
    // The set assertions raise P0002 and assert raises P0001. On success assert_exists and
    // assert_distinct return the array they were given, while assert_single returns the element,
    // or null for an empty set. enumerate subtracts 1 from the ordinality, so 'a' and 'b' at 1 and
    // 2 become 0:a and 1:b. Empty and null arrays carry a cast because the server cannot resolve
    // anyarray from a literal without a type.
    check({
        {"SELECT count(*) FROM _zorva.enumerate('{}'::text[])", value("0")},
        {"SELECT string_agg(index || ':' || value, ',') FROM _zorva.enumerate(ARRAY['a', 'b'])", value("0:a,1:b")},
        {"SELECT pg_typeof(index)::text FROM _zorva.enumerate(ARRAY[true])", value("bigint")},
        {"SELECT _zorva.assert_single(ARRAY[1, 2])",
         error("assert_single: expected at most 1 element, got 2", "P0002")},
        {"SELECT _zorva.assert_single(ARRAY[7])", value("7")},
        {"SELECT _zorva.assert_single('{}'::int[])", null()},
        {"SELECT _zorva.assert_single(ARRAY[1, 2], 'just one')", error("just one", "P0002")},
        {"SELECT _zorva.assert_single(ARRAY[1, 2, 3], NULL)",
         error("assert_single: expected at most 1 element, got 3", "P0002")},
        {"SELECT _zorva.assert_single(NULL::int[], 'm')", null()},
        {"SELECT _zorva.assert_exists('{}'::int[])",
         error("assert_exists: expected at least 1 element, got none", "P0002")},
        {"SELECT _zorva.assert_exists('{}'::int[], 'nothing')", error("nothing", "P0002")},
        {"SELECT _zorva.assert_exists('{}'::int[], NULL)",
         error("assert_exists: expected at least 1 element, got none", "P0002")},
        {"SELECT _zorva.assert_exists(ARRAY[1])", value("{1}")},
        {"SELECT _zorva.assert_exists(NULL::int[], 'm')", null()},
        // Grouping puts the nulls together.
        {"SELECT _zorva.assert_distinct(ARRAY[NULL::int, NULL])",
         error("assert_distinct: duplicate elements in set", "P0002")},
        {"SELECT _zorva.assert_distinct(ARRAY[1, 1], 'twice')", error("twice", "P0002")},
        {"SELECT _zorva.assert_distinct(ARRAY[1, 2])", value("{1,2}")},
        {"SELECT _zorva.assert_distinct(NULL::int[], NULL)", null()},
        {"SELECT _zorva.assert(false)", error("assert: assertion failed", "P0001")},
        {"SELECT _zorva.assert(NULL::bool)", null()},
        {"SELECT _zorva.assert(NULL::bool, NULL)", error("assert: assertion failed", "P0001")},
        {"SELECT _zorva.assert(NULL::bool, 'no condition')", error("no condition", "P0001")},
        {"SELECT _zorva.assert(false, 'nope')", error("nope", "P0001")},
        {"SELECT _zorva.assert(true, 'fine')", value("t")},
    });
}

// re_match looks at the first match only and gives its capture groups, or the whole match if the
// pattern has none; no match is an empty array, not null. In json_set the empty_treatment decides
// only when the new value is an SQL null: ReturnEmpty gives null, ReturnTarget keeps the document,
// UseNull stores a JSON null, DeleteKey drops the key and Error raises. The words are
// case-sensitive, so 'useNull' is refused. With create_if_missing off, a missing key is not added.
TEST_F(HelpersOnServer, RegularExpressionsJsonBase64AndArrays) {
    // PostgreSQL's own base64 encoding breaks lines after 76 characters. The 200 bytes make 268
    // characters, enough to need a break, and strpos returning 0 shows that the helper leaves
    // none. Decoding without padding has to accept 'aGk', which lacks its final "=".
    // array_index_of gives the first zero-based position, or -1. array_rotate turns to the left by
    // n modulo the length: over four elements 6 acts as 2 and gives {3,4,1,2}, and -1 brings the
    // last element to the front.
    check({
        {R"(SELECT _zorva.re_match('x(\d)', 'ax1x2'))", value("{1}")},
        {R"(SELECT _zorva.re_match('b+', 'abbc'))", value("{bb}")},
        {"SELECT _zorva.re_match('z', 'abc')", value("{}")},
        {R"(SELECT string_agg(m[1], ',') FROM _zorva.re_match_all('(\d)', 'a1b2c3') AS m)", value("1,2,3")},
        // The path of the first overload is variadic: a call lists its elements one by one.
        {R"(SELECT _zorva.json_get('{"a": {"b": 1}}', 'a', 'b'))", value("1")},
        {R"(SELECT _zorva.json_get('{"a": 1}', 'x'))", null()},
        {R"(SELECT _zorva.json_get('{"a": 1}', ARRAY['x'], '"fb"'))", value(R"("fb")")},
        {R"(SELECT _zorva.json_get(NULL, ARRAY['a'], '0'))", value("0")},
        {R"(SELECT _zorva.json_get('{"a": 1}', ARRAY['a'], '0'))", value("1")},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['a'], '2', true, 'ReturnEmpty'))", value(R"({"a": 2})")},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['b'], '2', false, 'ReturnEmpty'))", value(R"({"a": 1})")},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['a'], NULL, true, 'ReturnEmpty'))", null()},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['a'], NULL, true, 'ReturnTarget'))", value(R"({"a": 1})")},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['a'], NULL, true, 'UseNull'))", value(R"({"a": null})")},
        {R"(SELECT _zorva.json_set('{"a": 1, "b": 2}', ARRAY['a'], NULL, true, 'DeleteKey'))",
         value(R"({"b": 2})")},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['a'], NULL, true, 'Error'))",
         error("invalid empty JSON value", "22023")},
        {R"(SELECT _zorva.json_set('{"a": 1}', ARRAY['a'], NULL, true, 'useNull'))",
         error("json_set(): unknown empty_treatment 'useNull'", "22023")},
        // The bytes fb ff are "+/8=" in the standard alphabet.
        {R"(SELECT _zorva.base64_encode('\xfbff', 'standard', true))", value("+/8=")},
        {R"(SELECT _zorva.base64_encode('\xfbff', 'standard', false))", value("+/8")},
        {R"(SELECT _zorva.base64_encode('\xfbff', 'urlsafe', true))", value("-_8=")},
        {R"(SELECT _zorva.base64_encode('\xfbff', 'urlsafe', false))", value("-_8")},
        {R"(SELECT strpos(_zorva.base64_encode(decode(repeat('fb', 200), 'hex'), 'standard', true), E'\n'))",
         value("0")},
        {R"(SELECT _zorva.base64_encode('\x00', 'url', true))",
         error("base64_encode(): invalid alphabet 'url'", "22023")},
        {"SELECT _zorva.base64_decode('+/8=', 'standard', true)", value(R"(\xfbff)")},
        {"SELECT _zorva.base64_decode('aGk', 'standard', false)", value(R"(\x6869)")},
        {"SELECT _zorva.base64_decode('-_8=', 'urlsafe', true)", value(R"(\xfbff)")},
        {"SELECT _zorva.base64_decode('-_8', 'urlsafe', false)", value(R"(\xfbff)")},
        {"SELECT _zorva.base64_decode('aGk=', 'Standard', true)",
         error("base64_decode(): invalid alphabet 'Standard'", "22023")},
        {"SELECT _zorva.array_join_bytes('{}'::bytea[], '\\x00')", null()},
        {R"(SELECT _zorva.array_join_bytes(ARRAY['\x01'::bytea, '\x02'], '\xff'))", value(R"(\x01ff02)")},
        {"SELECT _zorva.array_index_of(ARRAY[5, 6, 5], 5)", value("0")},
        {"SELECT _zorva.array_index_of(ARRAY[5, 6, 6], 6)", value("1")},
        {"SELECT _zorva.array_index_of(ARRAY[5, 6], 7)", value("-1")},
        {"SELECT _zorva.array_index_of(ARRAY[NULL, 3], 3)", value("1")},
        {"SELECT _zorva.array_index_of(ARRAY[1, 2], NULL::int)", null()},
        {"SELECT _zorva.array_rotate(ARRAY[1, 2, 3, 4], 1)", value("{2,3,4,1}")},
        {"SELECT _zorva.array_rotate(ARRAY[1, 2, 3, 4], -1)", value("{4,1,2,3}")},
        {"SELECT _zorva.array_rotate(ARRAY[1, 2, 3, 4], 4)", value("{1,2,3,4}")},
        {"SELECT _zorva.array_rotate(ARRAY[1, 2, 3, 4], 0)", value("{1,2,3,4}")},
        {"SELECT _zorva.array_rotate(ARRAY[1, 2, 3, 4], 6)", value("{3,4,1,2}")},
        {"SELECT _zorva.array_rotate('{}'::int[], 3)", value("{}")},
    });
}

// Only the exact word 'Big' selects big-endian; other spellings, such as 'big' or 'LITTLE', work
// as little-endian without an error. The bytes ff fe are 0xfffe, or -2, read one way and 0xfeff,
// or -257, the other. Writing 258, which is 0x0102, as a little-endian int4 gives 02 01 00 00.
TEST_F(HelpersOnServer, Conversions) {
    // The two failing to_uuid calls pass 15 and 17 bytes, one on each side of the length it
    // accepts. In the number conversions a null fmt reads the text as an ordinary number, while an
    // empty fmt is an error that is checked before the text: to_decimal(NULL, '') raises, but
    // to_int32(NULL, '999') is null. The casts on 0 pick the int2 and int8 overloads of to_bool;
    // 9000000000 needs none, since it does not fit int4 and is read as int8.
    check({
        {R"(SELECT _zorva.to_uuid('\x000102030405060708090a0b0c0d0e'))",
         error("to_uuid(): the argument must be exactly 16 bytes long", "P0001")},
        {R"(SELECT _zorva.to_uuid('\x000102030405060708090a0b0c0d0e0f10'))",
         error("to_uuid(): the argument must be exactly 16 bytes long", "P0001")},
        {"SELECT _zorva.to_uuid(_zorva.to_bytes_uuid('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'))",
         value("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11")},
        {"SELECT _zorva.to_bytes_uuid('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11')",
         value(R"(\xa0eebc999c0b4ef8bb6d6bb9bd380a11)")},
        {"SELECT _zorva.to_bytes('\u00e9', 'LATIN1')", value(R"(\xe9)")},
        {R"(SELECT _zorva.to_int16_bytes('\xfffe', 'Big'))", value("-2")},
        {R"(SELECT _zorva.to_int16_bytes('\xfffe', 'Little'))", value("-257")},
        {R"(SELECT _zorva.to_int16_bytes('\xfffe', 'big'))", value("-257")},
        {R"(SELECT _zorva.to_int16_bytes('\x0100', 'Big'))", value("256")},
        {R"(SELECT _zorva.to_int32_bytes('\x00000001', 'Big'))", value("1")},
        {R"(SELECT _zorva.to_int32_bytes('\x00000001', 'Little'))", value("16777216")},
        {R"(SELECT _zorva.to_int32_bytes('\xfeffffff', 'Little'))", value("-2")},
        {R"(SELECT _zorva.to_int64_bytes('\xfffffffffffffffe', 'Big'))", value("-2")},
        {R"(SELECT _zorva.to_int64_bytes('\x0100000000000000', 'Little'))", value("1")},
        {"SELECT _zorva.to_bytes_int16(-2::int2, 'Big')", value(R"(\xfffe)")},
        {"SELECT _zorva.to_bytes_int16(-2::int2, 'Little')", value(R"(\xfeff)")},
        {"SELECT _zorva.to_bytes_int32(-1, 'Big')", value(R"(\xffffffff)")},
        {"SELECT _zorva.to_bytes_int32(258, 'Little')", value(R"(\x02010000)")},
        {"SELECT _zorva.to_bytes_int64(1::int8, 'Big')", value(R"(\x0000000000000001)")},
        {"SELECT _zorva.to_bytes_int64(1::int8, 'LITTLE')", value(R"(\x0100000000000000)")},
        {"SELECT _zorva.to_bytes_int64(-2::int8, 'Big')", value(R"(\xfffffffffffffffe)")},
        {"SELECT _zorva.to_int32(' 42', NULL)", value("42")},
        {"SELECT _zorva.to_int32('42', '')",
         error(R"(to_int32(): "fmt" argument must be a non-empty string)", "22023")},
        {"SELECT _zorva.to_decimal(NULL, '')",
         error(R"(to_decimal(): "fmt" argument must be a non-empty string)", "22023")},
        {"SELECT _zorva.to_int32('1,234', '9,999')", value("1234")},
        {"SELECT _zorva.to_int16('-12', 'S99')", value("-12")},
        {"SELECT _zorva.to_int64('9,000,000,000', '9,999,999,999')", value("9000000000")},
        {"SELECT _zorva.to_float32('12.5', '99.9')", value("12.5")},
        {"SELECT _zorva.to_float64('12.5', '99.9')", value("12.5")},
        {"SELECT _zorva.to_decimal('1.25', '9.99')", value("1.25")},
        {"SELECT _zorva.to_bigint('123', '999')", value("123")},
        // A null text is null whatever the format.
        {"SELECT _zorva.to_int32(NULL, '999')", null()},
        {"SELECT _zorva.to_bigint(NULL, '999')", null()},
        {"SELECT _zorva.to_int32(NULL, NULL)", null()},
        {"SELECT _zorva.to_bool(0::int2)", value("f")},
        {"SELECT _zorva.to_bool(-3)", value("t")},
        {"SELECT _zorva.to_bool(0::int8)", value("f")},
        {"SELECT _zorva.to_bool(9000000000)", value("t")},
    });
}

// Unit words form a closed list for each function, and a word outside it raises 22007 with the
// list as the hint. The spelling differs between functions: datetime_get takes 'hour' and refuses
// 'hours', while datetime_truncate does the reverse. Rows that expect such an error can use now(),
// because the unit is refused whatever the time is.
TEST_F(HelpersOnServer, DatesTimesAndDurations) {
    // The timestamptz and timestamp overloads of datetime_get must give the same hint, so they
    // share this text.
    const std::string datetime_units =
        "Supported units: epochseconds, century, day, decade, dow, doy, hour, isodow, isoyear, microseconds, "
        "millennium, milliseconds, minutes, month, quarter, seconds, week, year.";
    const std::string truncate_units =
        "Supported units: microseconds, milliseconds, seconds, minutes, hours, days, weeks, months, quarters, years, "
        "decades, centuries.";
    // Unlike the list for datetime_truncate, this one has no weeks, and 'weeks' is the word the
    // failing case passes.
    const std::string duration_truncate_units =
        "Supported units: microseconds, milliseconds, seconds, minutes, hours, days, months, quarters, years, "
        "decades, centuries.";
    // Truncating 2020-05-17, a Sunday, to weeks goes back to Monday the 11th, and to quarters back
    // to April 1. An offset is converted to UTC: 23:59:59-07:00 prints as 06:59:59 on the next
    // day. '24:00' has its own error because PostgreSQL's time type would accept it. In a format,
    // text inside double quotes is literal, so "TZH" in quotes does not count as a time zone.
    // to_duration keeps 36 hours as hours; only duration_normalize_hours turns them into a day and
    // 12 hours, and duration_normalize_days counts 30 days to a month.
    check({
        {"SELECT _zorva.datetime_get('2020-01-01T00:00:10Z'::timestamptz, 'epochseconds')", value("1577836810")},
        {"SELECT _zorva.datetime_get('2020-01-01T00:07:10Z'::timestamptz, 'minutes')", value("7")},
        {"SELECT _zorva.datetime_get('2020-05-17 10:00'::timestamp, 'month')", value("5")},
        {"SELECT _zorva.datetime_get('2020-05-17 10:00'::timestamp, 'epochseconds')", value("1589709600")},
        {"SELECT _zorva.datetime_get(now(), 'hours')",
         error("invalid unit for std::datetime_get: 'hours'", "22007", datetime_units)},
        {"SELECT _zorva.datetime_get(now()::timestamp, 'epoch')",
         error("invalid unit for std::datetime_get: 'epoch'", "22007", datetime_units)},
        {"SELECT _zorva.datetime_truncate('2020-05-17T10:11:12Z', 'quarters')", value("2020-04-01 00:00:00+00")},
        {"SELECT _zorva.datetime_truncate('2020-05-17T10:11:12Z', 'hours')", value("2020-05-17 10:00:00+00")},
        {"SELECT _zorva.datetime_truncate('2020-05-17T10:11:12Z', 'weeks')", value("2020-05-11 00:00:00+00")},
        {"SELECT _zorva.datetime_truncate(now(), 'quarter')",
         error("invalid unit for std::datetime_truncate: 'quarter'", "22007", truncate_units)},
        {"SELECT _zorva.datetime_truncate(now(), 'hour')",
         error("invalid unit for std::datetime_truncate: 'hour'", "22007", truncate_units)},
        {"SELECT _zorva.duration_get('1 hour 30 minutes', 'totalseconds')", value("5400")},
        {"SELECT _zorva.duration_get('1 hour 30 minutes', 'minutes')", value("30")},
        {"SELECT _zorva.duration_get('1 hour', 'hours')",
         error("invalid unit for std::duration_get: 'hours'", "22007",
               "Supported units: millennium, century, decade, year, quarter, month, day, hour, minutes, seconds, "
               "milliseconds, microseconds, and totalseconds.")},
        {"SELECT _zorva.duration_truncate('5 hours 7 minutes', 'hours')", value("05:00:00")},
        {"SELECT _zorva.duration_truncate('14 months', 'quarters')", value("1 year")},
        {"SELECT _zorva.duration_truncate('5 hours', 'weeks')",
         error("invalid unit for std::duration_truncate: 'weeks'", "22007", duration_truncate_units)},
        {"SELECT _zorva.time_get('01:00:05', 'midnightseconds')", value("3605")},
        {"SELECT _zorva.time_get('01:00:05', 'seconds')", value("5")},
        {"SELECT _zorva.time_get('01:00:05', 'day')",
         error("invalid unit for cal::time_get: 'day'", "22007",
               "Supported units: hour, microseconds, midnightseconds, milliseconds, minutes, seconds.")},
        {"SELECT _zorva.date_get('2020-05-17', 'doy')", value("138")},
        {"SELECT _zorva.date_get('2020-05-17', 'hour')",
         error("invalid unit for cal::date_get: 'hour'", "22007",
               "Supported units: century, day, decade, dow, doy, isodow, isoyear, millennium, month, quarter, "
               "week, year.")},
        // ISO 8601 text.
        {"SELECT _zorva.to_datetime('2010-12-27T23:59:59-07:00')", value("2010-12-28 06:59:59+00")},
        {"SELECT _zorva.to_datetime(' 20101227 235959.5Z ')", value("2010-12-27 23:59:59.5+00")},
        {"SELECT _zorva.to_datetime('2010-12-27T23:59:59')",
         error("invalid input syntax for type datetime: '2010-12-27T23:59:59'", "22007",
               "Please use ISO8601 format. Example: 2010-12-27T23:59:59-07:00")},
        {"SELECT _zorva.to_local_datetime('2010-04-18t09:27')", value("2010-04-18 09:27:00")},
        {"SELECT _zorva.to_local_datetime('2010-04-18T09:27:00+02')",
         error("invalid input syntax for type cal::local_datetime: '2010-04-18T09:27:00+02'", "22007",
               "Please use ISO8601 format. Example 2010-04-18T09:27:00")},
        {"SELECT _zorva.to_local_date('2010-04-18')", value("2010-04-18")},
        {"SELECT _zorva.to_local_date(' 20100418 ')", value("2010-04-18")},
        {"SELECT _zorva.to_local_date('2010-4-18')",
         error("invalid input syntax for type cal::local_date: '2010-4-18'", "22007",
               "Please use ISO8601 format. Example 2010-04-18")},
        {"SELECT _zorva.to_local_time('18:43')", value("18:43:00")},
        {"SELECT _zorva.to_local_time('184327.25')", value("18:43:27.25")},
        {"SELECT _zorva.to_local_time('24:00')", error("cal::local_time field value out of range: '24:00'", "22007")},
        {"SELECT _zorva.to_local_time('6pm')",
         error("invalid input syntax for type cal::local_time: '6pm'", "22007",
               "Please use ISO8601 format. Examples: 18:43:27 or 18:43")},
        // A null format is the ISO 8601 form, with its results and errors.
        {"SELECT _zorva.to_datetime('2010-12-27T23:59:59Z', NULL)", value("2010-12-27 23:59:59+00")},
        {"SELECT _zorva.to_local_date('2010-04-18', NULL)", value("2010-04-18")},
        {"SELECT _zorva.to_local_time('24:00', NULL)",
         error("cal::local_time field value out of range: '24:00'", "22007")},
        {"SELECT _zorva.to_local_datetime('x', NULL)",
         error("invalid input syntax for type cal::local_datetime: 'x'", "22007",
               "Please use ISO8601 format. Example 2010-04-18T09:27:00")},
        {"SELECT _zorva.to_datetime('2010', '')",
         error(R"(to_datetime(): "fmt" argument must be a non-empty string)", "22023")},
        {"SELECT _zorva.to_local_date('2010', '')",
         error(R"(to_local_date(): "fmt" argument must be a non-empty string)", "22023")},
        {"SELECT _zorva.to_local_datetime('2010', '')",
         error(R"(to_local_datetime(): "fmt" argument must be a non-empty string)", "22023")},
        {"SELECT _zorva.to_local_time('10', '')",
         error(R"(to_local_time(): "fmt" argument must be a non-empty string)", "22023")},
        // Formats: std::to_datetime needs TZH outside quotes, the cal functions refuse TZH and TZM.
        {"SELECT _zorva.to_datetime('2010-01-02 +03', 'YYYY-MM-DD TZH')", value("2010-01-01 21:00:00+00")},
        {"SELECT _zorva.to_datetime('2010 30', 'YYYY TZM')",
         error("missing required time zone in format: 'YYYY TZM'", "22007",
               "Use one or both of the following: TZH, TZM")},
        {R"(SELECT _zorva.to_datetime('2010TZH', 'YYYY"TZH"'))",
         error(R"(missing required time zone in format: 'YYYY"TZH"')", "22007",
               "Use one or both of the following: TZH, TZM")},
        {"SELECT _zorva.to_local_date('2010 +03', 'YYYY TZH')",
         error("unexpected time zone in format: 'YYYY TZH'", "22007")},
        {"SELECT _zorva.to_local_datetime('2010 30', 'YYYY TZM')",
         error("unexpected time zone in format: 'YYYY TZM'", "22007")},
        {"SELECT _zorva.to_local_time('10 30', 'HH24 TZM')", error("unexpected time zone in format: 'HH24 TZM'", "22007")},
        {R"(SELECT _zorva.to_local_date('2010TZH', 'YYYY"TZH"'))", value("2010-01-01")},
        {"SELECT _zorva.to_local_datetime('2010-04-18 09:27', 'YYYY-MM-DD HH24:MI')", value("2010-04-18 09:27:00")},
        {"SELECT _zorva.to_local_time('09:27', 'HH24:MI')", value("09:27:00")},
        // From parts and durations.
        {"SELECT _zorva.to_datetime(2024, 2, 29, 13, 5, 7.5, 'UTC')", value("2024-02-29 13:05:07.5+00")},
        {"SELECT _zorva.to_duration(0, 0, 0, 0)", value("00:00:00")},
        {"SELECT _zorva.to_duration(0, 0, 0, 1500)", value("00:00:00.0015")},
        {"SELECT _zorva.to_duration(36, 5, 1.5, 0)", value("36:05:01.5")},
        {"SELECT _zorva.duration_normalize_hours('36 hours')", value("1 day 12:00:00")},
        {"SELECT _zorva.duration_normalize_days('35 days')", value("1 mon 5 days")},
    });
}

// These functions are written into the script directly and are not registry helpers, so the header
// table does not cover them. Subscripts are zero-based and a negative one counts from the end: in
// an array of three, -1 is the last element, while 3 and -4 are the first positions out of range.
// A null array gives null before the bounds are looked at, whereas an empty one raises.
TEST_F(HelpersOnServer, FixedFunctionsOfTheInternalSchema) {
    // The columns are named "0" and "1" because tuples travel as JSON keyed by position, and a row
    // is filled by matching keys to column names. The type has to exist before the cases that cast
    // to pair_t.
    ASSERT_TRUE(run(conn(), R"(CREATE TYPE pair_t AS ("0" int, "1" text))").ok);
    // str_subscript counts characters in text but bytes in bytea: the accented letter is two bytes
    // in UTF-8, so index 1 gives the whole letter in one case and only \xc3 in the other, and the
    // six bytes put -7 out of range. duration_in judges the units, not the length: '36 hours'
    // passes although it is longer than the refused '1 day'. In populate_tuple a missing key
    // leaves its column null, and a JSON null keeps the base row. populate_tuples tells an empty
    // JSON array, which gives {}, from a JSON null, which gives null.
    check({
        {"SELECT _zorva.array_subscript(ARRAY[10, 20, 30], -1)", value("30")},
        {"SELECT _zorva.array_subscript(ARRAY[10, 20, 30], 0)", value("10")},
        {"SELECT _zorva.array_subscript(ARRAY[10, 20, 30], 3)", error("array index 3 is out of bounds", "2202E")},
        {"SELECT _zorva.array_subscript(ARRAY[10, 20, 30], -4)", error("array index -4 is out of bounds", "2202E")},
        {"SELECT _zorva.array_subscript('{}'::int[], 0)", error("array index 0 is out of bounds", "2202E")},
        {"SELECT _zorva.array_subscript(NULL::int[], 0)", null()},
        {"SELECT _zorva.array_subscript(NULL::int[], -1)", null()},
        {"SELECT _zorva.array_subscript(ARRAY[1], NULL)", null()},
        {"SELECT _zorva.str_subscript('h\u00e9llo', 1)", value("\u00e9")},
        {"SELECT _zorva.str_subscript('h\u00e9llo', -1)", value("o")},
        {"SELECT _zorva.str_subscript('abc', 3)", error("string index 3 is out of bounds", "2202E")},
        {"SELECT _zorva.str_subscript(convert_to('h\u00e9llo', 'UTF8'), 1)", value(R"(\xc3)")},
        {"SELECT _zorva.str_subscript(convert_to('h\u00e9llo', 'UTF8'), -7)",
         error("byte string index -7 is out of bounds", "2202E")},
        {"SELECT _zorva.raise_invalid_parameter(NULL)", null()},
        {"SELECT _zorva.raise_invalid_parameter('boom')", error("boom", "22023")},
        {"SELECT _zorva.duration_in('36 hours')", value("36:00:00")},
        {"SELECT _zorva.duration_in('1 day')",
         error("invalid input syntax for type duration: '1 day'", "22007",
               "Day, month and year units cannot be used for duration.")},
        {"SELECT _zorva.duration_in('1 month')",
         error("invalid input syntax for type duration: '1 month'", "22007",
               "Day, month and year units cannot be used for duration.")},
        {"SELECT _zorva.duration_in('12 months')",
         error("invalid input syntax for type duration: '12 months'", "22007",
               "Day, month and year units cannot be used for duration.")},
        {"SELECT _zorva.date_duration_in('1 year 2 days')", value("1 year 2 days")},
        {"SELECT _zorva.date_duration_in('1 day 1 second')",
         error("invalid input syntax for type cal::date_duration: '1 day 1 second'", "22007",
               "Units smaller than days cannot be used for cal::date_duration.")},
        {R"(SELECT _zorva.tuple_json_object('[1, "a"]'))", value(R"({"0": 1, "1": "a"})")},
        {"SELECT _zorva.tuple_json_object('[]')", value("{}")},
        {R"(SELECT _zorva.tuple_json_object('{"x": 1}'))", value(R"({"x": 1})")},
        {"SELECT _zorva.tuple_json_object(NULL)", null()},
        {R"(SELECT _zorva.populate_tuple(NULL::pair_t, '[5, "x"]'))", value("(5,x)")},
        {R"(SELECT _zorva.populate_tuple(NULL::pair_t, '{"1": "y"}'))", value("(,y)")},
        {"SELECT _zorva.populate_tuple(ROW(1, 'b')::pair_t, 'null')", value("(1,b)")},
        {"SELECT _zorva.populate_tuple(NULL::pair_t, NULL) IS NULL", value("t")},
        {R"(SELECT _zorva.populate_tuples(NULL::pair_t, '[[1, "a"], {"0": 2, "1": "b"}]'))",
         value(R"x({"(1,a)","(2,b)"})x")},
        {"SELECT _zorva.populate_tuples(NULL::pair_t, '[]')", value("{}")},
        {"SELECT pg_typeof(_zorva.populate_tuples(NULL::pair_t, '[]'))::text", value("pair_t[]")},
        {"SELECT _zorva.populate_tuples(NULL::pair_t, 'null')", null()},
        {"SELECT _zorva.populate_tuples(NULL::pair_t, NULL)", null()},
    });
}

// A format that is a column, or a parameter of a statement under a generic plan, reaches
// the error branch of the to_str templates only at run time.
TEST_F(HelpersOnServer, FormatChecksRaiseOnlyForTheRowsThatFail) {
    const zorva::stdlib::FnDescriptor* formatted = nullptr;
    for (const auto* d : zorva::stdlib::lookup("std", "to_str")) {
        // Picks the overload by its signature, an Int64 value and one more parameter, so the test
        // does not depend on the order in which lookup returns the overloads.
        if (d->params.size() == 2 && d->params[0].type.kind() == zorva::stdlib::ZorvaType::Kind::Int64) formatted = d;
    }
    // Fatal, because the template is read through this pointer next.
    ASSERT_NE(formatted, nullptr);
    const std::string_view templ = formatted->implementation.text;
    // Puts SQL expressions in place of $1 and $2 in a single pass over the template. Inserted text
    // is not scanned again, which matters further down, where $1 is replaced by "$1::int8":
    // replacing until none was left would never end.
    const auto fill = [&](const std::string& v, const std::string& f) {
        std::string out;
        for (std::size_t i = 0; i < templ.size(); ++i) {
            // At the last character substr returns just that one, so a match guarantees that the
            // digit read on the next line exists.
            if (templ.substr(i, 2) == "$1" || templ.substr(i, 2) == "$2") {
                out += templ[i + 1] == '1' ? v : f;
                // Steps over the digit; the loop's own increment passes the dollar sign.
                ++i;
            } else {
                out += templ[i];
            }
        }
        return out;
    };
    // The formats come from a column, so each row is judged by its own. to_char keeps a place for
    // the sign: 7 under '999' gives three blanks and a 7, and 8 under '0000' gives a blank and
    // 0008. In the second statement the row with 7 is fine, but the empty format beside 8 makes
    // the whole statement fail.
    check({
        {"SELECT string_agg(" + fill("v", "f") + ", ',') FROM (VALUES (7::int8, '999'), (8, '0000')) AS t(v, f)",
         value("   7, 0008")},
        {"SELECT string_agg(" + fill("v", "f") + ", ',') FROM (VALUES (7::int8, '999'), (8, '')) AS t(v, f)",
         error(R"(to_str(): "fmt" argument must be a non-empty string)", "22023")},
    });
    // Under a custom plan the server would plan with the actual values and could fold the format
    // check to a constant. A generic plan is made without them, so the check is left for
    // execution.
    ASSERT_TRUE(run(conn(), "SET plan_cache_mode = force_generic_plan").ok);
    // The casts tell the server the parameter types, since the call to PQprepare below names none.
    const auto sql = "SELECT " + fill("$1::int8", "$2::text");
    Result prepared{PQprepare(conn(), "to_str_formatted", sql.c_str(), 0, nullptr)};
    // Preparing must succeed: if the error branch were evaluated this early, it would raise before
    // a format had been supplied.
    ASSERT_EQ(PQresultStatus(prepared.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(prepared.get());
    // The same prepared statement runs first with a good format and then with an empty one. The
    // third field is the expected text and is not looked at when the format is empty. 42 under
    // '9999' takes five characters, one for the sign and four for the digits.
    for (const auto& [v, f, want] : {std::tuple{"42", "9999", "   42"}, std::tuple{"5", "", ""}}) {
        const char* values[] = {v, f};
        // The values go in as C strings: null for the lengths and formats means text parameters,
        // and the final 0 asks for a text result. Each pass clears its own result through the
        // handle.
        Result r{PQexecPrepared(conn(), "to_str_formatted", 2, values, nullptr, nullptr, 0)};
        const auto got = outcome_of(r.get());
        // The error is expected here, at execution, with the same SQLSTATE as in the statement
        // over columns above.
        if (std::string(f).empty()) {
            EXPECT_EQ(got.sqlstate, "22023") << got.message;
        } else {
            EXPECT_TRUE(got.ok) << got.message;
            EXPECT_EQ(got.value, std::optional<std::string>(want));
        }
    }
}

}  // namespace
