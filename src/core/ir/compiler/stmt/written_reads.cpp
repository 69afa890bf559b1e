// Reads of what a statement wrote. The rows an insert or an update writes in a
// CTE are invisible to the rest of the statement, which reads the tables as they
// were before it: a read of the statement's own rows (a select or a walk over
// them, a binding of them, a loop's rows) would see its objects without the
// links it wrote, and miss the objects it made. Every read of a link takes its
// source here instead, whatever form reads it (a shape, a computed field, an
// aggregate, a walk, an existence test): the junction as the statement leaves
// it, the row a walk starts from in the statement's CTE, the object a single
// link holds in the CTE of the nested statement that made it.
#include "core/ir/compiler/stmt/written_reads.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace zorva::compiler {
namespace {

// The junction as two statements of a union leave it, each read as it leaves
// it: the rows both add, less the rows either replaces or removes. Two that both
// replace the links, or both make targets (or write the tables of an inherited
// junction), leave it as no one junction tells: it is left out, and a read of it
// fails.
JunctionReadOverride both_written(JunctionReadOverride a, JunctionReadOverride b) {
    auto* first = a.junction ? ir::as_written(*a.junction) : nullptr;
    const auto* second = b.junction ? ir::as_written(*b.junction) : nullptr;
    if (!first || !second || (first->replaced && second->replaced) ||
        (!a.values_ctes.empty() && !b.values_ctes.empty())) {
        return JunctionReadOverride{.junction = std::nullopt, .values_ctes = {}, .values_ctes_only = false, .read_back = {}};
    }
    if (second->replaced) {
        first->replaced = true;
        first->rows_step = second->rows_step;
    }
    std::ranges::copy(second->written_steps, std::back_inserter(first->written_steps));
    std::ranges::copy(second->removed_steps, std::back_inserter(first->removed_steps));
    std::ranges::copy(b.read_back, std::back_inserter(a.read_back));
    return JunctionReadOverride{.junction = std::move(a.junction),
                                .values_ctes = a.values_ctes.empty() ? std::move(b.values_ctes) : std::move(a.values_ctes),
                                .values_ctes_only = a.values_ctes.empty() ? b.values_ctes_only : a.values_ctes_only,
                                .read_back = std::move(a.read_back)};
}

// The tables a junction keeps its pairs in, as a message names them.
std::string junction_tables(const ir::IrSource::From& junction) {
    if (const auto* table = std::get_if<ir::IrSource::Table>(&junction)) return table->name;
    std::string out;
    if (const auto* inherited = std::get_if<ir::IrSource::Inherited>(&junction)) {
        for (const auto& part : inherited->parts) {
            if (const auto* table = std::get_if<ir::IrSource::Table>(&part)) {
                if (!out.empty()) out += "', '";
                out += table->name;
            }
        }
    }
    return out;
}

JunctionReadOverride* find(JunctionOverrides& overrides, const ir::IrSource::From& junction) {
    const auto it = std::ranges::find(overrides, junction, &JunctionOverrides::value_type::first);
    return it == overrides.end() ? nullptr : &it->second;
}

}  // namespace

ReadingWrites::ReadingWrites(Compiler& c, const ir::IrSource& rows) {
    if (ir::IrStmt* stmt = c.written_statement(rows.from)) open(c, rows, {{rows.cte()->name, stmt}}, true);
}

ReadingWrites::ReadingWrites(Compiler& c, const ir::IrSource& rows, std::string_view name, ir::IrStmt& stmt) {
    open(c, rows, {{std::string(name), &stmt}}, true);
}

ReadingWrites::ReadingWrites(Compiler& c, const ir::IrSource& rows, const std::vector<Written>& written,
                             bool written_only) {
    if (!written.empty()) open(c, rows, written, written_only);
}

