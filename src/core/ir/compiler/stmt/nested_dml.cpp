// Data-modifying statements nested in values. PostgreSQL accepts an insert,
// update or delete only as a CTE of the outermost WITH, so each one written
// where a value is read becomes a CTE `_nested_dml_{}` that the value reads by
// name. The rows such a CTE writes are invisible to the rest of the statement:
// what each statement writes, as the reads of its rows take it instead of the
// tables (stmt/written_reads.cpp), is worked out here.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

// A statement compiled with the loop sources it reads collected apart. The
// compile's failure is kept, not thrown: the loop checks come first.
struct TrackedCompile {
    std::optional<ir::IrStmt> stmt;
    std::optional<CompileFailure> failure;
    NameSet used;
};

// `scopes` is the compiler's chain, whose loop reads the compile records.
TrackedCompile compile_tracking_loops(Compiler& c, const ShapeScope& shape_scope, Scopes& scopes,
                                      const parse::Stmt& stmt) {
    TrackedCompile out;
    const Scopes::LoopReads reads(scopes);
    try {
        out.stmt = c.compile_stmt(shape_scope, stmt);
    } catch (CompileFailure& f) {
        out.failure = std::move(f);
    }
    out.used = reads.through_variables();
    return out;
}

// The innermost enclosing loop whose source the statement read.
std::optional<std::string> innermost_used_loop(const std::vector<std::string>& loops, const NameSet& used) {
    for (auto loop = loops.rbegin(); loop != loops.rend(); ++loop) {
        if (used.contains(*loop)) return *loop;
    }
    return std::nullopt;
}

// The qualified name of a subject type when it resolves (a statement may name
// its type without the module), else the name as told.
std::string qualified_subject(Compiler& c, std::string name) {
    const auto type = unless_failed([&] { return &c.resolve_type(name); });
    if (!type) return name;
    return schema::qualified_name(**type);
}

const ir::IrMultiLinkValueSource::CteRef* values_cte(const ir::IrMultiLinkMutation& write) {
    return write.values.source.get_if<ir::IrMultiLinkValueSource::CteRef>();
}

// The objects a statement's link writes make, in the steps that hold them.
struct MadeTargets {
    std::vector<std::string> steps;
    bool only = true;  // every target of the writes came from one of them
};

// The CTEs the targets come from, at any depth of the value's unions and
// assertions; whether every target comes from one of them.
bool value_ctes(const ir::IrMultiLinkValues& values, std::vector<const std::string*>& into) {
    using V = ir::IrMultiLinkValueSource;
    if (const auto* ref = values.source.get_if<V::CteRef>()) {
        into.push_back(&ref->cte);
        return true;
    }
    if (const auto* both = values.source.get_if<V::Union>()) {
        const bool left = value_ctes(*both->left, into);
        return value_ctes(*both->right, into) && left;
    }
    if (const auto* asserted = values.source.get_if<V::Asserted>()) return value_ctes(*asserted->inner, into);
    return false;
}

// The statement a loop runs at last, through the loops in its body.
template <class Stmt>
Stmt& innermost_body(Stmt& stmt) {
    Stmt* s = &stmt;
    while (auto* loop = s->template get_if<ir::IrFor>()) s = &*loop->body;
    return *s;
}

// The insert a statement is: itself, or the body of a loop (of loops) that
// inserts, whose steps are named as the insert's would be.
ir::IrInsert* as_insert(ir::IrStmt& stmt) { return innermost_body(stmt).get_if<ir::IrInsert>(); }
const ir::IrInsert* as_insert(const ir::IrStmt& stmt) { return innermost_body(stmt).get_if<ir::IrInsert>(); }

// So for an update.
ir::IrUpdate* as_update(ir::IrStmt& stmt) { return innermost_body(stmt).get_if<ir::IrUpdate>(); }
const ir::IrUpdate* as_update(const ir::IrStmt& stmt) { return innermost_body(stmt).get_if<ir::IrUpdate>(); }

// The CTE whose row a key names: its "id" read under the CTE's name, or read
// by a sub-select of it, checked to be there or not.
const std::string* key_cte(const ir::IrExpr& key) {
    const ir::IrExpr* e = &key;
    while (const auto* call = e->get_if<ir::IrFunctionCall>()) {
        if ((call->name != "assert_exists" && call->name != "array_remove") || call->args.empty()) return nullptr;
        e = &call->args.front();
    }
    if (const auto* col = e->get_if<ir::IrExpr::ColumnRef>()) return col->column == "id" ? &col->alias : nullptr;
    if (const auto* ref = e->get_if<ir::IrExpr::CteRef>()) return ref->scalar ? nullptr : &ref->name;
    return nullptr;
}

