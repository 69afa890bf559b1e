#pragma once
// One DDL statement of a migration.
#include <string>

namespace zorva::diff {

struct DiffOp {
    std::string sql;  // one complete statement; may hold input placeholders "\(name)"
    // Must run outside a transaction block (index builds with CONCURRENTLY).
    bool non_transactional = false;
    friend bool operator==(const DiffOp&, const DiffOp&) = default;
};

}  // namespace zorva::diff
