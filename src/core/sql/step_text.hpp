#pragma once
// The pieces of text every writer of WITH steps uses: one step around its body, a
// list of steps grown by another, a body moved four spaces to the right.
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_quote.hpp"

namespace zorva::sql {

// "{name}" AS (\n{body}\n)
inline std::string step(std::string_view name, const std::string& body) { return qi(name) + " AS (\n" + body + "\n)"; }

inline void append_all(std::vector<std::string>& out, std::vector<std::string> more) {
    for (auto& s : more) out.push_back(std::move(s));
}

// A generated step name: the prefix, the suffix and the position.
inline std::string numbered(std::string_view prefix, std::string_view suffix, std::size_t i) {
    std::string out(prefix);
    out += suffix;
    out += std::to_string(i);
    return out;
}

// Every line break followed by four spaces.
inline std::string indented(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

}  // namespace zorva::sql