void ReadingWrites::open(Compiler& c, const ir::IrSource& rows, const std::vector<Written>& written,
                         bool written_only) {
    JunctionOverrides mine;
    WrittenRows read{.type_name = std::string(rows.row_kind.object_type_name()), .made_by_key = {},
                     .written_only = written_only, .statements = written.size()};
    for (const auto& [name, stmt] : written) {
        for (auto& [junction, override] : c.junction_overrides_for(*stmt, name)) {
            if (JunctionReadOverride* at = find(mine, junction)) {
                *at = both_written(std::move(*at), std::move(override));
            } else {
                mine.emplace_back(std::move(junction), std::move(override));
            }
        }
        for (auto& [column, step] : c.keys_made_by_nested(*stmt)) read.made_by_key[column].push_back(std::move(step));
        if (const auto* insert = stmt->get_if<ir::IrInsert>()) {
            read.rows_steps.emplace_back(insert->target.row_kind.object_type_name(), name);
        }
        if (const auto* update = stmt->get_if<ir::IrUpdate>(); update != nullptr && update->poly_implementors.empty()) {
            read.rows_steps.emplace_back(update->target.row_kind.object_type_name(), name);
        }
    }
    JunctionOverrides junctions = c.junction_overrides;
    for (auto& [junction, override] : mine) {
        if (JunctionReadOverride* at = find(junctions, junction)) {
            *at = std::move(override);
        } else {
            junctions.emplace_back(std::move(junction), std::move(override));
        }
    }
    NameMap<WrittenRows> aliases = c.written_row_aliases;
    aliases.insert_or_assign(rows.alias, std::move(read));
    junctions_.emplace(c.junction_overrides, std::move(junctions));
    rows_.emplace(c.written_row_aliases, std::move(aliases));
}

ir::IrStmt* Compiler::written_statement(const ir::IrSource::From& rows) {
    const auto* cte = std::get_if<ir::IrSource::Cte>(&rows);
    if (cte == nullptr) return nullptr;
    CteFacts* facts = scopes.ctes().find(cte->name);
    return facts != nullptr && facts->written ? &*facts->written : nullptr;
}

bool Compiler::reading_writes() const {
    // The rows themselves are read where they are; what the tables miss are the
    // links written and the objects made.
    return !junction_overrides.empty() || std::ranges::any_of(written_row_aliases, [](const auto& entry) {
               return !entry.second.made_by_key.empty();
           });
}

ir::IrSource::From Compiler::junction_as_read(ir::IrSource::From junction, ir::IrSource* targets) {
    const JunctionReadOverride* found = find(junction_overrides, junction);
    if (found == nullptr) return junction;
    const JunctionReadOverride& read = *found;
    if (!read.junction) {
        fail(type_err(fmt::format("the operands of this union both replace the links kept in '{}', or both make "
                                  "their targets: reading those links back is not supported; select each "
                                  "statement's links on its own",
                                  junction_tables(junction))));
    }
    // The rows the link writes add are read back from their steps.
    for (const auto& name : read.read_back) scopes.ctes().of(name).read_back = true;
    if (targets != nullptr && !read.values_ctes.empty()) {
        const auto* table = targets->table();
        if (table == nullptr || poly_fanout_for(targets->row_kind.object_type_name())) {
            // Targets read through several tables, or from a CTE already: those
            // the statement made are all the link can reach that a read misses,
            // when one statement made them all.
            if (read.values_ctes.size() != 1 || !read.values_ctes_only) {
                fail(type_err(fmt::format("the links kept in '{}' that this statement writes reach objects its "
                                          "nested statements made beside others, of a type read through several "
                                          "tables: reading them back is not supported; select them in a statement "
                                          "of their own",
                                          junction_tables(junction))));
            }
            targets->from = ir::IrSource::Cte{read.values_ctes.front()};
        } else {
            // The table with the objects made (or written again) in place of its
            // rows of the same id.
            targets->from = ir::IrSource::Written{.table = *table,
                                                  .source_col = "id",
                                                  .target_col = "id",
                                                  .rows_step = {},
                                                  .replaced = false,
                                                  .written_steps = read.values_ctes,
                                                  .removed_steps = {}};
        }
        targets->poly.reset();
    }
    return *read.junction;
}

