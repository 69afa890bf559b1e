#pragma once
// A path select tied to one row of the enclosing query by its root
// (`"t1"."id" = "t0"."id"`, the root a fresh read of that row, or `"t1"."id" =
// "t0"."route_id"`, the root the object the row's link names) whose first step
// is a backlink over a single link: its rows are the link's owners whose key names
// that row, read without reading the row again. `count(.<book[is Loan])` in a
// select over books is then `(SELECT count(*) FROM "Loan" AS "t2" WHERE
// "t2"."book_id" = "t0"."id")`, as it is written by hand, where the root cost one
// more probe of the books' key for every book counted.
//
// A first step that is a backlink over a multi-link starts from the junction's
// rows that name the row, and joins the owners by the junction's other column;
// where nothing reads the owners but their ids, not at all (the junction's key
// names an owner's row, ir::IrPathJoin::BacklinkMulti::owner_present):
// `count(.<tags[is Book])` over tags counts the junction's rows.
#include <functional>
#include <optional>
#include <string>

#include "core/ir/ir.hpp"

namespace zorva::sql {

// The same select started from the backlink's owners (or its junction's rows), its
// tie to the row made a condition on their key; none when the select has another
// form. `skip_owner`: the owners of a backlink over a multi-link are not joined
// (none for any other first step). The root, and a skipped owner, may still be read
// elsewhere in the select, which only its text tells: the caller checks.
std::optional<ir::IrPathSelect> from_first_backlink(const ir::IrPathSelect& path, bool skip_owner);

// The same select, whose first step is a multi-link of the row through a junction
// table of its own (not one a statement writes, whose rows it names by `source`),
// started from the junction's rows that name the row, its tie a condition on their
// `source`, the link's targets joined by `target`: `sum(.wishlist.price)` over
// members reads the junction's rows of each member, not the member's row again.
// None when the select has another form; the root may still be read elsewhere.
std::optional<ir::IrPathSelect> from_first_junction(const ir::IrPathSelect& path);

// `render` of the select started from the backlink's owners (or its junction's
// rows, without the owners) where that form reads the row (and the skipped owners)
// for nothing else, else of the select as it is.
std::string render_from_first_backlink(const ir::IrPathSelect& path,
                                       const std::function<std::string(const ir::IrPathSelect&)>& render);

}  // namespace zorva::sql
