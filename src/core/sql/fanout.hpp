#pragma once
// Interface fan-out: the rows of an abstract type, or of several bound row
// sources, read as one UNION ALL in which every arm selects the same columns and
// names the row's concrete type in the column `__type__`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_output.hpp"
#include "core/ir/ir.hpp"

namespace zorva::sql {

// The source's own fan-out, else the installed one of its module and table (never
// for a row-source marker); null when it does not fan out.
const ir::IrPolyFanout* source_fanout(const ir::IrSource& source);

// One arm per implementor with the discriminator and the columns; not parenthesised.
std::string emit_poly_union(const std::vector<ir::IrPolyImplementor>& implementors,
                            const std::vector<std::string>& columns);
// One arm per implementor with the discriminator alone.
std::string emit_poly_union_type_only(const std::vector<ir::IrPolyImplementor>& implementors);
// One arm per bound row source; not parenthesised.
std::string bound_union_from_clause(const std::vector<ir::IrRowSource>& rows, const std::vector<std::string>& columns);
// A select over two or more bound row sources.
SqlOutput emit_bound_union_select(const ir::IrSelect& select, const std::vector<ir::IrRowSource>& rows);

// The `__type__` text of rows of `kind`: the literal of the object type they have; none
// for a junction's rows, which are no objects (a record of them is only counted).
std::optional<std::string> rows_type_disc(const ir::RowKind& kind);
// The `__type__` text of the source's rows: its union's column, or its type's literal.
std::string source_type_disc(const ir::IrSource& source);
// The same for the rows an alias of a path select stands for; `fallback`'s literal
// for an alias that names neither the root nor a join target.
std::string result_type_disc(const ir::IrPathSelect& path, std::string_view alias, std::string_view fallback);

}  // namespace zorva::sql