void Compiler::link_target_as_read(std::string_view alias, std::string_view fk_column, ir::IrSource& target) const {
    auto rows = written_row_aliases.find(alias);
    if (rows == written_row_aliases.end()) return;
    auto made = rows->second.made_by_key.find(fk_column);
    if (made == rows->second.made_by_key.end()) return;
    const std::vector<std::string>& steps = made->second;
    if (rows->second.written_only && rows->second.statements == 1 && steps.size() == 1) {
        // The key names the object that step made: it is read from there alone.
        target.from = ir::IrSource::Cte{steps.front()};
    } else if (target.table() == nullptr || poly_fanout_for(target.row_kind.object_type_name())) {
        fail(type_err(fmt::format("the link '{}' of the rows of this union may hold objects its operands made, of a "
                                  "type read through several tables: reading it is not supported; select each "
                                  "statement's rows on their own",
                                  fk_column.substr(0, fk_column.size() - 3))));
    } else {
        // Rows of several statements, or of a table too: the table with the
        // objects each made.
        target.from = ir::IrSource::Written{.table = *target.table(),
                                            .source_col = "id",
                                            .target_col = "id",
                                            .rows_step = {},
                                            .replaced = false,
                                            .written_steps = steps,
                                            .removed_steps = {}};
    }
    target.poly.reset();
}

void Compiler::intersection_as_read(std::string_view alias, ir::IrSource& rows) const {
    const auto written = written_row_aliases.find(alias);
    if (written == written_row_aliases.end() || rows.table() == nullptr || rows.poly) return;
    std::vector<std::string> steps;
    for (const auto& [type_name, step] : written->second.rows_steps) {
        if (type_name == rows.row_kind.object_type_name()) steps.push_back(step);
    }
    if (steps.empty()) return;
    rows.from = ir::IrSource::Written{.table = *rows.table(),
                                      .source_col = "id",
                                      .target_col = "id",
                                      .rows_step = {},
                                      .replaced = false,
                                      .written_steps = std::move(steps),
                                      .removed_steps = {}};
}

void Compiler::read_walk_from_written_rows(ir::IrPathSelect& walk, std::string_view alias) const {
    auto rows = written_row_aliases.find(alias);
    if (rows == written_row_aliases.end()) return;
    if (walk.root.row_kind.object_type_name() != rows->second.type_name) {
        // A walk from a subtype's own table (`[is Comment].post.title`) reads
        // columns the rows may not carry: it reads that table, with the rows the
        // statements wrote of it in place of theirs, and its links as the rows'.
        intersection_as_read(alias, walk.root);
        if (ir::as_written(walk.root.from) == nullptr) return;
    } else if (walk.root.alias != alias) {
        // The statement's row holds its object as it wrote it, a new one too: a
        // walk tied to it starts from that row itself, which the tables do not
        // show and its CTE holds without an index to find it by.
        walk.root.from = ir::IrSource::LoopRow{std::string(alias)};
        walk.root.poly.reset();
        walk.poly_implementors.clear();
    }
    // A type intersection joins the row to its type's own table by id
    // (`[is Comment].post`): that table's rows are read with the statements'
    // in place of theirs, and the links read off it as off the row itself.
    std::string_view from = walk.root.alias;
    std::string_view intersected;
    for (auto& join : walk.joins) {
        auto* single = join.get_if<ir::IrPathJoin::Single>();
        if (single == nullptr || (single->source_alias != from && single->source_alias != intersected)) continue;
        if (single->fk_col == "id") {
            intersection_as_read(alias, single->target);
            intersected = single->target.alias;
        } else {
            link_target_as_read(alias, single->fk_col, single->target);
        }
    }
}

}  // namespace zorva::compiler
