// Select anchors and correlation: which enclosing row a type name at the head of
// an absolute path denotes, and how a path select is tied to one row of the
// enclosing query.
#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"

namespace zorva::compiler {

bool SelectAnchor::answers_to(std::string_view name) const noexcept {
    if (name == type_name || name == qualified_name) return true;
    return declaring && (name == declaring->first || name == declaring->second);
}

std::optional<std::pair<std::string, std::string>> Compiler::enclosing_anchor(std::string_view name) const {
    if (anchors.size() < 2) return std::nullopt;
    const SelectAnchor& innermost = anchors.back();
    if (!innermost.detached || !innermost.answers_to(name)) return std::nullopt;
    for (auto it = anchors.rbegin() + 1; it != anchors.rend(); ++it) {
        if (it->answers_to(name)) return std::pair{it->qualified_name, it->alias};
    }
    return std::nullopt;
}

void Compiler::correlate_path_select(ir::IrPathSelect& select, std::string_view alias) const {
    // A trigger's row is a value, not a table: the root becomes that one row.
    if (alias == "NEW" || alias == "OLD") {
        select.root.from = ir::IrSource::LoopRow{std::string(alias)};
        select.root.poly.reset();
    }
    // So is a row a statement wrote, which the tables do not show as written.
    read_walk_from_written_rows(select, alias);
    ir::IrExpr same_row = ir::build::eq(ir::build::col(select.root.alias, "id", "uuid"),
                                        ir::build::col(std::string(alias), "id", "uuid"));
    select.filter = select.filter ? ir::build::and_(std::move(same_row), std::move(*select.filter))
                                  : std::move(same_row);
}

}  // namespace zorva::compiler
