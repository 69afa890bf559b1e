#pragma once
// A live database's snapshot from the rows of its catalogue queries (the queries are in
// migrate/catalogue_sql.hpp; their row shapes are described there). Rows of an
// unexpected shape are skipped one by one.
#include "common/catalogue_rows.hpp"
#include "core/diff/db_state.hpp"

namespace zorva::live_state {

// "default" heads the schema list; every object's schema becomes its module name.
// Partitions and objects owned by extensions (the left_out rows) are removed at the end:
// they are not the schema's to create or drop.
diff::DbState state_from_catalogue(const CatalogueRows& rows);

}  // namespace zorva::live_state
