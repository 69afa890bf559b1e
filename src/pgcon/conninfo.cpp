/*
 * Turns a DSN into the settings a connection is opened with. session_config lets libpq split the
 * DSN into keywords, pairs the host, address and port lists into targets, and then walks the
 * keywords in libpq's own order to give them their final values. A value is forced, taken from the
 * DSN, or taken from libpq's compiled defaults; a keyword with none of these is left out. The
 * helpers above it do the splitting and the lookups, and the first error ends the work with no
 * config returned.
 */
#include "pgcon/conninfo.hpp"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>

#include <fmt/format.h>

#include "common/handle.hpp"

namespace zorva::pgcon {
namespace {

using ConninfoHandle = CHandle<PQconninfoOption, PQconninfoFree>;

Error config_error(std::string text) { return ClientError(std::move(text)); }

// libpq ends its messages with a line break. The whole trailing run of breaks and spaces goes,
// while breaks inside a longer message stay.
std::string trim_newlines(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Empty pieces are kept because the lists pair up by position: "a,,b" gives "a", "" and "b". Empty
// text gives one empty piece, not none, so callers test for an empty list before they split.
std::vector<std::string> split_commas(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        out.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

// The name of the operating-system user, which libpq takes when the DSN names
// no user.
std::optional<std::string> os_user_name() {
    // sysconf returns -1 when the system states no limit; the buffer then gets 16384 bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A return of 0 with a null `found` means the user id has no passwd entry, so both tests are
    // needed before `found` is read.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return std::nullopt;
    // pw_name points into `buf`, which dies with this call, so the name is copied out.
    return std::string(found->pw_name);
}

// The keywords whose built-in default we send explicitly, so that their PG*
// variables never apply. Asked of libpq once: the `compiled` field is the
// default libpq itself would fall back to.
const std::map<std::string, std::string>& compiled_defaults() {
    // A function-local static is initialised once even when several threads arrive together. The
    // map is never freed, so the returned reference stays valid until the process ends.
    static const auto* defaults = [] {
        auto* out = new std::map<std::string, std::string>;
        // PQconndefaults returns null when it runs out of memory; the loop then does nothing and
        // the map stays empty.
        ConninfoHandle opts{PQconndefaults()};
        for (auto* o = opts.get(); o != nullptr && o->keyword != nullptr; ++o) {
            // `val` in the same entry would already reflect the PG* variables, so only `compiled`
            // is read.
            if (o->compiled != nullptr && o->compiled[0] != '\0') (*out)[o->keyword] = o->compiled;
        }
        return out;
    }();
    return *defaults;
}

// libpq's reading of connect_timeout: a whole number of seconds, none when
// zero or negative, and at least two seconds otherwise.
std::expected<std::optional<std::chrono::seconds>, Error> parse_connect_timeout(std::string_view text) {
    // `text` itself stays untouched so that the error below can quote the value as it was given.
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up all the digits: "10s" stops at the "s" and is refused, as are an
    // empty value and one too large for long long.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        return std::unexpected(
            config_error(fmt::format("invalid integer value \"{}\" for connection option \"connect_timeout\"", text)));
    }
    if (value <= 0) return std::optional<std::chrono::seconds>();
    // "1" becomes 2 seconds and "10" stays 10, while "0" and "-5" have already returned no timeout
    // above.
    return std::optional<std::chrono::seconds>(std::chrono::seconds(std::max<long long>(value, 2)));
}

}  // namespace

// The view points into `keywords`, so it is valid only while this config lives and that vector is
// unchanged. In a config built by session_config, host, hostaddr, port and connect_timeout are not
// found here.
std::optional<std::string_view> SessionConfig::get(std::string_view keyword) const {
    for (const auto& [k, v] : keywords) {
        if (k == keyword) return std::string_view(v);
    }
    return std::nullopt;
}

std::expected<void, Error> refuse_nul(std::string_view text, std::string_view what) {
    if (text.find('\0') != std::string_view::npos) {
        return std::unexpected(Error(ClientError(fmt::format("{} contains a NUL byte", what))));
    }
    return {};
}

std::expected<SessionConfig, Error> session_config(std::string_view dsn) {
    // This has to come before c_str() is handed to libpq, which would stop reading at the first
    // NUL.
    if (auto ok = refuse_nul(dsn, "connection string"); !ok) return std::unexpected(std::move(ok.error()));
    const std::string text(dsn);
    char* raw_error = nullptr;
    // PQconninfoParse fills in only what the string itself names; other keywords come back with a
    // null `val`, with no environment or defaults mixed in.
    ConninfoHandle parsed{PQconninfoParse(text.c_str(), &raw_error)};
    if (!parsed) {
        std::string message = raw_error != nullptr ? trim_newlines(raw_error) : "invalid connection string";
        // libpq allocated the message, so it is released with PQfreemem, after the line above has
        // copied it.
        if (raw_error != nullptr) PQfreemem(raw_error);
        return std::unexpected(config_error(std::move(message)));
    }

    std::map<std::string, std::string> given;
    std::vector<std::string> order;  // libpq's own keyword order, kept for the connect call
    for (auto* o = parsed.get(); o->keyword != nullptr; ++o) {
        order.emplace_back(o->keyword);
        // An empty value counts as not given, so "port=" behaves like a DSN without a port.
        if (o->val != nullptr && o->val[0] != '\0') given[o->keyword] = o->val;
    }
    const auto take = [&given](const char* keyword) -> std::string {
        const auto it = given.find(keyword);
        return it == given.end() ? std::string() : it->second;
    };

    SessionConfig config;

    // Hosts, numeric addresses and ports are comma lists that pair up by
    // position; each pair becomes one place to try.
    const std::string host = take("host");
    const std::string hostaddr = take("hostaddr");
    const std::string port = take("port");
    if (host.empty() && hostaddr.empty()) {
        return std::unexpected(config_error("the connection string names no host"));
    }
    const auto hosts = host.empty() ? std::vector<std::string>() : split_commas(host);
    const auto addrs = hostaddr.empty() ? std::vector<std::string>() : split_commas(hostaddr);
    // With host names present they set the number of targets; otherwise the addresses do.
    const std::size_t count = hosts.empty() ? addrs.size() : hosts.size();
    if (!addrs.empty() && !hosts.empty() && addrs.size() != hosts.size()) {
        return std::unexpected(config_error(
            fmt::format("could not match {} host names to {} hostaddr values", hosts.size(), addrs.size())));
    }
    const auto ports = port.empty() ? std::vector<std::string>() : split_commas(port);
    // A single port serves all hosts: three hosts with "port=5433" all use 5433. Two ports for
    // three hosts match neither rule and are refused.
    if (ports.size() > 1 && ports.size() != count) {
        return std::unexpected(
            config_error(fmt::format("could not match {} port numbers to {} hosts", ports.size(), count)));
    }
    const std::string default_port = compiled_defaults().contains("port") ? compiled_defaults().at("port") : "5432";
    for (std::size_t i = 0; i < count; ++i) {
        ConnectTarget t;
        t.host = hosts.empty() ? std::string() : hosts[i];
        t.hostaddr = addrs.empty() ? std::string() : addrs[i];
        t.port = ports.empty() ? default_port : ports.size() == 1 ? ports[0] : ports[i];
        // An empty entry in the list takes the default for that position only: "5433,,5435" gives
        // the second host the default port.
        if (t.port.empty()) t.port = default_port;
        // Catches gaps inside a list, such as "host=a,,b" without hostaddr, which the check on the
        // whole lists cannot see.
        if (t.host.empty() && t.hostaddr.empty()) {
            return std::unexpected(config_error("the connection string names no host"));
        }
        config.targets.push_back(std::move(t));
    }

    if (const auto ct = given.find("connect_timeout"); ct != given.end()) {
        auto timeout = parse_connect_timeout(ct->second);
        if (!timeout) return std::unexpected(std::move(timeout.error()));
        // The parsed result is itself optional: a zero or negative timeout leaves this field
        // empty, just as if the DSN had named none.
        config.connect_timeout = *timeout;
    }

    // Modes that merely allow encryption run without it; modes that demand
    // it cannot be honoured. A mode libpq does not know is refused as libpq
    // refuses it: a misspelt "require" must not connect in plain text.
    const std::string sslmode = take("sslmode");
    // `sslmode` is a std::string, so the search compares characters, not pointers. An empty mode
    // means the DSN named none and passes.
    if (const auto known = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
        !sslmode.empty() && std::find(known.begin(), known.end(), sslmode) == known.end()) {
        return std::unexpected(config_error(fmt::format("invalid sslmode value: \"{}\"", sslmode)));
    }
    const std::string gssencmode = take("gssencmode");
    if (const auto known = {"disable", "prefer", "require"};
        !gssencmode.empty() && std::find(known.begin(), known.end(), gssencmode) == known.end()) {
        return std::unexpected(config_error(fmt::format("invalid gssencmode value: \"{}\"", gssencmode)));
    }
    // Unknown modes have already been refused, so what fails here is a real mode that asks for
    // encryption.
    if (sslmode == "require" || sslmode == "verify-ca" || sslmode == "verify-full") {
        return std::unexpected(
            config_error(fmt::format("sslmode \"{}\" is not supported: connections do not use TLS", sslmode)));
    }
    if (gssencmode == "require") {
        return std::unexpected(
            config_error("gssencmode \"require\" is not supported: connections do not use GSSAPI encryption"));
    }

    // Options the codec depends on follow whatever the DSN asked for.
    std::string options = take("options");
    // The server applies -c settings from left to right and the last one wins, so ours must come
    // last. "-c timezone=CET" becomes "-c timezone=CET -c timezone=UTC -c intervalstyle=iso_8601",
    // which leaves UTC in force.
    options = options.empty() ? std::string(kSessionOptions) : options + " " + std::string(kSessionOptions);

    // The user is settled before the database, because a missing dbname takes the final user name,
    // including one found through the operating system.
    std::string user = take("user");
    if (user.empty()) {
        auto os_user = os_user_name();
        if (!os_user) return std::unexpected(config_error("the connection string names no user"));
        user = std::move(*os_user);
    }
    std::string dbname = take("dbname");
    if (dbname.empty()) dbname = user;

    for (const auto& keyword : order) {
        // These four already live in `targets` and `connect_timeout`; sending them here too would
        // give the connect code two sources for the same setting.
        if (keyword == "host" || keyword == "hostaddr" || keyword == "port" || keyword == "connect_timeout") continue;
        std::string value;
        if (keyword == "options") {
            value = options;
        } else if (keyword == "user") {
            value = user;
        } else if (keyword == "dbname") {
            value = dbname;
        } else if (keyword == "client_encoding") {
            value = "UTF8";
        } else if (keyword == "sslmode" || keyword == "gssencmode") {
            // Whatever passed the checks above, such as "prefer", is replaced, so libpq does not
            // try encryption first.
            value = "disable";
        } else if (keyword == "passfile") {
            // A path that cannot exist: libpq then reads no password file,
            // without a warning. A DSN may still name one on purpose.
            value = given.contains(keyword) ? given[keyword] : "/nonexistent/zorva/no-password-file";
        } else if (const auto it = given.find(keyword); it != given.end()) {
            value = it->second;
        } else if (const auto d = compiled_defaults().find(keyword); d != compiled_defaults().end()) {
            value = d->second;
        } else {
            // Neither the DSN nor libpq has a value, so the keyword is dropped instead of being
            // sent empty.
            continue;
        }
        config.keywords.emplace_back(keyword, std::move(value));
    }
    return config;
}

}  // namespace zorva::pgcon
