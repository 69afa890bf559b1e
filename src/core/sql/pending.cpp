/*
 * Ends the write with an internal error whose message carries the caller's wording for the
 * construct.
 */
#include "core/sql/pending.hpp"

#include <string>

#include "core/error/internal_error.hpp"

namespace zorva::sql {

void not_written(std::string_view what) {
    std::string reason = "the SQL writer does not write ";
    reason += what;
    reason += " yet";
    error::unreachable(reason);
}

}  // namespace zorva::sql