// The step holding the rows the statement nested in `stmt` as the CTE `cte`
// wrote: the CTE itself, or, for one run once per iteration of a loop (which
// adds the iteration's value to each row), the step of its rows alone.
std::string written_rows(const ir::IrStmt& stmt, const std::string& cte) {
    std::vector<const std::vector<ir::IrCteDef>*> lists;
    for (const auto* s = &stmt; const auto* loop = s->get_if<ir::IrFor>(); s = &*loop->body) {
        lists.push_back(&loop->body_ctes);
    }
    if (const auto* insert = as_insert(stmt)) lists.push_back(&insert->nested_ctes);
    if (const auto* update = as_update(stmt)) lists.push_back(&update->nested_ctes);
    for (const auto* list : lists) {
        for (const auto& def : *list) {
            if (def.name == cte && def.correlated_to && def.stmt.is<ir::IrInsert>()) return cte + "__ids";
        }
    }
    return cte;
}

// The links of the row an insert finds in conflict are those the table holds
// and those the statement adds; its steps hold only the added ones.
void refuse_read_back_beside_conflict(const ir::IrMultiLinkMutation& write) {
    if (write.rows == ir::IrMultiLinkMutation::Rows::All) return;
    fail(Compiler::type_err(fmt::format(
        "the links '{}' that an insert with UNLESS CONFLICT ELSE writes cannot be read back in the same statement; "
        "select them in a statement of their own",
        write.junction_table)));
}

// The name a write of `update` gives its junction on one implementor's table, as
// the writer renames it: the owner's own junction "{table}.{link}" becomes the
// implementor's; a through type's table stays.
std::pair<std::string, std::string> implementor_junction(const ir::IrUpdate& update,
                                                         const ir::IrPolyImplementor& implementor,
                                                         const std::string& module, const std::string& table) {
    const auto* own = update.target.table();
    if (own == nullptr || !table.starts_with(own->name + ".")) return {module, table};
    const std::string prefix = own->name + ".";
    return {implementor.table.module, implementor.table.name + "." + table.substr(prefix.size())};
}

// The junction table (module, table) as the statement leaves it, when the
// statement writes it: read through its steps, which then return the whole rows
// they add or keep. `made` gets the steps of objects the statement creates as
// link targets (a loop's update makes them in a step of its own per link), and
// whether every target of the writes came from one of them. An update of an interface's or a type's with subtypes rows writes
// each implementor's table in steps of its own.
std::optional<ir::IrSource::Written> table_as_written(ir::IrStmt& stmt, std::string_view cte_name,
                                                     const ir::IrSource::Table& junction,
                                                     MadeTargets& made) {
    auto* insert = as_insert(stmt);
    auto* update = as_update(stmt);
    const bool loop_update = update != nullptr && stmt.is<ir::IrFor>();
    const std::pair<std::string, std::string> names_of_junction{junction.module, junction.name};
    ir::IrSource::Written out{.table = junction,
                              .source_col = "source",
                              .target_col = "target",
                              .rows_step = {},
                              .replaced = false,
                              .written_steps = {},
                              .removed_steps = {}};
    bool writes = false;
    // The writes of one statement part: the whole statement, or one implementor
    // (`implementor`) of an update over several, whose steps are named after it.
    auto part = [&](const ir::IrPolyImplementor* implementor, std::string_view prefix) {
        auto names = [&](const auto& write) {
            if (implementor == nullptr) return std::pair{write.module, write.junction_table};
            return implementor_junction(*update, *implementor, write.module, write.junction_table);
        };
        bool written_here = false;
        auto steps = [&](std::vector<ir::IrMultiLinkMutation>& writes_of, std::string_view kind,
                         std::vector<std::string>& into, bool whole_rows) {
            for (std::size_t i = 0; i < writes_of.size(); ++i) {
                auto& write = writes_of[i];
                if (names(write) != names_of_junction) continue;
                written_here = true;
                out.source_col = write.source_col;
                out.target_col = write.target_col;
                into.push_back(fmt::format("{}_{}{}", prefix, kind, i));
                if (!whole_rows) continue;
                write.read_back = true;
                auto add = [&](std::string step) {
                    if (std::ranges::find(made.steps, step) == made.steps.end()) made.steps.push_back(std::move(step));
                };
                if (loop_update) {
                    made.only = made.only && values_cte(write) != nullptr;
                    if (values_cte(write) != nullptr) add(fmt::format("{}__ml_ins_{}", prefix, i));
                    continue;
                }
                std::vector<const std::string*> ctes;
                made.only = value_ctes(write.values, ctes) && made.only;
                for (const auto* cte : ctes) add(written_rows(stmt, *cte));
            }
        };
        if (insert != nullptr) {
            steps(insert->multi_link_appends, "_ml_add_", out.written_steps, true);
        } else {
            for (const auto& clear : update->multi_link_clears) {
                if (names(clear) == names_of_junction) {
                    written_here = true;
                    out.replaced = true;
                    // A link through a type of its own names its owner column.
                    out.source_col = clear.source_col;
                }
            }
            steps(update->multi_link_appends, "_ml_add_", out.written_steps, true);
            steps(update->multi_link_replaces, "_ml_rep_", out.written_steps, true);
            steps(update->multi_link_removals, "_ml_rm_", out.removed_steps, false);
        }
        if (written_here && out.rows_step.empty()) out.rows_step = fmt::format("{}__ids", prefix);
        writes = writes || written_here;
    };
    if (insert != nullptr || (update != nullptr && update->poly_implementors.empty())) {
        part(nullptr, cte_name);
    } else if (update != nullptr) {
        for (std::size_t i = 0; i < update->poly_implementors.size(); ++i) {
            part(&update->poly_implementors[i], fmt::format("{}__u{}", cte_name, i));
        }
    }
    if (!writes) return std::nullopt;
    return out;
}

