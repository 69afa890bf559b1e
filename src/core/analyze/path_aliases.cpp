/*
 * Walks a compiled statement from its root rows down through the links of its shapes, recording
 * each row alias with the result path it feeds. A select and its shape call each other through the
 * link pointers, each link adding one segment to the path, so an entry precedes those of the links
 * below it. Root entries carry no marker; that offset is found by a separate walk over the syntax
 * tree.
 */
#include "core/analyze/path_aliases.hpp"

#include <string>
#include <string_view>

#include "core/ir/ir.hpp"
#include "core/parse/ast.hpp"

namespace zorva::analyze {
namespace {

class Collector {
public:
    std::vector<ShapePathAlias> out;

    // All bound rows of one select share its path and marker. A row of another kind is skipped.
    void select(const ir::IrSelect& s, const std::string& path, std::optional<std::uint64_t> marker) {
        for (const auto& row : s.rows) {
            const auto* bound = row.get_if<ir::IrRowSource::Bound>();
            if (bound == nullptr) continue;
            out.push_back({bound->source.alias, path, marker});
            shape(bound->shape, path);
        }
    }

    void shape(const std::vector<ir::IrShapePointer>& pointers, const std::string& path) {
        for (const auto& p : pointers) pointer(p, path);
    }

private:
    // Only links extend the path: alias posts under root.author gives root.author.posts. An
    // asserted pointer is unwrapped with the path unchanged, and other kinds add nothing.
    void pointer(const ir::IrShapePointer& p, const std::string& path) {
        if (const auto* single = p.get_if<ir::IrSingleLinkPointer>()) {
            select(single->subquery, path + "." + single->alias, single->marker_offset);
        } else if (const auto* multi = p.get_if<ir::IrMultiLinkPointer>()) {
            select(multi->subquery, path + "." + multi->alias, multi->marker_offset);
        } else if (const auto* asserted = p.get_if<ir::Box<ir::IrAssertedPointer>>()) {
            pointer((*asserted)->inner, path);
        }
    }
};

// The target of a write is itself the root row, so it is recorded directly and its returning shape
// hangs below it.
template <class Write>
void write_stmt(Collector& c, const Write& w) {
    c.out.push_back({w.target.alias, "root", std::nullopt});
    c.shape(w.returning, "root");
}

}  // namespace

std::vector<ShapePathAlias> collect_shape_path_aliases(const ir::IrStmt& stmt) {
    Collector c;
    const std::string root = "root";
    if (const auto* s = stmt.get_if<ir::IrSelect>()) {
        c.select(*s, root, std::nullopt);
    } else if (const auto* ins = stmt.get_if<ir::IrInsert>()) {
        write_stmt(c, *ins);
    } else if (const auto* upd = stmt.get_if<ir::IrUpdate>()) {
        write_stmt(c, *upd);
    } else if (const auto* del = stmt.get_if<ir::IrDelete>()) {
        write_stmt(c, *del);
    } else if (const auto* g = stmt.get_if<ir::IrGroup>()) {
        c.out.push_back({g->source.alias, root, std::nullopt});
        c.shape(g->shape, root);
    }
    // The member needs an explicit move, since returning part of a local would otherwise copy it.
    return std::move(c.out);
}

std::optional<std::uint64_t> root_marker_offset(const parse::Stmt& stmt) {
    // A loop, so that nested analyze statements are unwrapped down to the innermost one.
    const parse::Stmt* s = &stmt;
    while (const auto* a = s->get_if<parse::Stmt::Analyze>()) s = a->stmt.get();
    const auto* select = s->get_if<parse::SelectStmt>();
    if (select == nullptr) return std::nullopt;
    const auto* shape = select->result.get_if<parse::Box<parse::ShapeExpr>>();
    if (shape == nullptr) return std::nullopt;
    return (*shape)->marker_offset;
}

}  // namespace zorva::analyze
