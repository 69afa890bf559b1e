#include "core/migration/steps.hpp"

#include "common/text/white_space.hpp"

namespace zorva::migration {
namespace {

constexpr auto npos = std::string_view::npos;

}  // namespace

std::vector<Step> parse_steps(std::string_view body) {
    std::vector<Step> steps;
    Step current;
    while (!body.empty()) {
        const std::size_t lf = body.find('\n');
        const std::size_t len = lf == npos ? body.size() : lf + 1;
        const std::string_view line = body.substr(0, len);
        body.remove_prefix(len);
        const std::string_view trimmed = text::trim_white_space(line);
        if (trimmed == kStepMarker || trimmed == kNonTransactionalStepMarker) {
            steps.push_back(std::move(current));
            current = Step{trimmed == kStepMarker, {}};
        } else {
            current.sql.append(line);
        }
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
    while (const auto t = lexer.next()) {
        // A literal, name or dollar-quoted body that never closes holds the rest of the text:
        // cut there, a function's body would run as fragments.
        if (t->unterminated) break;
        if (sql::is_symbol(sql, *t, ";")) {
            emit(t->begin);
            start = t->end;
        }
    }
    emit(sql.size());
    return out;
}

}  // namespace zorva::migration
