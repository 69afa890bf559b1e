#pragma once
// The interface and junction views of a target schema, with what the diff needs to drop them
// around changes to the tables they read and to put them back. PostgreSQL refuses to retype or
// drop a column a view selects, and to create a view that exists.
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/db_state.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::diff {

struct TargetView {
    std::string module{};
    std::string name{};    // as the generators name it: an interface's type name, or "{table}.{link}"
    std::string ddl{};     // "CREATE VIEW ...;"
    std::string relation{};  // the view that DDL creates, qualified and quoted: an interface's table
    bool junction = false;
    // The view sections of this diff write it again (the state lacks it or holds another
    // definition): whoever drops it earlier need not put it back, and must not, since its new
    // text may read columns that later steps add.
    bool rewritten = false;
};

class TargetViews {
public:
    // `current` decides `rewritten`.
    TargetViews(const schema::SchemaDescriptor& schema, const std::vector<DbView>& current);

    // Interface views, then junction views, each in the generators' order.
    const std::vector<TargetView>& all() const noexcept { return views_; }

    // The views that select from the table `qualified` (quoted as qn quotes it), in order.
    std::vector<const TargetView*> reading(std::string_view qualified) const;

    // The views of the current state that the schema no longer implies, qualified and quoted, in
    // the state's order. What they select is not known; the diff drops them at its end.
    const std::vector<std::string>& removed() const noexcept { return removed_; }

private:
    std::vector<TargetView> views_;
    std::vector<std::string> removed_;
};

}  // namespace zorva::diff
