#pragma once
// A row source of the SQL: where its rows come from, what they are and the
// alias they are read under. Where the rows come from is a value of its own kind
// (a table, the rows of one of the statement's CTEs, the enclosing row), and so is
// what they are (ir::RowKind), so the compiler and the SQL writer agree on both by
// type rather than by a name's text.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/box.hpp"
#include "core/ir/row_kind.hpp"

namespace zorva::ir {

// A table of the schema, by module (the PostgreSQL schema) and name: the row
// source `IrSource::Table`. Declared before it because an implementor, which a
// row source holds through its fan-out, holds one too.
struct IrTable {
    std::string module;
    std::string name;
    bool operator==(const IrTable&) const = default;
};

// One concrete type whose rows belong to an interface or supertype, and its table.
struct IrPolyImplementor {
    std::string type_name;
    IrTable table;
};

struct IrPolyFanout {
    std::vector<IrPolyImplementor> implementors;
    std::vector<std::string> columns;  // selected by every branch after the type name
};

// One row source in the SQL, read under an alias.
struct IrSource {
    // A table of the schema (IrTable).
    using Table = IrTable;
    // The rows of the statement's CTE `name`.
    struct Cte {
        std::string name;
        bool operator==(const Cte&) const = default;
    };
    // The enclosing row `name` of a correlated sub-select (a trigger's NEW or OLD,
    // a statement's own row).
    struct LoopRow {
        std::string name;
        bool operator==(const LoopRow&) const = default;
    };
    // A junction table as a statement leaves it, read by the select over that
    // statement before its writes are visible to it: its rows, less those of the
    // objects whose links the statement replaces and those it removes or writes
    // again, and the rows it writes. It stands for an object type's table too (the
    // key columns both "id"): the objects its steps wrote in place of the rows of
    // the same id.
    struct Written {
        Table table;
        std::string source_col;
        std::string target_col;
        std::string rows_step;  // the step holding the objects written ("{}__ids")
        bool replaced = false;  // their links are replaced as a whole (`:=`, `:= {}`)
        std::vector<std::string> written_steps;  // steps returning the whole rows they add or keep
        std::vector<std::string> removed_steps;  // steps returning the (source, target) they remove
        bool operator==(const Written&) const = default;
    };
    // A junction spread over the tables of a type and its subtypes: the same
    // columns of each table (or of each as a statement leaves it), one table after
    // the other.
    struct Inherited {
        std::vector<std::variant<Table, Written>> parts;
        std::vector<std::string> columns;
        bool operator==(const Inherited&) const = default;
    };
    // The written junction is boxed: a row source is built and moved often, and
    // most are tables.
    using From = std::variant<Table, Cte, LoopRow, Box<Written>, Inherited>;

    RowKind row_kind;  // objects of a type for a table, a written target and the enclosing row
    From from;
    std::string alias;  // "t{}"
    std::optional<IrPolyFanout> poly;

    const Table* table() const { return std::get_if<Table>(&from); }
    const Cte* cte() const { return std::get_if<Cte>(&from); }
    const LoopRow* loop_row() const { return std::get_if<LoopRow>(&from); }
};

inline bool operator==(const Box<IrSource::Written>& a, const Box<IrSource::Written>& b) { return *a == *b; }

// The junction as a statement leaves it that `from` reads, none when it reads
// other rows.
inline const IrSource::Written* as_written(const IrSource::From& from) {
    const auto* boxed = std::get_if<Box<IrSource::Written>>(&from);
    return boxed != nullptr ? boxed->get() : nullptr;
}
inline IrSource::Written* as_written(IrSource::From& from) {
    auto* boxed = std::get_if<Box<IrSource::Written>>(&from);
    return boxed != nullptr ? boxed->get() : nullptr;
}

}  // namespace zorva::ir
