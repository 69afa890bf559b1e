#pragma once
// Connection strings: a DSN in URL or key=value form becomes the settings of
// every connection opened from it, with the server options the codec relies
// on (UTC time zone, ISO 8601 intervals) appended.
//
// Settings come from the DSN alone. libpq would fill every keyword a DSN
// leaves out from PG* environment variables, a service file and the password
// file; this module takes its configuration by arguments only, so:
// - every keyword that has a built-in default is sent with that default
//   (port, channel binding, target session attributes...), so PGPORT and its
//   kin never apply;
// - the user defaults to the operating-system user and the database to the
//   user, as libpq would do without PGUSER and PGDATABASE;
// - a host (or hostaddr) must be named: PGHOST is not consulted;
// - the password file is switched off;
// - connections are plain TCP or Unix-domain sockets: sslmode and gssencmode
//   are always "disable", a DSN that requires encryption is refused, and so
//   is a mode libpq does not know (a misspelt "require" must not quietly
//   connect in plain text);
// - client_encoding is always UTF8, since the codec reads text as UTF-8.
// Two variables cannot be pinned through libpq's interface: PGPASSWORD, and
// PGSERVICE (with its service file); they can only fill in keywords the DSN
// leaves out, such as the password.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pgcon/error.hpp"

namespace zorva::pgcon {

// The server options every connection of the system runs with.
inline constexpr std::string_view kSessionOptions = "-c timezone=UTC -c intervalstyle=iso_8601";

// One place to try: a host name or socket directory, an optional numeric
// address, and a port.
struct ConnectTarget {
    std::string host;
    std::string hostaddr;  // empty: resolve `host` (or it is a socket directory)
    std::string port;
};

struct SessionConfig {
    // Every keyword with its value, as libpq takes them; the host, hostaddr
    // and port lists are kept apart in `targets`.
    std::vector<std::pair<std::string, std::string>> keywords;
    std::vector<ConnectTarget> targets;
    // The DSN's own connect_timeout, applied to each address tried.
    std::optional<std::chrono::seconds> connect_timeout;

    // The value of a keyword, when set.
    std::optional<std::string_view> get(std::string_view keyword) const;
};

// Parses the DSN with libpq's own parser and fixes the settings as described
// above. A malformed DSN fails with the Postgres kind.
std::expected<SessionConfig, Error> session_config(std::string_view dsn);

// Texts that go to the server as C strings must not hold a NUL byte: libpq
// would silently cut them short and run a different statement. The error
// names what was refused ("SQL text", "connection string", "channel name").
std::expected<void, Error> refuse_nul(std::string_view text, std::string_view what);

}  // namespace zorva::pgcon
