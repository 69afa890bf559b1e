#include "core/migration/steps.hpp"

#include "common/sql_quote.hpp"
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

std::vector<std::string> split_statements(std::string_view sql) {
    std::vector<std::string> out;
    const std::size_t n = sql.size();
    std::size_t start = 0;
    std::size_t i = 0;
    auto emit = [&](std::size_t end) {
        const std::string_view stmt = text::trim_white_space(sql.substr(start, end - start));
        if (!stmt.empty()) out.emplace_back(stmt);
    };

    while (i < n) {
        const char c = sql[i];
        const char next = i + 1 < n ? sql[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            // A doubled quote stands for itself; an unclosed section runs to
            // the end of the text.
            std::size_t j = i + 1;
            while (true) {
                j = sql.find(c, j);
                if (j == npos) {
                    j = n;
                    break;
                }
                if (j + 1 < n && sql[j + 1] == c) {
                    j += 2;
                    continue;
                }
                ++j;
                break;
            }
            i = j;
        } else if (c == '$') {
            const std::size_t tag_len = sql::dollar_tag_length(sql, i);
            if (tag_len == 0) {
                ++i;
                continue;
            }
            const std::size_t close = sql.find(sql.substr(i, tag_len), i + tag_len);
            if (close == npos) {
                // An unclosed body: splitting inside it would run fragments of
                // a function as statements, so the rest stays one statement.
                i = n;
                break;
            }
            i = close + tag_len;
        } else if (c == '-' && next == '-') {
            const std::size_t lf = sql.find('\n', i + 2);
            if (lf == npos) {
                i = n;
                break;
            }
            i = lf;
        } else if (c == '/' && next == '*') {
            std::size_t depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == ';') {
            emit(i);
            start = ++i;
        } else {
            ++i;
        }
    }
    emit(n);
    return out;
}

}  // namespace zorva::migration