// The junction a read takes (one table, or the tables of a type and its
// subtypes) as the statement leaves it; none when the statement writes none of
// its tables.
std::optional<ir::IrSource::From> links_as_written(ir::IrStmt& stmt, std::string_view cte_name,
                                                   const ir::IrSource::From& junction,
                                                   MadeTargets& made) {
    if (as_insert(stmt) == nullptr && as_update(stmt) == nullptr) return std::nullopt;
    if (const auto* inherited = std::get_if<ir::IrSource::Inherited>(&junction)) {
        ir::IrSource::Inherited out = *inherited;
        bool writes = false;
        for (auto& part : out.parts) {
            const auto* table = std::get_if<ir::IrSource::Table>(&part);
            if (table == nullptr) continue;
            if (auto written = table_as_written(stmt, cte_name, *table, made)) {
                part = std::move(*written);
                writes = true;
            }
        }
        if (!writes) return std::nullopt;
        return out;
    }
    const auto* table = std::get_if<ir::IrSource::Table>(&junction);
    if (table == nullptr) return std::nullopt;
    auto written = table_as_written(stmt, cte_name, *table, made);
    if (!written) return std::nullopt;
    return std::move(*written);
}

}  // namespace

std::string Compiler::hoist_nested_dml(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    std::string type = qualified_subject(*this, dml_subject_type(stmt));
    TrackedCompile compiled = compile_tracking_loops(*this, shape_scope, scopes, stmt);
    for (const auto& loop : loop_ctes) {
        if (compiled.used.contains(loop) && loop != loop_ctes.back()) {
            fail(type_err("nested DML in a value may read the loop variable it is written under, not one further "
                          "out; bind the statement with `with` and read that name instead"));
        }
    }
    if (compiled.failure) throw std::move(*compiled.failure);
    std::optional<std::string> loop = write_loop(innermost_used_loop(loop_ctes, compiled.used));
    refuse_write_in_inner_loop(loop);
    std::string name = fresh_nested_cte_name();
    std::optional<std::string> correlated_to = correlate(name, loop);
    output.nested_dml_ctes.push_back(ir::IrCteDef{name, std::move(*compiled.stmt), ir::RowKind::objects_of(std::move(type)),
                                                  std::move(correlated_to)});
    return name;
}

std::pair<std::string, std::string> Compiler::hoist_dml_as_cte(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    std::string type = qualified_subject(*this, dml_subject_type(stmt));
    TrackedCompile compiled = compile_tracking_loops(*this, shape_scope, scopes, stmt);
    std::optional<std::string> loop = innermost_used_loop(loop_ctes, compiled.used);
    if (!compiled.failure) loop = write_loop(loop);
    // The name is taken also by a statement that failed to compile.
    std::string name = fresh_nested_cte_name();
    std::optional<std::string> correlated_to = correlate(name, loop);
    if (compiled.failure) throw std::move(*compiled.failure);
    output.cte_defs.push_back(
        ir::IrCteDef{name, std::move(*compiled.stmt), ir::RowKind::objects_of(type), std::move(correlated_to)});
    return {std::move(name), std::move(type)};
}

