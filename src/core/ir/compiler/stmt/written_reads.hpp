#pragma once
// The scope of a read of the rows of a statement that writes (an insert or an
// update, or a loop of them, whose rows are a CTE): a select or a walk over
// them, under the row alias it reads them by.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/scoped.hpp"

namespace zorva::compiler {

// While it lives, reads of the junctions the statement writes take them as it
// leaves them, and reads from the row alias take the rows, and the objects its
// nested statements made, from their CTEs (Compiler::junction_as_read and the
// rest of stmt/written_reads.cpp). Nothing changes for rows no such statement
// wrote.
class [[nodiscard]] ReadingWrites {
public:
    // A statement's rows, named in the SQL, and the statement.
    using Written = std::pair<std::string, ir::IrStmt*>;

    // The rows of `rows`, when they are the CTE of a noted statement.
    ReadingWrites(Compiler& c, const ir::IrSource& rows);
    // The rows of `stmt`, named `name` in the SQL, read as `rows` (its alias and
    // type).
    ReadingWrites(Compiler& c, const ir::IrSource& rows, std::string_view name, ir::IrStmt& stmt);
    // The rows of a union, of the statements `written` and, unless `written_only`,
    // of tables too.
    ReadingWrites(Compiler& c, const ir::IrSource& rows, const std::vector<Written>& written, bool written_only);
    ReadingWrites(const ReadingWrites&) = delete;
    ReadingWrites& operator=(const ReadingWrites&) = delete;

private:
    void open(Compiler& c, const ir::IrSource& rows, const std::vector<Written>& written, bool written_only);

    std::optional<Scoped<JunctionOverrides>> junctions_;
    std::optional<Scoped<NameMap<WrittenRows>>> rows_;
};

}  // namespace zorva::compiler
