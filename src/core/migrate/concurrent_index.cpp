#include "core/migrate/concurrent_index.hpp"

#include <array>
#include <cstddef>

#include "common/text/utf8.hpp"
#include "common/text/white_space.hpp"

namespace zorva::migrate {
namespace {

// The first `n` words of the text; fewer when it has fewer.
template <std::size_t N>
std::size_t first_words(std::string_view text, std::array<std::string_view, N>& words) {
    std::size_t count = 0;
    std::size_t pos = 0;
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size() && count < N) {
        const auto c = text::decode_utf8(text, pos);
        const std::size_t len = c ? c->length : 1;
        if (c && text::is_white_space(c->code)) {
            if (word_start != std::string_view::npos) {
                words[count++] = text.substr(word_start, pos - word_start);
                word_start = std::string_view::npos;
            }
        } else if (word_start == std::string_view::npos) {
            word_start = pos;
        }
        pos += len;
    }
    if (word_start != std::string_view::npos && count < N) words[count++] = text.substr(word_start);
    return count;
}

bool is_keyword(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::optional<std::string> concurrent_index_name(std::string_view statement) {
    std::array<std::string_view, 7> words{};
    const std::size_t count = first_words(statement, words);
    if (count < 4 || !is_keyword(words[0], "CREATE") || !is_keyword(words[1], "INDEX") ||
        !is_keyword(words[2], "CONCURRENTLY")) {
        return std::nullopt;
    }
    std::string_view name_word = words[3];
    if (is_keyword(words[3], "IF")) {
        if (count < 7 || !is_keyword(words[4], "NOT") || !is_keyword(words[5], "EXISTS")) return std::nullopt;
        name_word = words[6];
    }
    if (name_word.starts_with('"')) name_word.remove_prefix(1);
    std::size_t end = 0;
    while (end < name_word.size() && is_name_char(name_word[end])) ++end;
    if (end == 0) return std::nullopt;
    return std::string(name_word.substr(0, end));
}

}  // namespace zorva::migrate