std::string Compiler::hoist_selected_dml(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    std::string name = hoist_dml_as_cte(shape_scope, stmt).first;
    ir::IrCteDef& def = output.cte_defs.back();
    // Selected inside a loop, it runs once per iteration, whatever it reads.
    if (!def.correlated_to && !loop_ctes.empty()) {
        def.correlated_to = correlate(name, loop_ctes.back());
    }
    note_written_binding(name, def.stmt);
    return name;
}

ir::IrExpr Compiler::dml_as_value(const ShapeScope& shape_scope, const parse::Stmt& stmt) {
    auto [name, type] = hoist_dml_as_cte(shape_scope, stmt);
    ir::IrSource source{.row_kind = ir::RowKind::objects_of(std::move(type)), .from = cte_rows(name),
                        .alias = fresh_alias(), .poly = std::nullopt};
    std::vector<ir::IrShapePointer> id;
    id.emplace_back(ir::IrScalarPointer{.alias = "id", .column = "id", .pg_type = "uuid", .tuple_shape = std::nullopt,
                                        .marker_offset = std::nullopt, .implicit_id = false});
    return ir::build::subquery(ir::IrSelect::schema_bound(std::move(source), std::move(id), std::nullopt));
}

std::optional<parse::Expr> Compiler::bind_mutating_loop_source(const ShapeScope& shape_scope,
                                                               const parse::Expr& subject) {
    const parse::ShapeExpr* shape = nullptr;
    const parse::Expr* base = &subject;
    if (const auto* s = subject.get_if<parse::Box<parse::ShapeExpr>>()) {
        if (!(*s)->expr) return std::nullopt;
        shape = s->get();
        base = &*shape->expr;
    }
    const auto* sub = base->get_if<parse::Expr::SubQuery>();
    // `(select (for …))`, at any depth, is the loop's rows as they are.
    while (sub != nullptr) {
        const auto* select = sub->stmt->get_if<parse::SelectStmt>();
        if (select == nullptr || select->filter || !select->order_by.empty() || select->offset || select->limit ||
            select->lock) {
            break;
        }
        sub = select->result.get_if<parse::Expr::SubQuery>();
    }
    // `(with b := … for x in b union (…))`: the bindings become steps before the loop's.
    const parse::Stmt* written = sub != nullptr ? sub->stmt.get() : nullptr;
    while (const auto* with = written != nullptr ? written->get_if<parse::WithStmt>() : nullptr) written = with->stmt.get();
    const auto* loop = written != nullptr ? written->get_if<parse::ForStmt>() : nullptr;
    if (loop == nullptr) return std::nullopt;
    const parse::Stmt* body = loop->body.get();
    while (const auto* inner = body->get_if<parse::ForStmt>()) body = inner->body.get();
    if (!body->is<parse::InsertStmt>() && !body->is<parse::UpdateStmt>() && !body->is<parse::DeleteStmt>()) {
        return std::nullopt;
    }
    // A loop that writes runs once, as a CTE; the select reads the rows it wrote.
    TrackedCompile compiled = compile_tracking_loops(*this, shape_scope, scopes, *sub->stmt);
    std::optional<std::string> outer = innermost_used_loop(loop_ctes, compiled.used);
    if (compiled.failure) throw std::move(*compiled.failure);
    std::string name = fresh_nested_cte_name();
    std::optional<std::string> correlated_to = correlate(name, outer);
    ir::RowKind type = register_cte(name, name, *compiled.stmt);
    note_written_binding(name, *compiled.stmt);
    output.cte_defs.push_back(ir::IrCteDef{name, std::move(*compiled.stmt), std::move(type), std::move(correlated_to)});
    parse::Expr rows = parse::Path::absolute(std::move(name));
    if (shape == nullptr) return rows;
    return parse::Expr(
        parse::ShapeExpr{.expr = std::move(rows), .elements = shape->elements, .marker_offset = shape->marker_offset});
}

