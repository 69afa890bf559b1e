#pragma once
// A row source of the SQL: where its rows come from, the type they hold and the
// alias they are read under. Where the rows come from is a value of its own kind
// (a table, the rows of one of the statement's CTEs, the enclosing row), so the
// compiler and the SQL writer agree on it by type rather than by a name's text.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zorva::ir {

// One concrete type whose rows belong to an interface or supertype.
struct IrPolyImplementor {
    std::string type_name;
    std::string table;
    std::string module;
};

struct IrPolyFanout {
    std::vector<IrPolyImplementor> implementors;
    std::vector<std::string> columns;  // selected by every branch after the type name
};

// One row source in the SQL, read under an alias.
struct IrSource {
    // A table of the schema, by module (the PostgreSQL schema) and name.
    struct Table {
        std::string module;
        std::string name;
    };
    // The rows of the statement's CTE `name`.
    struct Cte {
        std::string name;
    };
    // The enclosing row `name` of a correlated sub-select (a trigger's NEW or OLD,
    // a statement's own row).
    struct LoopRow {
        std::string name;
    };
    using From = std::variant<Table, Cte, LoopRow>;

    std::string type_name;
    From from;
    std::string alias;  // "t{}"
    std::optional<IrPolyFanout> poly;

    const Table* table() const { return std::get_if<Table>(&from); }
    const Cte* cte() const { return std::get_if<Cte>(&from); }
    const LoopRow* loop_row() const { return std::get_if<LoopRow>(&from); }
};

}  // namespace zorva::ir
