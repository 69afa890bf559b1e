#pragma once
// What the statement's CTEs tell the reads compiled after them, by the CTE's
// name in the SQL, which is claimed once in a compile. A CTE is not a name
// the statement binds: it stays in the statement when the scope of the name
// bound to it closes, and the statements a value or a select hoists are bound
// to no name at all, so this outlives every scope.
#include <optional>
#include <string>
#include <string_view>

#include "core/ir/compiler/name_map.hpp"
#include "core/ir/ir.hpp"

namespace zorva::compiler {

struct CteFacts {
    // Computed once per iteration of the loop whose source this is
    // (`IrFor::var_name`): a read of it ties the reader to that loop.
    std::optional<std::string> loop;
    // An insert or an update (or a loop of them): its statement, whose writes a
    // read of its rows must see, as the tables do not show them yet.
    std::optional<ir::IrStmt> written;
    // A top-level binding's rows that carry their type in "__type__"; the
    // statements still in the compiler are asked instead.
    bool typed_rows = false;
    // A read took the junctions it writes: its link writes hand on the rows
    // they add. Also said of the statement a select reads its rows from.
    bool read_back = false;
};

class StatementCtes {
public:
    // What is known of the CTE `cte`, nothing at first.
    CteFacts& of(std::string_view cte);
    // None when nothing was said of `cte`.
    const CteFacts* find(std::string_view cte) const noexcept;
    CteFacts* find(std::string_view cte) noexcept;

private:
    NameMap<CteFacts> facts_;
};

}  // namespace zorva::compiler
