// Connection strings, and the small pure pieces of the statement layer.
#include <gtest/gtest.h>

#include "pgcon/conninfo.hpp"
#include "pgcon/listener.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/transaction.hpp"

namespace {

using namespace zorva::pgcon;

std::string value_of(const SessionConfig& c, std::string_view key) {
    auto v = c.get(key);
    return v ? std::string(*v) : std::string("<unset>");
}

TEST(SessionConfig, AppendsTheSessionOptionsInBothForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://u:p@db.example:6543/app", "-c timezone=UTC -c intervalstyle=iso_8601"},
        {"host=db.example user=u dbname=app", "-c timezone=UTC -c intervalstyle=iso_8601"},
        {"host=db.example user=u options='-c search_path=x'",
         "-c search_path=x -c timezone=UTC -c intervalstyle=iso_8601"},
        {"postgresql://u@db.example/app?options=-c%20work_mem%3D8MB",
         "-c work_mem=8MB -c timezone=UTC -c intervalstyle=iso_8601"},
    };
    for (const auto& [dsn, options] : cases) {
        auto c = session_config(dsn);
        ASSERT_TRUE(c) << dsn << ": " << c.error().display();
        EXPECT_EQ(value_of(*c, "options"), options) << dsn;
    }
}

TEST(SessionConfig, TheDsnIsTheWholeConfiguration) {
    auto c = session_config("postgresql://alice:secret@db.example/app");
    ASSERT_TRUE(c) << c.error().display();
    EXPECT_EQ(value_of(*c, "user"), "alice");
    EXPECT_EQ(value_of(*c, "password"), "secret");
    EXPECT_EQ(value_of(*c, "dbname"), "app");
    // Pinned so that no PG* variable decides them.
    EXPECT_EQ(value_of(*c, "sslmode"), "disable");
    EXPECT_EQ(value_of(*c, "gssencmode"), "disable");
    EXPECT_EQ(value_of(*c, "client_encoding"), "UTF8");
    EXPECT_EQ(value_of(*c, "target_session_attrs"), "any");
    EXPECT_NE(value_of(*c, "passfile"), "<unset>");
    ASSERT_EQ(c->targets.size(), 1u);
    EXPECT_EQ(c->targets[0].host, "db.example");
    EXPECT_EQ(c->targets[0].port, "5432");
    EXPECT_FALSE(c->connect_timeout);

    // Without a database name the user's name is the database's.
    auto no_db = session_config("host=h user=bob");
    ASSERT_TRUE(no_db);
    EXPECT_EQ(value_of(*no_db, "dbname"), "bob");
    // Encryption that is merely allowed is not used.
    for (const char* dsn : {"host=h user=bob sslmode=prefer gssencmode=prefer", "host=h user=bob sslmode=allow",
                            "host=h user=bob sslmode=disable gssencmode=disable"}) {
        auto prefer = session_config(dsn);
        ASSERT_TRUE(prefer) << dsn;
        EXPECT_EQ(value_of(*prefer, "sslmode"), "disable");
        EXPECT_EQ(value_of(*prefer, "gssencmode"), "disable");
    }
    // A password file the DSN names on purpose is kept.
    auto own_file = session_config("host=h user=bob passfile=/etc/my-pgpass");
    ASSERT_TRUE(own_file);
    EXPECT_EQ(value_of(*own_file, "passfile"), "/etc/my-pgpass");
}

TEST(SessionConfig, HostsAddressesAndPortsPairUp) {
    auto c = session_config("host=a,b,/run/pg hostaddr=10.0.0.1,10.0.0.2, port=1,2,3");
    ASSERT_TRUE(c) << c.error().display();
    ASSERT_EQ(c->targets.size(), 3u);
    EXPECT_EQ(c->targets[1].host, "b");
    EXPECT_EQ(c->targets[1].hostaddr, "10.0.0.2");
    EXPECT_EQ(c->targets[1].port, "2");
    EXPECT_EQ(c->targets[2].host, "/run/pg");
    EXPECT_EQ(c->targets[2].hostaddr, "");

    auto one_port = session_config("postgresql://u@a:7,b:7/x");
    ASSERT_TRUE(one_port) << one_port.error().display();
    ASSERT_EQ(one_port->targets.size(), 2u);
    EXPECT_EQ(one_port->targets[1].port, "7");
}

