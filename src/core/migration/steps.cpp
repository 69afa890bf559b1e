#include "core/migration/steps.hpp"

#include <optional>

#include "common/text/white_space.hpp"

namespace zorva::migration {
namespace {

constexpr auto npos = std::string_view::npos;

// Where the marker lines stand as the server reads the body: a line of its own between
// statements, not a line of a dollar-quoted body, a literal, a quoted name or a block comment,
// where the server would take it for part of that and a cut there would leave both halves unclosed.
// The body is read with standard strings, the server's default, so that a body's steps, which
// its recorded progress counts, are the same on every connection.
class MarkerReader {
public:
    explicit MarkerReader(std::string_view body) : body_(body), lexer_(body) { token_ = lexer_.next(); }

    // Whether the line starting at `at` lies between tokens; asked in increasing order of `at`.
    bool between_statements(std::size_t at) {
        while (token_ && token_->end <= at) {
            gap_ = token_->end;
            token_ = lexer_.next();
        }
        if (token_ && token_->begin < at) return false;
        // Only white space and comments since the last token: still inside a block comment?
        sql::SqlLexer gap(body_.substr(gap_, at - gap_));
        while (gap.next()) {
        }
        return !gap.comment_unterminated();
    }

private:
    std::string_view body_;
    sql::SqlLexer lexer_;
    std::optional<sql::Lexeme> token_;
    std::size_t gap_ = 0;  // where the last token before the line ended
};

}  // namespace

std::vector<Step> parse_steps(std::string_view body) {
    std::vector<Step> steps;
    Step current;
    MarkerReader markers(body);
    std::size_t at = 0;
    while (at < body.size()) {
        const std::size_t lf = body.find('\n', at);
        const std::size_t len = lf == npos ? body.size() - at : lf + 1 - at;
        const std::string_view line = body.substr(at, len);
        const std::string_view trimmed = text::trim_white_space(line);
        if ((trimmed == kStepMarker || trimmed == kNonTransactionalStepMarker) && markers.between_statements(at)) {
            steps.push_back(std::move(current));
            current = Step{trimmed == kStepMarker, {}};
        } else {
            current.sql.append(line);
        }
        at += len;
    }
    steps.push_back(std::move(current));
    return steps;
}

std::vector<std::string> split_statements(std::string_view sql, sql::LexOptions options) {
    std::vector<std::string> out;
    std::size_t start = 0;
    auto emit = [&](std::size_t end) {
        const std::string_view stmt = text::trim_white_space(sql.substr(start, end - start));
        if (!stmt.empty()) out.emplace_back(stmt);
    };
    sql::SqlLexer lexer(sql, options);
    sql::StatementEnds ends;
    while (const auto t = lexer.next()) {
        // A literal, name or dollar-quoted body that never closes holds the rest of the text:
        // cut there, a function's body would run as fragments.
        if (t->unterminated) break;
        if (ends.ends(sql, *t)) {
            emit(t->begin);
            start = t->end;
        }
    }
    emit(sql.size());
    return out;
}

}  // namespace zorva::migration
