#include "common/sql_quote.hpp"

namespace zorva::sql {
namespace {

std::string wrap_doubling(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string qi(std::string_view ident) { return wrap_doubling(ident, '"'); }

std::string sql_str(std::string_view text) {
    // A plain literal reads a backslash as an escape on a session whose standard_conforming_strings
    // is off; the escape form reads the same on every session.
    if (text.find('\\') == std::string_view::npos) return wrap_doubling(text, '\'');
    std::string out;
    out.reserve(text.size() + 4);
    out += "E'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += c;
        out += c;
    }
    out += '\'';
    return out;
}

std::string pg_schema(std::string_view module) { return qi(module == "default" ? "public" : module); }

std::string qn(std::string_view module, std::string_view name) {
    std::string out = pg_schema(module);
    out += '.';
    out += qi(name);
    return out;
}

std::string type_disc(std::string_view type_name) {
    std::string out = sql_str(type_name);
    out += "::text";
    return out;
}

std::string dollar_quote(std::string_view body) {
    // The server ends the quote at the first tag after the opening one, so the tag must not occur
    // earlier in body + tag: a body ending in "$" would close "$$" one character early.
    std::string out;
    const auto closes_at_end = [&](const std::string& tag) {
        out.assign(body);
        out += tag;
        return out.find(tag) == body.size();
    };
    std::string tag = "$$";
    for (unsigned n = 0; !closes_at_end(tag); ++n) tag = n == 0 ? "$z$" : "$z" + std::to_string(n) + "$";
    return tag + out;
}

std::optional<std::string> read_quoted(std::string_view& s, char quote) {
    if (s.empty() || s.front() != quote) return std::nullopt;
    std::string content;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] != quote) {
            content += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == quote) {
            content += quote;
            ++i;
        } else {
            s.remove_prefix(i + 1);
            return content;
        }
    }
    return std::nullopt;
}

std::string pg_quoted_to_zorva(std::string_view quoted) {
    std::string_view rest = quoted;
    while (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
    const auto sep = rest.find("\".");
    if (sep == std::string_view::npos) return std::string(quoted);
    const std::string_view module = rest.substr(0, sep);
    // The name starts past the quote, the dot and the name's opening quote; a text that ends
    // before that has an empty name.
    std::string_view name = sep + 3 <= rest.size() ? rest.substr(sep + 3) : std::string_view{};
    while (!name.empty() && name.back() == '"') name.remove_suffix(1);
    std::string out;
    out.reserve(module.size() + 2 + name.size());
    out += module;
    out += "::";
    out += name;
    return out;
}

std::optional<QualifiedPgType> QualifiedPgType::of(std::string_view pg_type) {
    bool is_array = false;
    if (pg_type.size() > 1 && pg_type.ends_with("[]")) {
        pg_type.remove_suffix(2);
        is_array = true;
    }
    if (pg_type.empty() || pg_type.front() != '"') return std::nullopt;
    return QualifiedPgType{pg_quoted_to_zorva(pg_type), is_array};
}

}  // namespace zorva::sql
