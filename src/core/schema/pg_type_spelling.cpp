/*
 * Turns the text of a PostgreSQL type into one canonical spelling, so that two texts can be
 * compared as plain strings. Array suffixes are stripped first; what is left, unless it holds a
 * double quote, is parsed into words and modifiers, and the joined words are looked up in a
 * constant table whose entry decides how the modifiers are printed. Nothing here reports an error:
 * a name the table lacks, or modifiers its entry refuses, gives the folded text back. The array
 * flag travels by reference, because a leading underscore can set it as well as a suffix, and "[]"
 * is appended last.
 */
#include "core/schema/pg_type_spelling.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "common/text/ascii.hpp"

namespace zorva::schema {
namespace {

// How a name takes its modifier, and what it means without one.
enum class Form {
    Plain,      // "name(m, ...)" as given, nothing without
    Bare,       // takes no modifier
    Numeric,    // (p) is (p,0)
    Character,  // none is (1)
    Bpchar,     // none stays "bpchar", which is unbounded; (n) is character(n)
    Bit,        // none is (1)
    Float,      // float(p): real up to 24 bits of precision, double precision up to 53
    Time,       // the modifier sits after the first word: "time(3) with time zone"
};

struct Spelling {
    // Compared byte for byte with words already folded and joined by single spaces, so an entry
    // with a capital or a double space would never match.
    std::string_view written;  // lower case, words one space apart
    // For Form::Time this must contain a space: spelled() cuts the name at the first one, and
    // substr would throw if there were none.
    std::string_view name;     // as format_type prints it
    Form form;
    // The catalogue's own type name, which with a leading underscore names its array type.
    bool internal;
};

// Names the catalogue spells otherwise, and the common ones it spells alike (listed so that
// their array types, "_text" and the like, are known too).
constexpr Spelling kSpellings[] = {
    {"bool", "boolean", Form::Bare, true},
    {"boolean", "boolean", Form::Bare, false},
    {"int2", "smallint", Form::Bare, true},
    {"smallint", "smallint", Form::Bare, false},
    {"int", "integer", Form::Bare, false},
    {"int4", "integer", Form::Bare, true},
    {"integer", "integer", Form::Bare, false},
    {"int8", "bigint", Form::Bare, true},
    {"bigint", "bigint", Form::Bare, false},
    {"float4", "real", Form::Bare, true},
    {"real", "real", Form::Bare, false},
    {"float8", "double precision", Form::Bare, true},
    {"double precision", "double precision", Form::Bare, false},
    {"float", "double precision", Form::Float, false},
    {"numeric", "numeric", Form::Numeric, true},
    {"decimal", "numeric", Form::Numeric, false},
    {"dec", "numeric", Form::Numeric, false},
    {"varchar", "character varying", Form::Plain, true},
    {"character varying", "character varying", Form::Plain, false},
    {"char varying", "character varying", Form::Plain, false},
    {"national character varying", "character varying", Form::Plain, false},
    {"national char varying", "character varying", Form::Plain, false},
    {"char", "character", Form::Character, false},
    {"character", "character", Form::Character, false},
    {"national character", "character", Form::Character, false},
    {"national char", "character", Form::Character, false},
    {"bpchar", "character", Form::Bpchar, true},
    {"bit", "bit", Form::Bit, true},
    {"varbit", "bit varying", Form::Plain, true},
    {"bit varying", "bit varying", Form::Plain, false},
    {"time", "time without time zone", Form::Time, true},
    {"time without time zone", "time without time zone", Form::Time, false},
    {"timetz", "time with time zone", Form::Time, true},
    {"time with time zone", "time with time zone", Form::Time, false},
    {"timestamp", "timestamp without time zone", Form::Time, true},
    {"timestamp without time zone", "timestamp without time zone", Form::Time, false},
    {"timestamptz", "timestamp with time zone", Form::Time, true},
    {"timestamp with time zone", "timestamp with time zone", Form::Time, false},
    {"interval", "interval", Form::Plain, true},
    {"text", "text", Form::Bare, true},
    {"uuid", "uuid", Form::Bare, true},
    {"json", "json", Form::Bare, true},
    {"jsonb", "jsonb", Form::Bare, true},
    {"bytea", "bytea", Form::Bare, true},
    {"date", "date", Form::Bare, true},
    {"inet", "inet", Form::Bare, true},
    {"cidr", "cidr", Form::Bare, true},
    {"macaddr", "macaddr", Form::Bare, true},
    {"money", "money", Form::Bare, true},
    {"xml", "xml", Form::Bare, true},
    {"oid", "oid", Form::Bare, true},
    {"tsvector", "tsvector", Form::Bare, true},
    {"tsquery", "tsquery", Form::Bare, true},
};

// Null for a name the table does not hold; otherwise a pointer into the constant table, valid for
// the whole run.
const Spelling* find_spelling(std::string_view written) {
    const auto* found = std::ranges::find(kSpellings, written, &Spelling::written);
    return found == std::end(kSpellings) ? nullptr : found;
}

// Folds ASCII letters only and ignores the locale, so the bytes of a UTF-8 name pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True for empty text as well, which is how strip_array accepts "[]" by the same test as "[3]".
bool all_digits(std::string_view s) {
    return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

// Only `s` is folded, so `word` must be given in lower case. The space before it is required: "int
// ARRAY" matches, while "myarray" and a lone "array" do not.
bool ends_with_word(std::string_view s, std::string_view word) {
    if (s.size() <= word.size() || !text::is_ascii_space(s[s.size() - word.size() - 1])) return false;
    return std::ranges::equal(s.substr(s.size() - word.size()), word, {}, lower);
}

// Strips every trailing array form ("[]", "[3]", " ARRAY"); true when there was one.
bool strip_array(std::string_view& s) {
    // Each pass trims and takes one suffix off the end: "int[3][4]" becomes "int[3]", then "int",
    // and the third pass returns true.
    bool array = false;
    while (true) {
        s = text::trim_ascii_space(s);
        if (s.ends_with(']')) {
            const auto open = s.rfind('[');
            if (open == std::string_view::npos ||
                !all_digits(text::trim_ascii_space(s.substr(open + 1, s.size() - open - 2)))) {
                // Brackets holding anything but digits are no array form and stay in the text; the
                // result still tells of suffixes removed by earlier passes.
                return array;
            }
            s = s.substr(0, open);
        } else if (ends_with_word(s, "array")) {
            // Removes the five letters of "array"; the space before them goes in the next pass's
            // trim.
            s.remove_suffix(5);
        } else {
            return array;
        }
        array = true;
    }
}

// A name read as words, one modifier list in parentheses and words after it.
struct Parsed {
    std::vector<std::string> before;
    // Absent when the text has no parentheses. When present it holds at least one item, since
    // parse refuses an empty one.
    std::optional<std::vector<std::string>> modifiers;
    std::vector<std::string> after;
};

// Reads "TIME (3) With Time Zone" as before {"time"}, modifiers {"3"} and after {"with", "time",
// "zone"}. None when there is no leading word, a parenthesis does not pair up or a second list
// follows.
std::optional<Parsed> parse(std::string_view s) {
    Parsed out;
    std::size_t i = 0;
    // Moves the shared position `i` past the words and leaves it on a parenthesis or at the end,
    // which is what the checks after each call look at.
    const auto words = [&](std::vector<std::string>& into) {
        while (i < s.size() && s[i] != '(' && s[i] != ')') {
            if (text::is_ascii_space(s[i])) {
                ++i;
                continue;
            }
            std::string word;
            while (i < s.size() && !text::is_ascii_space(s[i]) && s[i] != '(' && s[i] != ')') word += lower(s[i++]);
            into.push_back(std::move(word));
        }
    };
    words(out.before);
    if (out.before.empty()) return std::nullopt;
    if (i == s.size()) return out;
    if (s[i] != '(') return std::nullopt;
    // The list ends at the first closing parenthesis; a nested opening one is caught below, inside
    // the item that holds it.
    const auto close = s.find(')', i);
    if (close == std::string_view::npos) return std::nullopt;
    std::vector<std::string> modifiers;
    std::string_view list = s.substr(i + 1, close - i - 1);
    while (true) {
        const auto comma = list.find(',');
        const std::string_view item = text::trim_ascii_space(list.substr(0, comma));
        // Refuses "varchar()" and "numeric(10,)" alike: both leave an empty item after trimming.
        if (item.empty() || item.find('(') != std::string_view::npos) return std::nullopt;
        std::string folded;
        for (char c : item) folded += lower(c);
        modifiers.push_back(std::move(folded));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    out.modifiers = std::move(modifiers);
    i = close + 1;
    words(out.after);
    // Text can remain only where a further parenthesis stopped the words.
    if (i != s.size()) return std::nullopt;
    return out;
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Writes no space after the comma, so "numeric(10, 2)" and "numeric(10,2)" come out the same.
std::string modifier_text(const std::vector<std::string>& modifiers) {
    std::string out = "(";
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (i > 0) out += ',';
        out += modifiers[i];
    }
    return out + ")";
}

// The whole text must be one int: trailing characters and overflow both give none. A leading minus
// is accepted, so the caller has to check the range.
std::optional<int> number(std::string_view s) {
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// The catalogue's spelling of a known name with these modifiers; none when the combination is
// not one the name takes.
std::optional<std::string> spelled(const Spelling& s, const std::optional<std::vector<std::string>>& modifiers) {
    // Zero stands for "no modifier list", so the branches below dereference `modifiers` only when
    // the count is not zero.
    const std::size_t count = modifiers ? modifiers->size() : 0;
    const std::string name(s.name);
    switch (s.form) {
        case Form::Bare:
            if (count == 0) return name;
            return std::nullopt;
        case Form::Plain: return count == 0 ? name : name + modifier_text(*modifiers);
        case Form::Numeric:
            if (count == 1) return name + modifier_text({(*modifiers)[0], "0"});
            if (count <= 2) return count == 0 ? name : name + modifier_text(*modifiers);
            return std::nullopt;
        case Form::Character:
        case Form::Bit:
            if (count == 0) return name + "(1)";
            if (count == 1) return name + modifier_text(*modifiers);
            return std::nullopt;
        case Form::Bpchar:
            // The table's name for this entry is "character", which would read as a length of one
            // when bare, so the unbounded type keeps its own name.
            if (count == 0) return std::string("bpchar");
            if (count == 1) return name + modifier_text(*modifiers);
            return std::nullopt;
        case Form::Float: {
            if (count == 0) return name;
            const auto bits = count == 1 ? number((*modifiers)[0]) : std::nullopt;
            // float(24) gives "real" and float(25) "double precision", both without the modifier;
            // float(0), float(54) and float(x) are refused and left to the caller's fallback.
            if (!bits || *bits < 1 || *bits > 53) return std::nullopt;
            return std::string(*bits <= 24 ? "real" : "double precision");
        }
        case Form::Time: {
            if (count == 0) return name;
            if (count != 1) return std::nullopt;
            // "timestamp with time zone" with modifier 3 is cut at its first space into
            // "timestamp" and " with time zone", giving "timestamp(3) with time zone".
            const auto space = name.find(' ');
            return name.substr(0, space) + modifier_text(*modifiers) + name.substr(space);
        }
    }
    return std::nullopt;
}

// `array` says on entry whether a suffix was stripped, and is set here when the name itself is
// that of an array type.
std::string canonical_base(std::string_view base, bool& array) {
    auto parsed = parse(base);
    if (!parsed) return std::string(base);
    // A reference into `parsed`, so dropping the prefix reaches both the lookup and the fallback
    // at the end. The size check keeps a bare "pg_catalog." from becoming an empty word.
    auto& first = parsed->before.front();
    // Built-in types live in pg_catalog, which the catalogue never names.
    if (first.starts_with("pg_catalog.") && first.size() > 11) first.erase(0, 11);
    std::vector<std::string> words = parsed->before;
    // The words on both sides of the modifiers make one key, so "time(3) with time zone" finds the
    // entry "time with time zone".
    words.insert(words.end(), parsed->after.begin(), parsed->after.end());
    std::string name = join(words);
    const Spelling* spelling = find_spelling(name);
    if (spelling == nullptr && !array && name.starts_with('_')) {
        // "_int4" becomes integer with the array flag set. "_integer" is left as it is, because
        // only entries marked internal name an array type this way.
        if (const Spelling* element = find_spelling(std::string_view(name).substr(1)); element && element->internal) {
            spelling = element;
            array = true;
        }
    }
    if (spelling != nullptr) {
        if (auto text = spelled(*spelling, parsed->modifiers)) return std::move(*text);
    }
    // Fallback for an unknown name or refused modifiers: the parts keep their places and only case
    // and spacing change, so "Geometry ( Point , 4326 )" becomes "geometry(point,4326)".
    std::string out = join(parsed->before);
    if (parsed->modifiers) out += modifier_text(*parsed->modifiers);
    if (!parsed->after.empty()) out += " " + join(parsed->after);
    return out;
}

}  // namespace

std::string canonical_pg_type(std::string_view type) {
    std::string_view base = type;
    // Must run before the quote test and the parsing: it shortens `base` in place, and parse would
    // otherwise take the brackets for part of a word.
    bool array = strip_array(base);
    // Quoted names keep their case in PostgreSQL, so folding one could make two different types
    // look equal.
    std::string out = base.find('"') == std::string_view::npos ? canonical_base(base, array) : std::string(base);
    if (array) out += "[]";
    return out;
}

// "DECIMAL(10)" and "numeric(10, 0)" are equal here, both being "numeric(10,0)"; names the table
// lacks are compared by their folded text.
bool same_pg_type(std::string_view a, std::string_view b) { return canonical_pg_type(a) == canonical_pg_type(b); }

}  // namespace zorva::schema
