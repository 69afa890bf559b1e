#pragma once
// The one text that names a junction as a statement leaves it, read by the select
// over that statement before its writes are visible to it: "@written:" and the
// fields below, 0x1F between fields and 0x1E between the names of a list. It stands
// where a junction table name would.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/inherited_junction.hpp"

namespace zorva::ir {

struct WrittenJunction {
    std::string module;      // the junction as the statement writes it
    std::string table;
    std::string source_col;
    std::string target_col;
    std::string rows_step;   // the step holding the objects written ("{}__ids")
    bool replaced = false;   // their links are replaced as a whole (`:=`, `:= {}`)
    std::vector<std::string> written_steps;  // steps returning the whole rows they add or keep
    std::vector<std::string> removed_steps;  // steps returning the (source, target) they remove
};

// The encoded name. A name holding the byte 0x1E or 0x1F would decode into other
// names; such a name is refused with an InternalError.
std::string written_junction(const WrittenJunction& junction);

// None unless the text begins with "@written:" and holds every field.
std::optional<WrittenJunction> parse_written_junction(std::string_view text);

// A junction spread over the tables of a type and its subtypes (an inherited
// junction) as a statement leaves it: "@written_parts:", the column names a read
// takes from every table joined by 0x1D, then for each table the byte 0x1C, its
// module, 0x1D and its name or the written text of it (which holds no 0x1C or
// 0x1D). A name holding 0x1C or 0x1D is refused with an InternalError.
std::string written_parts(const std::vector<NamePair>& tables, const std::vector<std::string>& columns);

// None unless the text begins with "@written_parts:"; then the tables (pieces
// without 0x1D dropped) and the column names.
std::optional<InheritedJunction> parse_written_parts(std::string_view text);

}  // namespace zorva::ir
