/*
 * Reduces the text of a view or function to a hash of what it defines, so that two spellings of it
 * can match. The text is cut into tokens, an SqlCursor walks them through the one expected shape,
 * and the parts found go into a Form in a fixed order, whose hash is the result. A step that does
 * not fit gives no hash at all, and holds_definition then relies on the plain text hash. Hashes
 * may already be recorded in a state, so changing what is added, or its order, makes those stop
 * matching.
 */
#include "core/diff/definition_hash.hpp"

#include <span>
#include <vector>

#include "core/diff/ddl_hash.hpp"
#include "core/diff/sql_tokens.hpp"
#include "core/schema/pg_type_spelling.hpp"

namespace zorva::diff {
namespace {

using Tokens = SqlCursor::Tokens;

// Length-prefixed texts: no two different lists of texts write the same form.
class Form {
public:
    explicit Form(std::string_view kind) { add(kind); }

    // The size is in bytes, and an empty text still writes 0: and so keeps its place. The texts ab
    // and c give 2:ab1:c, while a and bc give 1:a2:bc.
    void add(std::string_view text) {
        out_ += std::to_string(text.size());
        out_ += ':';
        out_ += text;
    }
    void add(std::size_t n) { add(std::to_string(n)); }

    std::string hash() const { return ddl_hash(out_); }

private:
    std::string out_;
};

// `tokens` cut at the commas at parenthesis depth 0; nothing for no tokens.
std::vector<Tokens> split_at_commas(Tokens tokens) {
    std::vector<Tokens> out;
    // Without this an empty list would come back as one empty piece, and a function without
    // parameters would be refused by add_parameters.
    if (tokens.empty()) return out;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].is_symbol("(")) ++depth;
        if (tokens[i].is_symbol(")")) --depth;
        // A comma inside a modifier does not cut: in a numeric(10,2), b text the first comma is
        // met at depth 1, so two pieces come out.
        if (depth == 0 && tokens[i].is_symbol(",")) {
            out.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(tokens.subspan(start));
    return out;
}

// A type as the catalogue names it where it prints a function: without its modifier, which
// PostgreSQL does not keep for a function's parameters and result. A type of the user's
// schemas is its name, behind its schema unless that is public (the catalogue's search path).
std::string type_form(std::string_view text, Tokens tokens) {
    if (tokens.empty()) return {};
    bool named = false;
    for (const SqlToken& t : tokens) named = named || t.kind == SqlToken::Kind::QuotedName || t.is_symbol(".");
    std::string out;
    if (named) {
        std::vector<std::string> parts;
        bool array = false;
        int depth = 0;
        for (const SqlToken& t : tokens) {
            if (t.is_symbol("(")) ++depth;
            if (t.is_symbol(")")) --depth;
            if (depth > 0 || t.is_symbol(")") || t.is_symbol(".")) continue;
            if (t.is_symbol("[") || t.is_symbol("]")) {
                array = true;
                continue;
            }
            parts.push_back(t.text);
        }
        // With public.mood[] the parts are public and mood, and the result is mood[]; shop.mood
        // keeps both parts. Several pairs of brackets also end as one [], as PostgreSQL does not
        // tell array types apart by their number of dimensions.
        if (parts.size() > 1 && parts.front() == "public") parts.erase(parts.begin());
        for (const auto& part : parts) {
            if (!out.empty()) out += '.';
            out += part;
        }
        if (array) out += "[]";
        return out;
    }
    const std::string canonical =
        schema::canonical_pg_type(text.substr(tokens.front().begin, tokens.back().end - tokens.front().begin));
    int depth = 0;
    for (const char c : canonical) {
        if (c == '(') ++depth;
        // An opening parenthesis raises the depth before this test and a closing one lowers it
        // after, so both are dropped with what they enclose. The space test joins the gap left
        // behind: timestamp (3) with time zone becomes timestamp with time zone.
        if (depth == 0 && !(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
        if (c == ')') --depth;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The form of the view's SELECT list and table, branch by branch.
bool add_branches(SqlCursor& c, Form& form) {
    struct Column {
        const SqlToken* qualifier = nullptr;
        std::string name;
        std::string output;
    };
    do {
        if (!c.word("select")) return false;
        std::vector<Column> columns;
        do {
            const SqlToken* first = c.name();
            if (first == nullptr) return false;
            Column column;
            if (c.symbol(".")) {
                const SqlToken* second = c.name();
                if (second == nullptr) return false;
                column.qualifier = first;
                column.name = second->text;
            } else {
                column.name = first->text;
            }
            if (c.word("as")) {
                const SqlToken* output = c.name();
                if (output == nullptr) return false;
                column.output = output->text;
            } else {
                // The texts id and id AS id thus give the same form.
                column.output = column.name;
            }
            columns.push_back(std::move(column));
        } while (c.symbol(","));
        if (!c.word("from")) return false;
        const SqlToken* first = c.name();
        if (first == nullptr) return false;
        std::string schema = "public";
        std::string table = first->text;
        if (c.symbol(".")) {
            const SqlToken* second = c.name();
            if (second == nullptr) return false;
            schema = first->text;
            table = second->text;
        }
        form.add(schema);
        form.add(table);
        form.add(columns.size());
        for (const auto& column : columns) {
            // The catalogue qualifies a column by its table when the query reads more than one.
            if (column.qualifier != nullptr && column.qualifier->text != table) return false;
            form.add(column.name);
            form.add(column.output);
        }
        // A plain UNION removes duplicate rows, which UNION ALL does not, so it leaves the loop
        // and gives no form. Clauses after the table, such as WHERE, stay unread here and fail the
        // caller's done() check.
        if (!c.word("union")) return true;
    } while (c.word("all"));
    return false;
}

bool add_parameters(std::string_view text, Tokens list, Form& form) {
    const auto parameters = split_at_commas(list);
    form.add(parameters.size());
    for (Tokens p : parameters) {
        if (p.empty()) return false;
        std::string mode;
        for (const std::string_view m : {"in", "out", "inout", "variadic"}) {
            // IN is the default mode and leaves no trace, so IN x integer and x integer agree. The
            // size test keeps a lone token as the type.
            if (p.front().is_word(m) && p.size() > 1) {
                if (m != "in") mode = m;
                p = p.subspan(1);
                break;
            }
        }
        std::string name;
        if (p.size() > 1 && p.front().is_name()) {
            name = p.front().text;
            p = p.subspan(1);
        }
        // A default is kept as written.
        std::size_t type_end = 0;
        while (type_end < p.size() && !p[type_end].is_word("default") && !p[type_end].is_symbol("=")) ++type_end;
        // Each parameter adds four texts, empty ones included, so a missing name cannot shift a
        // type into its place.
        form.add(mode);
        form.add(name);
        form.add(type_form(text, p.first(type_end)));
        const Tokens rest = p.subspan(type_end);
        form.add(rest.empty() ? std::string_view() : text.substr(rest.front().begin, rest.back().end - rest.front().begin));
    }
    return true;
}

std::string result_form(std::string_view text, Tokens result) {
    if (!result.empty() && result.front().is_word("setof")) return "setof " + type_form(text, result.subspan(1));
    // The three tokens taken off are TABLE and the two outer parentheses; what lies between is
    // read as columns, each a name and a type.
    if (result.size() > 2 && result.front().is_word("table") && result[1].is_symbol("(") && result.back().is_symbol(")")) {
        std::string out = "table(";
        for (Tokens column : split_at_commas(result.subspan(2, result.size() - 3))) {
            if (out.back() != '(') out += ", ";
            if (!column.empty() && column.front().is_name()) {
                out += column.front().text;
                column = column.subspan(1);
            }
            out += ' ';
            out += type_form(text, column);
        }
        return out + ")";
    }
    return type_form(text, result);
}

// RETURNS has no closing mark, so the result type runs until one of these words. An attribute
// missing from the list would be read as part of the type; AS is in it for a function that goes
// straight to its body.
bool is_attribute_word(const SqlToken& t) {
    for (const std::string_view w : {"language", "immutable", "stable", "volatile", "strict", "called", "returns",
                                     "security", "external", "leakproof", "not", "parallel", "cost", "rows", "support",
                                     "set", "window", "transform", "as"}) {
        if (t.is_word(w)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> view_definition_hash(std::string_view text) {
    const auto tokens = sql_tokens(text);
    if (!tokens) return std::nullopt;
    SqlCursor c(*tokens);
    if (c.word("create")) {
        // OR may be left out, but once read it must be followed by REPLACE. The view's name is
        // read past and not hashed, so a bare SELECT and the same one behind CREATE VIEW agree.
        if (c.word("or") && !c.word("replace")) return std::nullopt;
        if (!c.word("view") || !c.qualified_name() || !c.word("as")) return std::nullopt;
    }
    Form form("view");
    if (!add_branches(c, form)) return std::nullopt;
    c.symbol(";");
    if (!c.done()) return std::nullopt;
    return form.hash();
}

std::optional<std::string> function_definition_hash(std::string_view text) {
    const auto tokens = sql_tokens(text);
    if (!tokens) return std::nullopt;
    SqlCursor c(*tokens);
    if (!c.word("create")) return std::nullopt;
    if (c.word("or") && !c.word("replace")) return std::nullopt;
    if (!c.word("function") || !c.qualified_name() || !c.symbol("(")) return std::nullopt;
    const Tokens parameters = c.until([](const SqlToken& t) { return t.is_symbol(")"); });
    if (!c.symbol(")") || !c.word("returns")) return std::nullopt;
    const Tokens result = c.until(is_attribute_word);
    const Tokens attributes = c.until([](const SqlToken& t) { return t.is_word("as"); });
    if (!c.word("as")) return std::nullopt;
    const SqlToken* body = c.take();
    if (body == nullptr || body->kind != SqlToken::Kind::DollarBody) return std::nullopt;
    c.symbol(";");
    if (!c.done() || result.empty()) return std::nullopt;

    Form form("function");
    if (!add_parameters(text, parameters, form)) return std::nullopt;
    form.add(result_form(text, result));
    // The catalogue prints the language in lower case, and no volatility for the default one.
    std::string language;
    std::string volatility = "volatile";
    std::vector<std::string> others;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const SqlToken& t = attributes[i];
        if (t.is_word("language") && i + 1 < attributes.size()) {
            language = attributes[++i].text;
        } else if (t.is_word("immutable") || t.is_word("stable") || t.is_word("volatile")) {
            volatility = t.text;
        } else {
            // These stay in the order written, so the same attributes in another order give
            // another hash, while the place of the language and the volatility among them does not
            // matter.
            others.push_back(t.text);
        }
    }
    form.add(language);
    form.add(volatility);
    form.add(others.size());
    for (const auto& other : others) form.add(other);
    form.add(body->text);
    return form.hash();
}

DefinitionHashes view_hashes(std::string_view ddl) { return {ddl_hash(ddl), view_definition_hash(ddl)}; }

DefinitionHashes function_hashes(std::string_view ddl) { return {ddl_hash(ddl), function_definition_hash(ddl)}; }

bool holds_definition(const std::string& body_hash, const std::optional<std::string>& definition_hash,
                      const DefinitionHashes& target) {
    if (body_hash == target.body) return true;
    // Both sides need a normal form: two definitions without one are not equal on that account.
    return definition_hash && target.normal && *definition_hash == *target.normal;
}

}  // namespace zorva::diff
