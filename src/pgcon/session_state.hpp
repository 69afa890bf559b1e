#pragma once
// What a statement may leave in its session that outlives it and would reach
// the next user of a pooled connection, read from its text alone, as the
// server reads it (common/sql_lexer.hpp): a setting made for the session
// (SET, set_config), a LISTEN, a session advisory lock, a cursor declared
// WITH HOLD; temporary tables and other objects of the session's temporary
// schema; statements prepared by name (PREPARE). The text of every literal and
// dollar-quoted string counts too, decoded as the server decodes it (a
// function body or DO block may run it with EXECUTE), so a statement is taken
// for one that changes its session rather than the other way round, at the
// cost of one reset of the connection; words of comments do not, and a quoted
// identifier spells no keyword but names the function the server decodes it
// to ("pg_advisory_lock"(1), U&"…").
//
// A text the server parses later (a DO block's body, an EXECUTE's string) is
// read under the standard_conforming_strings then: where the statements before
// it may have changed the setting, under either value. A text that names the
// setting anywhere, or sets a setting named as it runs (set_config(n, …)), is
// taken to change everything: a body it holds may run again, or first, after
// the change (a loop, a function's SET clause, a function called later), under
// a value no reading in order can know. EXECUTE of a statement prepared by
// name, and PL/pgSQL's EXECUTE of anything but one literal (a concatenation
// 'SELECT pg_advisory' || '_lock(1)' too), runs a text that is not here, and is
// taken to change everything.
//
// What no reading of the text can see: a call made by a function or view the
// statement names. The README says what a caller does then.
#include <cstdint>
#include <string_view>

namespace zorva::pgcon {

// What a reset must clear, as flags.
using SessionChanges = std::uint8_t;
inline constexpr SessionChanges kSessionSettings = 1;  // settings, role, LISTEN, advisory locks, holdable cursors
inline constexpr SessionChanges kTemporaryObjects = 2;
inline constexpr SessionChanges kNamedStatements = 4;  // prepared by the user's PREPARE

// `standard_conforming_strings` is the session's setting, which decides how a
// plain '…' literal reads a backslash.
SessionChanges session_changes(std::string_view sql, bool standard_conforming_strings = true) noexcept;

// What resets the settings and their kin before the connection's next user:
// the user the connection logged in as (SET SESSION AUTHORIZATION outlives
// RESET ALL), settings back to the connection's own (those it was opened with
// stay), no holdable cursor open, no channel listened to, no session advisory
// lock held.
inline constexpr std::string_view kResetSessionSql =
    "SET SESSION AUTHORIZATION DEFAULT; RESET ALL; CLOSE ALL; UNLISTEN *; SELECT pg_advisory_unlock_all()";
// Drops the session's temporary tables (and the rest of its temporary schema).
inline constexpr std::string_view kResetTemporarySql = "DISCARD TEMP";
// Closes the statements prepared by PREPARE and keeps those the pool prepared
// through the protocol, which DISCARD ALL would close too (and release the
// session's advisory locks with them).
inline constexpr std::string_view kResetNamedStatementsSql =
    "DO $zorva$DECLARE n text; BEGIN FOR n IN SELECT name FROM pg_prepared_statements WHERE from_sql LOOP "
    "EXECUTE format('DEALLOCATE %I', n); END LOOP; END$zorva$";

}  // namespace zorva::pgcon
