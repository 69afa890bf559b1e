#pragma once
// The normal form by which views and functions compare across the two spellings of one
// definition: the text the export writes, and the one PostgreSQL's catalogue prints back for it
// (pg_get_viewdef, pg_get_functiondef). The catalogue re-quotes names, folds and qualifies them
// by the search path, spells types its own way and drops what is a default; the normal form
// keeps what a definition means and nothing of how it was spelt, so that a database built from
// the export reads back as unchanged and any change to a body still shows.
//
// Only the shapes the export writes are read: a view that is a UNION ALL of plain column lists
// over one table each, and a function whose body is dollar-quoted. Anything else has no normal
// form and compares by its text alone.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::diff {

// Of a view's definition: "CREATE VIEW name AS SELECT ...;" as the export writes it, or the
// SELECT the catalogue prints (its unqualified tables are those of the schema public, as the
// catalogue queries set the search path).
std::optional<std::string> view_definition_hash(std::string_view text);

// Of a function's whole definition, "CREATE [OR REPLACE] FUNCTION ...", either spelling.
std::optional<std::string> function_definition_hash(std::string_view text);

// The two hashes of one definition text: ddl_hash of the text, and that of its normal form.
struct DefinitionHashes {
    std::string body{};
    std::optional<std::string> normal{};
};

DefinitionHashes view_hashes(std::string_view ddl);
DefinitionHashes function_hashes(std::string_view ddl);

// Whether the view or function a state records (its body hash and, where recorded, the hash of
// its normal form) is the one `target` defines: the same text, or the same normal form.
bool holds_definition(const std::string& body_hash, const std::optional<std::string>& definition_hash,
                      const DefinitionHashes& target);

}  // namespace zorva::diff
