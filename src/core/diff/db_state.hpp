#pragma once
// A snapshot of a PostgreSQL catalogue reduced to what the schema diff compares: what a
// database holds (introspection), what a schema implies, or what was stored as JSON beside an
// applied migration. Plain values: a copy is a deep copy, lists keep their producer's order,
// and nothing here sorts, merges or de-duplicates.
//
// Every `schema` field, and DbForeignKey::ref_schema, holds a module name: the PostgreSQL
// schema "public" is the module "default" (the quoting rule maps it back when DDL is written).
// All other names are bare catalogue names, compared byte for byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::diff {

struct DbColumn {
    std::string name{};
    std::string pg_type{};  // as format_type spells it, modifier included
    bool nullable = false;
    bool is_generated = false;                  // a stored generated column
    std::optional<std::string> column_default{};  // never set for a generated column
    friend bool operator==(const DbColumn&, const DbColumn&) = default;
};

// A single-column foreign key.
struct DbForeignKey {
    std::string constraint_name{};
    std::string local_column{};
    std::string ref_schema{};
    std::string ref_table{};
    // What deleting the target row does (see fk_clause.hpp); none where it is not known, as in
    // snapshots stored before it was recorded. Two keys are compared on it only when both know it.
    std::optional<std::string> on_delete{};
    friend bool operator==(const DbForeignKey&, const DbForeignKey&) = default;
};

// Any index but the primary key's.
struct DbIndex {
    std::string name{};
    bool is_unique = false;
    std::string method{};                    // "btree", "hnsw", "gin", ...
    std::vector<std::string> columns{};      // named key columns; expression positions are left out
    std::optional<std::string> predicate{};  // the partial-index condition
    std::optional<std::string> key{};        // a schema-declared index's key text, never from a database
    // The whole definition as the catalogue prints it (pg_get_indexdef): set for an index read
    // from a database, where nothing tells whether this module made it; none for one a state
    // records (a schema implies it, or a snapshot stored from one), which this module made.
    std::optional<std::string> definition{};
    friend bool operator==(const DbIndex&, const DbIndex&) = default;
};

struct DbCheck {
    std::string constraint_name{};
    // The condition: an expression constraint's compiled SQL where a schema implies it (none for
    // a property's check, whose name hashes its text), the catalogue's text (pg_get_expr) where
    // it is read from a database; none in snapshots stored before it was recorded. The diff
    // compares two checks of one name by it only when both know it.
    std::optional<std::string> definition{};
    friend bool operator==(const DbCheck&, const DbCheck&) = default;
};

struct DbTable {
    std::string schema{};
    std::string name{};
    std::vector<DbColumn> columns{};
    std::vector<DbForeignKey> foreign_keys{};
    std::vector<DbIndex> indexes{};
    std::vector<DbCheck> checks{};
    std::vector<std::string> triggers{};  // user triggers only
    // What a failed or cancelled CREATE INDEX CONCURRENTLY left: not an index of the table (its
    // rows are not all in it), kept apart so that a diff drops it. Read from a database only.
    std::vector<std::string> invalid_indexes{};
    // When the table's cache trigger fires, in the words of export::kCacheTriggerFiring: the
    // trigger keeps its name whatever its events, so a diff compares these too. None for a table
    // without it, and where not known (a snapshot stored before they were recorded).
    std::optional<std::string> cache_trigger_firing{};
    // The column the table is partitioned by range of, empty for a table that is not partitioned
    // (one partitioned otherwise, by hand, holds the definition of its key). None where not known
    // (a snapshot stored before it was recorded).
    std::optional<std::string> partition_by{};
    // The primary key's columns in key order, empty for a table without one; none where not known
    // (a snapshot stored before it was recorded). A junction table keyed by "source" alone holds a
    // single link's target, one keyed by "source" and "target" a multi-link's.
    std::optional<std::vector<std::string>> primary_key{};
    friend bool operator==(const DbTable&, const DbTable&) = default;
};

struct DbEnum {
    std::string schema{};
    std::string name{};
    std::vector<std::string> members{};  // in sort order
    friend bool operator==(const DbEnum&, const DbEnum&) = default;
};

struct DbDomain {
    std::string schema{};
    std::string name{};
    std::vector<std::string> checks{};
    friend bool operator==(const DbDomain&, const DbDomain&) = default;
};

struct DbCompositeAttr {
    std::string name{};
    std::string pg_type{};
    friend bool operator==(const DbCompositeAttr&, const DbCompositeAttr&) = default;
};

// A free-standing composite type, not a table's row type.
struct DbComposite {
    std::string schema{};
    std::string name{};
    std::vector<DbCompositeAttr> attributes{};
    friend bool operator==(const DbComposite&, const DbComposite&) = default;
};

struct DbSequence {
    std::string schema{};
    std::string name{};
    friend bool operator==(const DbSequence&, const DbSequence&) = default;
};

// Views and functions are compared by the hash of their definition text (16 hex digits), or,
// where the state records it, by the hash of the definition's normal form (definition_hash.hpp),
// in which the text the export writes and the one the catalogue prints back for it agree. None
// where not recorded (a snapshot stored before it was) or where the text has no normal form.
struct DbView {
    std::string schema{};
    std::string name{};
    std::string body_hash{};
    std::optional<std::string> definition_hash{};
    friend bool operator==(const DbView&, const DbView&) = default;
};

// Identified by name alone, without argument types.
struct DbFunction {
    std::string schema{};
    std::string name{};
    std::string body_hash{};
    std::optional<std::string> definition_hash{};
    friend bool operator==(const DbFunction&, const DbFunction&) = default;
};

struct DbState {
    std::vector<std::string> schemas{};  // module names
    std::vector<DbTable> tables{};
    std::vector<DbEnum> enums{};
    std::vector<DbDomain> domains{};
    std::vector<DbComposite> composites{};
    std::vector<DbSequence> sequences{};
    std::vector<DbView> views{};
    std::vector<DbFunction> functions{};
    std::vector<std::string> extensions{};

    // Appends `trigger` to the first table, in list order, whose schema and name equal the
    // given ones byte for byte; does nothing when none does. A name already listed is listed
    // again: introspection reports each trigger once, and nothing here second-guesses it.
    void add_trigger(std::string_view schema, std::string_view table, std::string_view trigger);

    friend bool operator==(const DbState&, const DbState&) = default;
};

}  // namespace zorva::diff
