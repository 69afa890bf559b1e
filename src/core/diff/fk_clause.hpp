#pragma once
// What a foreign key does when its target row is deleted, in one spelling for every producer of
// a snapshot: the action ("NO ACTION", "RESTRICT", "CASCADE", "SET NULL" or "SET DEFAULT"),
// followed by " DEFERRABLE" or " DEFERRABLE INITIALLY DEFERRED" when the check may wait.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::diff {

// The clause of a key written with `suffix` after its REFERENCES, as the export writes it
// (" ON DELETE SET NULL", " DEFERRABLE INITIALLY DEFERRED", or nothing); none for a suffix
// that says anything else.
std::optional<std::string> fk_clause_of_suffix(std::string_view suffix);

// The clause of a key as the catalogue holds it: pg_constraint's confdeltype ('a', 'r', 'c',
// 'n' or 'd'), condeferrable and condeferred; none for another deletion type.
std::optional<std::string> fk_clause_of_catalogue(std::string_view deletion_type, bool deferrable, bool deferred);

// The suffix that writes a key with `clause` again; empty for a plain NO ACTION key.
std::string fk_suffix_of_clause(std::string_view clause);

}  // namespace zorva::diff
