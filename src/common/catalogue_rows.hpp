#pragma once
// The rows that live introspection reads from a database's catalogue, reduced to plain
// values: the migration runner runs the catalogue queries and fills this
// (migrate/catalogue.hpp), the compile road turns it into a database-state snapshot
// (core/live_state/state_from_catalogue.hpp). Plain data, standard library only: both
// roads read it, so it lives below them.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zorva::live_state {

// One value as introspection reads it: a text (name, text and the information schema's
// character types), a boolean, or anything else, NULL included, which no field accepts.
using Field = std::variant<std::monostate, std::string, bool>;

// Column 0 of one row: the fields of a record, or a single value that is not one.
struct Row {
    bool is_record = false;
    std::vector<Field> fields{};  // a record's fields in order; otherwise the one value
    friend bool operator==(const Row&, const Row&) = default;
};

// One ordinary table found by the table query, named as the database spells it, with
// the rows of its own queries.
struct TableRows {
    std::string schema{};
    std::string name{};
    std::vector<Row> columns{};
    std::vector<Row> foreign_keys{};
    std::vector<Row> indexes{};
    std::vector<Row> checks{};
    std::vector<Row> primary_key{};  // a column name a row, in key order
    // The column it is partitioned by range of, empty for an ordinary table, the key's
    // definition for any other partitioning; none where the query gave none.
    std::optional<std::string> partition_by{};
    friend bool operator==(const TableRows&, const TableRows&) = default;
};

// Each query's rows in the order the server returned them.
struct CatalogueRows {
    std::vector<Row> schemas{};
    std::vector<Row> enums{};
    std::vector<Row> domains{};
    std::vector<Row> composites{};
    std::vector<Row> domain_checks{};
    std::vector<TableRows> tables{};
    std::vector<Row> sequences{};
    std::vector<Row> views{};
    std::vector<Row> functions{};
    std::vector<Row> triggers{};
    std::vector<Row> extensions{};
    // Objects a snapshot leaves out although the queries above find them: partitions,
    // and what extensions own.
    std::vector<Row> left_out{};
    friend bool operator==(const CatalogueRows&, const CatalogueRows&) = default;
};

}  // namespace zorva::live_state
