#pragma once
// A path select tied to one row of the enclosing query by its root
// (`"t1"."id" = "t0"."id"`, the root a fresh read of that row) whose first step
// is a backlink over a single link: its rows are the link's owners whose key names
// that row, read without reading the row again. `count(.<book[is Loan])` in a
// select over books is then `(SELECT count("t2"."id") FROM "Loan" AS "t2" WHERE
// "t2"."book_id" = "t0"."id")`, as it is written by hand, where the root cost one
// more probe of the books' key for every book counted.
#include <functional>
#include <optional>
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// The same select started from the backlink's owners, its tie to the row made a
// condition on their key; none when the select has another form. The root may still
// be read elsewhere in the select, which only its text tells: the caller checks.
std::optional<ir::IrPathSelect> from_first_backlink(const ir::IrPathSelect& path);

// `render` of the select started from the backlink's owners where that form
// reads the row for nothing else, else of the select as it is.
std::string render_from_first_backlink(const ir::IrPathSelect& path,
                                       const std::function<std::string(const ir::IrPathSelect&)>& render);

}  // namespace zorva::sql