TEST(SessionConfig, ConnectTimeoutReadsAsLibpqDoes) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"host=h user=u connect_timeout=5", 5},
        {"host=h user=u connect_timeout=1", 2},  // libpq never waits less than 2 s
        {"host=h user=u connect_timeout=0", std::nullopt},
        {"host=h user=u connect_timeout=-3", std::nullopt},
    };
    for (const auto& [dsn, seconds] : cases) {
        auto c = session_config(dsn);
        ASSERT_TRUE(c) << dsn;
        if (seconds) {
            ASSERT_TRUE(c->connect_timeout) << dsn;
            EXPECT_EQ(c->connect_timeout->count(), *seconds) << dsn;
        } else {
            EXPECT_FALSE(c->connect_timeout) << dsn;
        }
    }
}

TEST(SessionConfig, RefusesWhatItCannotHonour) {
    using namespace std::string_literals;
    const std::pair<std::string, const char*> cases[] = {
        {"host=h user=u nonsense=1", "invalid connection option"},
        {"postgresql://u@h:5432/db?bogus=1", "invalid URI query parameter"},
        {"host='unterminated", "unterminated quoted string"},
        {"user=u dbname=x", "names no host"},
        {"host=h user=u sslmode=require", "connections do not use TLS"},
        {"host=h user=u sslmode=verify-full", "connections do not use TLS"},
        {"host=h user=u gssencmode=require", "do not use GSSAPI encryption"},
        // Unknown modes are refused as libpq refuses them, misspellings of
        // the modes that demand encryption above all.
        {"host=h user=u sslmode=bogus", "invalid sslmode value: \"bogus\""},
        {"host=h user=u sslmode=requir", "invalid sslmode value: \"requir\""},
        {"host=h user=u sslmode=Require", "invalid sslmode value: \"Require\""},
        {"postgresql://u@h/db?sslmode=verify_full", "invalid sslmode value: \"verify_full\""},
        {"host=h user=u gssencmode=requir", "invalid gssencmode value: \"requir\""},
        {"host=h user=u connect_timeout=soon", "invalid integer value \"soon\""},
        {"host=a,b hostaddr=1.2.3.4 user=u", "could not match 2 host names to 1 hostaddr values"},
        {"host=a,b,c port=1,2 user=u", "could not match 2 port numbers to 3 hosts"},
        {"host=h user=u\0 dbname=other"s, "connection string contains a NUL byte"},
    };
    for (const auto& [dsn, fragment] : cases) {
        auto c = session_config(dsn);
        ASSERT_FALSE(c) << dsn;
        EXPECT_EQ(c.error().kind(), Error::Kind::Postgres) << dsn;
        EXPECT_NE(c.error().display().find(fragment), std::string::npos) << c.error().display();
        EXPECT_FALSE(c.error().sqlstate());
    }
}

TEST(StatementHelpers, RowCountComesFromTheCommandTag) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"INSERT 0 5", 5}, {"UPDATE 12", 12}, {"DELETE 0", 0},       {"SELECT 3", 3},
        {"CREATE TABLE", 0}, {"", 0},        {"MERGE 18446744073709551615", 18446744073709551615ull},
        {"COPY 7", 7},       {"FETCH x", 0},
    };
    for (const auto& [tag, n] : cases) EXPECT_EQ(rows_from_command_tag(tag), n) << tag;
}

TEST(StatementHelpers, LossyUtf8ReplacesEachInvalidSequence) {
    const auto lossy = [](std::string_view s) {
        return utf8_lossy(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    };
    EXPECT_EQ(lossy("plain {\"Plan\": 1}"), "plain {\"Plan\": 1}");
    EXPECT_EQ(lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(lossy("\xC3\xA9\xE2\x82"), "\xC3\xA9\xEF\xBF\xBD");  // cut off at the end
    EXPECT_EQ(lossy("\xE2\x82x\xFF\xFE"), "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(StatementHelpers, IsolationNamesAreExact) {
    EXPECT_EQ(isolation_level_text("read_uncommitted"), "READ UNCOMMITTED");
    EXPECT_EQ(isolation_level_text("read_committed"), "READ COMMITTED");
    EXPECT_EQ(isolation_level_text("repeatable_read"), "REPEATABLE READ");
    EXPECT_EQ(isolation_level_text("serializable"), "SERIALIZABLE");
    for (const char* wrong : {"READ COMMITTED", "Serializable", "serializable ", ""}) {
        EXPECT_FALSE(isolation_level_text(wrong)) << wrong;
    }
}

}  // namespace
