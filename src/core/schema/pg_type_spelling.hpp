#pragma once
// One spelling per PostgreSQL type: a schema may write int, int4 or integer, varchar(20) or
// character varying(20), timestamptz(3) or timestamp(3) with time zone, and the catalogue
// reads every one of them back as format_type prints it. Whoever compares type names (the
// schema diff against a database or a stored snapshot, the compiler against a declared
// column) compares the forms this gives, never the texts as written.
#include <string>
#include <string_view>

namespace zorva::schema {

// The type as format_type prints it: built-in names and their aliases become the catalogue's
// name ("int4" and "int" are "integer", "varchar(20)" is "character varying(20)", "char" is
// "character(1)", "numeric(10)" is "numeric(10,0)", "timetz(3)" is "time(3) with time zone",
// "float(10)" is "real"), unquoted words are folded to lower case as PostgreSQL folds them, and
// any array form ("[]", "[3][4]", " ARRAY", "_int4") becomes one trailing "[]". A name holding a
// double quote is only trimmed (and its array suffix normalised): what it names is the
// catalogue's business. Text that does not read as a type name comes back trimmed.
std::string canonical_pg_type(std::string_view type);

// Whether two type texts name the same type by their canonical forms.
bool same_pg_type(std::string_view a, std::string_view b);

}  // namespace zorva::schema
