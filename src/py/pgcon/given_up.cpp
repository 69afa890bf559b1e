/*
 * Words the notes attached to a cancelled call, and the docstring text that explains them.
 * stop_note reads the send gate's fate once and hands it, with the call's error if there was one,
 * to the wording for a statement or for a COMMIT. completed_note covers a call that had already
 * succeeded, so it needs neither gate nor error. with_cancel_rules appends the matching rules to a
 * docstring; its store of finished texts, guarded by a mutex, is the one piece of state that
 * changes here.
 */
#include "py/pgcon/given_up.hpp"

#include <fmt/format.h>

#include <deque>
#include <mutex>

namespace zorva::py {
namespace {

// The quoted fragments are the endings that statement_note produces, so a change of wording there
// has to be made here too.
constexpr std::string_view kCancelRulesHead =
    "Cancelling the call (its task, a timeout) ends it with CancelledError:\n"
    "\n"
    "- before its statement went out: nothing ran, and the error has no note;\n"
    "  call again if it is still wanted.\n"
    "- once it went out: cancel() returns False, the server is asked to stop\n"
    "  the statement, and the error comes once its outcome is known, with a\n"
    "  note (__notes__): \"...: it did nothing\" (the server stopped it, it\n"
    "  failed, or it was never sent), \"...: it took effect\" (it had completed;\n"
    "  outside a transaction, committed), or, the connection lost or the stop\n"
    "  unanswered for 5 seconds, \"...: whether it took effect is unknown\".\n"
    "  Run again only what did nothing.\n";
// Continues the bullet list of the head, which is why the head ends in a newline and this has no
// blank line before it. The quotes follow `after` in statement_note.
constexpr std::string_view kCancelRulesInTransaction =
    "- inside a transaction the note goes on \"..., and the transaction takes no\n"
    "  more statements: roll it back\" (the stop reached the statement while it\n"
    "  ran, or it failed: only rollback() is taken), or \"..., and this cancel\n"
    "  stopped nothing else: the transaction is still open\" (it had run: go on;\n"
    "  a later statement's own outcome tells whether the transaction ends).\n";
constexpr std::string_view kCancelRulesCommit =
    "- during commit(): cancelled before COMMIT went out, nothing was committed\n"
    "  (no note); once it went out the note says \"...: the transaction was\n"
    "  rolled back, nothing of it was committed\", \"...: the transaction was\n"
    "  committed\", or, the connection lost, \"...: whether the transaction was\n"
    "  committed is unknown\". Retry only a transaction that was not committed.\n";
constexpr std::string_view kCancelRulesTail =
    "\n"
    "A cancel that comes once the call has ended, before the awaiting task\n"
    "resumed, notes \"... had completed when the call was cancelled: ...\".";

using Fate = pgcon::SendGate::Fate;

// SQLSTATE query_canceled: the server's answer to a cancel request.
constexpr std::string_view kQueryCanceled = "57014";
// The pool's own refusal, in the server's form, of a pooled statement that
// left a transaction block open: the block was rolled back.
constexpr std::string_view kLeftBlockOpen = "25001";
// The refusal of a COMMIT whose transaction had failed: rolled back instead.
constexpr std::string_view kRolledBackInstead = "25P02";

// `what` is "the statement" or "COMMIT" and can open the sentence. With SQLSTATE 57014 the result
// is "the server stopped the statement"; any other error, or one without a SQLSTATE, gives "the
// statement failed (message)". PostgreSQL also reports a statement timeout as 57014, so that reads
// as stopped too.
std::string why(const pgcon::Error& error, std::string_view what) {
    const auto state = error.sqlstate();
    if (state && *state == kQueryCanceled) return fmt::format("the server stopped {}", what);
    return fmt::format("{} failed ({})", what, error.pg_message());
}

// `in_transaction`: the statement ran inside a transaction block, which
// `open` tells whether it takes further statements after it.
std::string statement_note(Fate fate, const pgcon::Error* error, bool in_transaction, bool open) {
    // Inside a block that goes on, the stop reached none of the statement's
    // commands (it came once they had ended): it stopped nothing, and a later
    // statement's own outcome tells whether the block ends.
    const std::string_view after = !in_transaction ? ""
                                   : open          ? ", and this cancel stopped nothing else: the transaction is still open"
                                                   : ", and the transaction takes no more statements: roll it back";
    switch (fate) {
        case Fate::Completed:
            // A completed statement counts as having taken effect even if the call ended with an
            // error, since the fate outranks the error. The one exception is 25001, where the
            // block the statement opened was rolled back.
            if (error == nullptr || !error->sqlstate() || *error->sqlstate() != kLeftBlockOpen) {
                // A block that is no longer open gets a shorter ending than `after`, because "in
                // the transaction" has just named it: "it took effect in the transaction, which
                // takes no more statements: roll it back".
                return fmt::format("the statement had completed before it could be stopped: it took effect{}{}",
                                   in_transaction ? " in the transaction" : "",
                                   in_transaction && !open ? ", which takes no more statements: roll it back" : after);
            }
            return fmt::format("{}: it did nothing", why(*error, "the statement"));
        case Fate::Refused:
            // Without an error there is no reason to quote, so this joins Sent and Cut in the
            // wording below the switch.
            if (error == nullptr) break;
            return fmt::format("{}: it did nothing{}", why(*error, "the statement"), after);
        case Fate::NotSent: return fmt::format("the statement was not sent: it did nothing{}", after);
        case Fate::Sent:
        case Fate::Cut: break;
    }
    // PostgreSQL rolls back an open block when its session ends, so the outcome is known here;
    // outside a block the statement may have committed on its own.
    if (in_transaction) return "the connection was lost while the statement ran: the server rolled the transaction back";
    return "the connection was lost while the statement ran: whether it took effect is unknown";
}

std::string commit_note(Fate fate, const pgcon::Error* error) {
    constexpr std::string_view kRolledBack = "the transaction was rolled back, nothing of it was committed";
    switch (fate) {
        case Fate::Completed:
            if (error == nullptr) return "COMMIT had completed before it could be stopped: the transaction "
                                         "was committed";
            // Completed alone does not prove a commit: ending a failed transaction rolls it back,
            // and this SQLSTATE is what tells the two apart.
            if (error->sqlstate() && *error->sqlstate() == kRolledBackInstead) {
                return fmt::format("the transaction had failed: {}", kRolledBack);
            }
            // Unlike in statement_note, another error after completion is not taken as success:
            // the note says unknown, so that nobody retries a transaction that may be committed.
            break;
        case Fate::Refused:
            if (error == nullptr) break;
            return fmt::format("{}: {}", why(*error, "COMMIT"), kRolledBack);
        case Fate::NotSent: return fmt::format("COMMIT was not sent: {}", kRolledBack);
        case Fate::Sent:
        case Fate::Cut: break;
    }
    return "the connection was lost during COMMIT: whether the transaction was committed is unknown";
}

}  // namespace

// The views returned point at string literals, so they stay valid without an owner.
std::string_view completed_note(Sent sent) {
    switch (sent) {
        case Sent::Alone: break;
        case Sent::InTransaction:
            return "the statement had completed when the call was cancelled: it took effect in the transaction";
        case Sent::Commit: return "COMMIT had completed when the call was cancelled: the transaction was committed";
    }
    return "the statement had completed when the call was cancelled: it took effect";
}

std::string_view with_cancel_rules(std::string_view doc, Sent sent) {
    static std::mutex mutex;
    static std::deque<std::string> made;  // never moved: the views stay valid
    // Built before the lock is taken, so the mutex covers only the insertion. For Sent::Alone the
    // middle part is empty and the tail follows the head directly.
    std::string text = fmt::format("{}\n\n{}{}{}", doc, kCancelRulesHead,
                                   sent == Sent::InTransaction ? kCancelRulesInTransaction
                                   : sent == Sent::Commit      ? kCancelRulesCommit
                                                               : std::string_view(),
                                   kCancelRulesTail);
    const std::lock_guard lock(mutex);
    // Nothing looks for an earlier copy: each call adds a string that is never freed, so call this
    // once per docstring, as from a static initializer.
    return made.emplace_back(std::move(text));
}

// Call it once the outcome is known, as the gate's state at this moment decides the note.
std::string stop_note(pgcon::SendGate& gate, Sent sent, const pgcon::Error* error) {
    const Fate fate = gate.fate();
    switch (sent) {
        // The last argument has no effect here: statement_note looks at `open` only inside a
        // transaction.
        case Sent::Alone: return statement_note(fate, error, false, false);
        case Sent::InTransaction: return statement_note(fate, error, true, gate.transaction_open());
        case Sent::Commit: return commit_note(fate, error);
    }
    return statement_note(fate, error, false, false);
}

}  // namespace zorva::py
