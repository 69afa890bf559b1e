#pragma once
// Whether a statement may leave state in its session that outlives it and
// would reach the next user of a pooled connection: a setting made for the
// session (SET, set_config), a LISTEN, a session advisory lock, a cursor
// declared WITH HOLD. Read from
// the text alone, erring on the side of yes: a word inside a literal counts
// too, and costs no more than one reset of the connection.
#include <string_view>

namespace zorva::pgcon {

bool may_change_session(std::string_view sql) noexcept;

// What resets those states before the connection's next user: the user the
// connection logged in as (SET SESSION AUTHORIZATION outlives RESET ALL),
// settings back to the connection's own (those it was opened with stay), no
// holdable cursor open, no channel listened to, no session advisory lock held.
inline constexpr std::string_view kResetSessionSql =
    "SET SESSION AUTHORIZATION DEFAULT; RESET ALL; CLOSE ALL; UNLISTEN *; SELECT pg_advisory_unlock_all()";

}  // namespace zorva::pgcon
