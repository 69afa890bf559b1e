#pragma once
// How identifiers, string literals, schema names and type discriminators are spelled in the
// generated SQL, the exported DDL and migrations alike, and in the few statements the
// execution road writes itself (LISTEN). Kept below both roads so that there is one rule.
// All helpers are pure and never fail.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::sql {

// An identifier in double quotes, embedded double quotes doubled.
std::string qi(std::string_view ident);

// A string literal that the server reads as `text` whatever the session's
// standard_conforming_strings: in single quotes with embedded single quotes doubled, and, when the
// text holds a backslash, as E'…' with each backslash doubled too. Nothing else is escaped.
std::string sql_str(std::string_view text);

// The PostgreSQL schema of a module: "public" for exactly `default`, else the module itself,
// quoted as an identifier.
std::string pg_schema(std::string_view module);

// A schema-qualified name: pg_schema(module) "." qi(name).
std::string qn(std::string_view module, std::string_view name);

// An object's type name as a text literal: sql_str(name) "::text".
std::string type_disc(std::string_view type_name);

// `body` between dollar quotes whose tag it does not hold: "$$" unless the body holds that (a
// string literal or a quoted name can), else the first of "$z$", "$z1$", "$z2$", … it does not.
std::string dollar_quote(std::string_view body);

// A section quoted with `quote` at the start of `s` (a string literal with ', a quoted name with
// "), in which the quote doubled stands for itself: its content, and `s` moved past it. None,
// and `s` unchanged, when `s` does not start with the quote or the section never closes.
std::optional<std::string> read_quoted(std::string_view& s, char quote);

// Reads a quoted type reference ("schema"."Name") back as schema::Name. Doubled quotes stay
// doubled and the schema public is not turned back into `default`; a text without a quote-dot
// separator comes back unchanged.
std::string pg_quoted_to_zorva(std::string_view quoted);

// A PostgreSQL type reference naming a type in one of the user's schemas.
struct QualifiedPgType {
    std::string name;       // module::Name, as pg_quoted_to_zorva gives it
    bool is_array = false;  // the reference ended in "[]"

    // The reference in `pg_type` when it is a quoted one (optionally followed by one "[]");
    // nothing for built-in types such as int8 or text[].
    static std::optional<QualifiedPgType> of(std::string_view pg_type);

    friend bool operator==(const QualifiedPgType&, const QualifiedPgType&) = default;
};

}  // namespace zorva::sql
