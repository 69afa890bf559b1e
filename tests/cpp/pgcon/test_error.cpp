/*
 * Checks that an error value yields the right texts and facts: its display and debug forms, the
 * server's message, the SQLSTATE, the violated table or type, and the chain of causes. Errors are
 * built in memory, so no server is needed. A server error starts as a DbError, is wrapped by
 * ClientError::from_db and then by Error, sometimes with PoolError::backend in between, and the
 * tests ask the outermost layer what it still knows. Expected texts are compared in full, so any
 * change of wording fails here.
 */
#include <gtest/gtest.h>

#include "pgcon/error.hpp"

namespace {

using namespace zorva::pgcon;

// A failed unique key, SQLSTATE 23505. The detail is filled in so that the tests can show that the
// display text leaves it out.
DbError unique_violation() {
    DbError db;
    db.severity = "ERROR";
    db.code = "23505";
    db.message = "duplicate key value violates unique constraint \"users_email_key\"";
    db.detail = "Key (email)=(a@b.c) already exists.";
    db.schema = "public";
    db.table = "users";
    db.constraint = "users_email_key";
    return db;
}

TEST(PgconError, OwnKindsDisplayTheirFixedTexts) {
    // The dash in the OID text is spelled as its three UTF-8 bytes, and the space after the last
    // one ends the hex escape. Utf8Error takes the index and the length of the bad sequence;
    // without a length the text says "incomplete".
    const std::pair<Error, const char*> cases[] = {
        {Error(WireLengthError{}), "could not convert slice to array"},
        {Error::unknown_type_oid(16500),
         "no decoder for PostgreSQL type OID 16500 \xE2\x80\x94 if this type was created after the connection "
         "opened, the type registry needs refreshing"},
        {Error::message("EXPLAIN produced no output row"), "EXPLAIN produced no output row"},
        {Error::message(std::string_view("borrowed")), "borrowed"},
        {Error(Utf8Error(3, 1)), "invalid utf-8 sequence of 1 bytes from index 3"},
        {Error(Utf8Error(7, std::nullopt)), "incomplete utf-8 byte sequence from index 7"},
        {Error(JsonError("parse error at line 1, column 2: syntax error")),
         "parse error at line 1, column 2: syntax error"},
        {Error(BuildError("max_size must be above 0")), "max_size must be above 0"},
        {Error(PoolError::timeout_create()), "timed out opening a new connection"},
    };
    for (const auto& [e, text] : cases) {
        EXPECT_EQ(e.display(), text);
        // Without a server error the primary message is the whole display text.
        EXPECT_EQ(e.pg_message(), text);
        // None of these cases wraps a server error, so there is neither a code nor a table to
        // give.
        EXPECT_FALSE(e.sqlstate());
        EXPECT_FALSE(e.violated_table());
    }
}

TEST(PgconError, DebugFormNamesKindAndPayload) {
    EXPECT_EQ(Error::unknown_type_oid(16500).debug(), "UnknownTypeOid { oid: 16500 }");
    EXPECT_EQ(Error(WireLengthError{}).debug(), "WireLength");
    // Quotes in the payload are escaped in the debug form, so a "b" appears with a backslash
    // before each inner quote.
    EXPECT_EQ(Error::message("a \"b\"").debug(), "Other(\"a \\\"b\\\"\")");
    EXPECT_EQ(Error(Utf8Error(3, 2)).debug(), "Utf8(Utf8Error { valid_up_to: 3, error_len: Some(2) })");
    EXPECT_EQ(Error(PoolError::timeout_wait()).debug(), "Pool(Timeout(Wait))");
}

TEST(PgconError, ServerErrorGivesItsFieldsAndPrimaryMessageOnly) {
    const Error e(ClientError::from_db(unique_violation()));
    EXPECT_EQ(e.kind(), Error::Kind::Postgres);
    EXPECT_EQ(e.sqlstate(), "23505");
    EXPECT_EQ(e.display(), "duplicate key value violates unique constraint \"users_email_key\"");
    EXPECT_EQ(e.pg_message(), e.display());
    // The pair needs its own parentheses, or the macro would split its arguments at the comma.
    EXPECT_EQ(e.violated_table(), (std::pair<std::string, std::string>{"public", "users"}));
    EXPECT_FALSE(e.violated_scalar());
    ASSERT_NE(e.source(), nullptr);
    EXPECT_EQ(e.source(), e.cause());

    // A domain's check failure names a data type and no table, so violated_scalar answers and
    // violated_table stays empty, the reverse of the case above.
    DbError domain;
    domain.severity = "ERROR";
    domain.code = "23514";
    domain.message = "value for domain posint violates check constraint \"posint_check\"";
    domain.schema = "app";
    domain.datatype = "posint";
    const Error d(ClientError::from_db(domain));
    EXPECT_EQ(d.violated_scalar(), (std::pair<std::string, std::string>{"app", "posint"}));
    EXPECT_FALSE(d.violated_table());
}

TEST(PgconError, ClientChainAppendsOnlyCausesNotAlreadyQuoted) {
    // The client's own text quotes its I/O cause; the cause's cause is new.
    auto deep = std::make_shared<const TextError>("network is down");
    auto io = std::make_shared<const TextError>("Connection refused (os error 111)", deep);
    const ClientError client("error connecting to server: Connection refused (os error 111)", io);
    EXPECT_EQ(db_error_message(client),
              "error connecting to server: Connection refused (os error 111): network is down");

    // The innermost cause has an empty text and must add nothing, not even a trailing ": ".
    auto empty = std::make_shared<const TextError>("");
    auto again = std::make_shared<const TextError>("network is down", empty);
    auto mid = std::make_shared<const TextError>("timeout", again);
    EXPECT_EQ(db_error_message(ClientError("connect failed", mid)), "connect failed: timeout: network is down");

    // A pool's backend error reads exactly as the client error would.
    const Error pooled(PoolError::backend(client));
    EXPECT_EQ(pooled.kind(), Error::Kind::Pool);
    EXPECT_EQ(pooled.display(), db_error_message(client));
    // This client error was built from plain text, not from a server error, so there is no code to
    // find through the pool.
    EXPECT_FALSE(pooled.sqlstate());
    ASSERT_NE(pooled.source(), nullptr);
    // The client's text sits two steps down: the first source is a layer between the two.
    EXPECT_EQ(pooled.source()->source()->display(), client.display());

    DbError auth;
    auth.code = "28P01";
    auth.message = "password authentication failed for user \"x\"";
    // With a server error inside, the code must still be reachable through both the pool and the
    // client layer.
    const Error refused(PoolError::backend(ClientError::from_db(auth)));
    EXPECT_EQ(refused.sqlstate(), "28P01");
    EXPECT_EQ(refused.display(), auth.message);
}

TEST(PgconError, SourcesFollowTheKind) {
    EXPECT_EQ(Error::message("x").source(), nullptr);
    EXPECT_EQ(Error::unknown_type_oid(1).source(), nullptr);
    EXPECT_EQ(Error(JsonError("bad")).source(), nullptr);
    // A JSON error's source is the JSON error's own cause.
    auto io = std::make_shared<const TextError>("unexpected end of file");
    const Error json(JsonError("could not read", io));
    ASSERT_NE(json.source(), nullptr);
    EXPECT_EQ(json.source()->display(), "unexpected end of file");

    // A codec error carried as the cause of a client error shows in its text.
    const ClientError param("error serializing parameter 0",
                            std::make_shared<const Error>(Error::message("invalid UUID string: \"x\"")));
    const Error e(param);
    EXPECT_EQ(e.display(), "error serializing parameter 0: invalid UUID string: \"x\"");
    // The first source is the client error, the second the codec error that it carries as its
    // cause.
    EXPECT_EQ(e.source()->source()->display(), "invalid UUID string: \"x\"");

    // A refused parameter value names the parameter, and its name when it has one.
    EXPECT_EQ(UnrepresentableValue("too big").display(), "too big");
    // The position is shown as given, so 2 reads as $2.
    EXPECT_EQ(UnrepresentableValue("too big", 2).display(), "parameter $2: too big");
    EXPECT_EQ(UnrepresentableValue("too big", 2, "age").display(), "parameter $2 ($age): too big");
}

}  // namespace
