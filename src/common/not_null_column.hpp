#pragma once
// What a null the server refuses in one column means in the schema's words: a
// required link kept in its owner's table as the target's id, or a required
// link property of a link's own table. The compile road names the columns a
// statement writes; the execution road tells its refusal so.
#include <string>

namespace zorva::sql {

struct NotNullColumn {
    std::string schema;  // as the server names it: unquoted, "public" for the module default
    std::string table;
    std::string column;
    std::string message;
    friend bool operator==(const NotNullColumn&, const NotNullColumn&) = default;
};

}  // namespace zorva::sql