JunctionOverrides Compiler::junction_overrides_for(ir::IrStmt& stmt, std::string_view cte_name) {
    JunctionOverrides out;
    auto* insert = as_insert(stmt);
    auto* update = as_update(stmt);
    if (insert == nullptr && update == nullptr) return out;
    const ir::IrSource& target = insert ? insert->target : update->target;
    const auto owner = unless_failed([&] { return &resolve_type(target.row_kind.object_type_name()); });
    // Every junction the statement writes, once, as a read of it takes it: its
    // table, or the tables of the owner and its subtypes together.
    std::vector<ir::IrSource::From> written;
    auto note = [&](const std::string& table, const std::string& module) {
        auto add = [&](ir::IrSource::From junction) {
            if (std::ranges::find(written, junction) == written.end()) written.push_back(std::move(junction));
        };
        add(ir::IrSource::Table{module, table});
        const auto* own = target.table();
        if (!owner || own == nullptr || !table.starts_with(own->name + ".")) return;
        const std::string prefix = own->name + ".";
        const std::string link = table.substr(prefix.size());
        const auto* m = resolve_multilink(**owner, link);
        if (m == nullptr) return;
        const schema::TypeDescriptor* through = nullptr;
        if (m->through) {
            const auto t = unless_failed([&] { return &resolve_type(*m->through); });
            if (t && (*t)->junction) through = *t;
        }
        add(owner_junction(**owner, link, through));
        add(owner_junction(**owner, link, nullptr));
    };
    for (const auto& w : insert ? insert->multi_link_appends : update->multi_link_appends) note(w.junction_table, w.module);
    if (update != nullptr) {
        for (const auto& w : update->multi_link_replaces) note(w.junction_table, w.module);
        for (const auto& w : update->multi_link_removals) note(w.junction_table, w.module);
        for (const auto& w : update->multi_link_clears) note(w.junction_table, w.module);
    }
    for (auto& junction : written) {
        MadeTargets made;
        auto rows = links_as_written(stmt, cte_name, junction, made);
        if (!rows) continue;
        // The objects the statement creates as targets are not in the tables yet.
        out.emplace_back(std::move(junction),
                         JunctionReadOverride{.junction = std::move(*rows),
                                              .values_ctes = std::move(made.steps),
                                              .values_ctes_only = made.only,
                                              .read_back = {std::string(cte_name)}});
    }
    return out;
}

NameMap<std::string> Compiler::keys_made_by_nested(const ir::IrStmt& stmt) const {
    NameMap<std::string> out;
    const auto* insert = as_insert(stmt);
    const auto* update = as_update(stmt);
    if (insert == nullptr && update == nullptr) return out;
    const auto& nested = insert ? insert->nested_ctes : update->nested_ctes;
    const auto& assignments = insert ? insert->assignments : update->assignments;
    for (const auto& [column, value] : assignments) {
        const std::string* written = key_cte(value);
        if (written == nullptr) continue;
        const auto made_here = std::ranges::find(nested, *written, &ir::IrCteDef::name);
        if (made_here != nested.end()) {
            out.insert_or_assign(column, written_rows(stmt, *written));
            continue;
        }
        // The object an insert bound by `with` made is no more in the table than
        // one a nested insert made.
        const CteFacts* bound = scopes.ctes().find(*written);
        if (bound != nullptr && bound->written && bound->written->is<ir::IrInsert>()) {
            out.insert_or_assign(column, *written);
        }
    }
    return out;
}

void Compiler::note_written_binding(std::string_view cte, const ir::IrStmt& stmt) {
    // Rows an insert or an update wrote: a read of them sees the statement's
    // writes, which the tables do not show yet.
    if (as_insert(stmt) != nullptr || as_update(stmt) != nullptr) {
        scopes.ctes().of(cte).written = stmt;
    } else if (CteFacts* facts = scopes.ctes().find(cte)) {
        facts->written.reset();
    }
}

void Compiler::hand_on_own_read_back_links(ir::IrStmt& stmt) {
    auto* insert = as_insert(stmt);
    auto* update = as_update(stmt);
    for (auto* writes : {insert ? &insert->multi_link_appends : nullptr, update ? &update->multi_link_appends : nullptr,
                         update ? &update->multi_link_replaces : nullptr}) {
        if (writes == nullptr) continue;
        for (auto& w : *writes) {
            refuse_read_back_beside_conflict(w);
            w.read_back = true;
        }
    }
}

void Compiler::hand_on_read_back_links(ir::IrStmt& stmt) const {
    if (auto* loop = stmt.get_if<ir::IrFor>()) {
        hand_on_read_back_links(loop->body_ctes);
        hand_on_read_back_links(*loop->body);
    }
    if (auto* insert = stmt.get_if<ir::IrInsert>()) hand_on_read_back_links(insert->nested_ctes);
    if (auto* update = stmt.get_if<ir::IrUpdate>()) hand_on_read_back_links(update->nested_ctes);
    if (auto* select = stmt.get_if<ir::IrSelect>(); select != nullptr && select->dml_source) {
        hand_on_read_back_links(**select->dml_source);
    }
}

void Compiler::hand_on_read_back_links(std::vector<ir::IrCteDef>& ctes) const {
    for (auto& cte : ctes) {
        hand_on_read_back_links(cte.stmt);
        const CteFacts* facts = scopes.ctes().find(cte.name);
        if (facts != nullptr && facts->read_back) hand_on_own_read_back_links(cte.stmt);
    }
}

}  // namespace zorva::compiler
