// The walk looks at the parts of the tree through which a statement touches a
// table; parts the writer never turns into a table read (guards, search-index
// jobs) stay out, so their tables never evict results. The statements a write or
// a loop's body hoists into CTEs of their own, and a group's clauses, are read
// like any other: a result whose tags missed them was never evicted.
#include "core/ir/tags.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "common/left_spine.hpp"
#include "core/ir/ir.hpp"

namespace zorva::ir::tags {
namespace {

// Walks a statement's tree with one Collector, whose methods call each other as the nodes nest and
// add what they find to two shared lists, tables and calls. walk starts from a whole statement
// with its CTEs, tables_read from a single expression. Both run expand_fanouts after the walk,
// because it extends the list the walk has filled. walk then turns the list into sorted, unique
// texts; only at that step does the module default become public, so the lists before it hold the
// module names as the tree gave them.
std::string tag(std::string_view module, std::string_view table) {
    std::string out(module == "default" ? std::string_view("public") : module);
    out += '.';
    out += table;
    return out;
}

// One Collector serves one walk: its lists only grow, nothing resets them, and the callers move
// them out at the end. The order of the steps shows in both lists, so moving a step changes what
// tables_read returns and the order of the functions walk reports.
class Collector {
public:
    // Each table as (module, table), in the order met, repeats included.
    std::vector<FanoutKey> tables;
    std::vector<CalledFunction> calls;
    const ViewImplementors* views = nullptr;  // none: no view is expanded

    void push(std::string_view module, std::string_view table) { tables.emplace_back(module, table); }

    void call(std::string_view module, std::string_view name) {
        CalledFunction f{std::string(module), std::string(name)};
        if (std::ranges::find(calls, f) == calls.end()) calls.push_back(std::move(f));
    }

    // The tables rows are read from: a table, a junction as a statement leaves
    // it, every table of an inherited junction. A CTE's rows and the enclosing row
    // are tagged where their statement is.
    void push_origin_tags(const IrSource::From& from) {
        if (const auto* table = std::get_if<IrSource::Table>(&from)) {
            push(table->module, table->name);
        } else if (const auto* written = as_written(from)) {
            push(written->table.module, written->table.name);
        } else if (const auto* inherited = std::get_if<IrSource::Inherited>(&from)) {
            for (const auto& part : inherited->parts) {
                const auto* table = std::get_if<IrSource::Table>(&part);
                // A part that is no plain table has to be a Written one: std::get throws on
                // anything else, so a further kind of part needs a branch of its own here.
                if (table == nullptr) table = &std::get<IrSource::Written>(part).table;
                push(table->module, table->name);
            }
        }
    }

    // A source read through other tables adds theirs: the writer reads an abstract type or a type
    // with subtypes as the union of its implementors' tables (`poly`), and the view of an
    // abstract type unions them; no write to them fires on the source's own name.
    void push_source_tags(const IrSource& source) {
        push_origin_tags(source.from);
        if (source.poly) implementors(source.poly->implementors);
        // walk sets the pointer even when its caller gave no function, and tables_read leaves it
        // null, so both the pointer and the function behind it are tested before the call.
        if (views == nullptr || !*views) return;
        const auto* table = source.table();
        const auto* type = source.row_kind.objects();
        if (table == nullptr || type == nullptr) return;
        // A null result means the table is no such view. Otherwise the implementors join the view
        // already pushed: a view Named over User and Team leaves Named, User, Team in the list.
        if (const auto* viewed = (*views)(*table, *type)) implementors(*viewed);
    }

    // Adds the implementor's own table and goes no deeper; where that type is itself read through
    // others, expand_fanouts follows it later, from the entry made here.
    void tag_for_implementor(const IrPolyImplementor& imp) { push(imp.table.module, imp.table.name); }

    void implementors(const std::vector<IrPolyImplementor>& imps) {
        for (const auto& imp : imps) tag_for_implementor(imp);
    }

    // Sends each kind of statement to its own method. There is no default branch, so a new kind
    // needs a case here, or its tables are never collected and a write to them evicts nothing.
    void collect_stmt(const IrStmt& stmt) {
        switch (stmt.kind()) {
            case IrStmt::kind_of<IrSelect>: return collect_select(*stmt.get_if<IrSelect>());
            case IrStmt::kind_of<IrPathSelect>: return collect_path_select(*stmt.get_if<IrPathSelect>());
            case IrStmt::kind_of<IrInsert>: return collect_insert(*stmt.get_if<IrInsert>());
            case IrStmt::kind_of<IrUpdate>: return collect_update(*stmt.get_if<IrUpdate>());
            case IrStmt::kind_of<IrDelete>: return collect_delete(*stmt.get_if<IrDelete>());
            case IrStmt::kind_of<IrFor>: return collect_for(*stmt.get_if<IrFor>());
            case IrStmt::kind_of<IrGroup>: return collect_group(*stmt.get_if<IrGroup>());
            case IrStmt::kind_of<IrFunctionSelect>: return collect_function_select(*stmt.get_if<IrFunctionSelect>());
            case IrStmt::kind_of<IrVectorSearch>: {
                const auto& s = *stmt.get_if<IrVectorSearch>();
                return collect_search(s.source, s.query_expr, s.object_shape, s.filter, s.offset, s.limit);
            }
            case IrStmt::kind_of<IrFtsSearch>: {
                const auto& s = *stmt.get_if<IrFtsSearch>();
                return collect_search(s.source, s.query_expr, s.object_shape, s.filter, s.offset, s.limit);
            }
            case IrStmt::kind_of<IrStmt::ScalarUnion>:
                for (const auto& operand : stmt.get_if<IrStmt::ScalarUnion>()->operands) collect_stmt(operand);
                return;
        }
    }

    // Here the tables behind a CTE enter the list: references to a CTE, such as CteRef or
    // AggOverCte, add nothing in collect_expr, so a list of CTEs that is not passed here would
    // leave those tables out.
    void ctes(const std::vector<IrCteDef>& list_of) {
        for (const auto& cte : list_of) collect_stmt(cte.stmt);
    }

    void collect_select(const IrSelect& s) {
        for (const auto& row : s.rows) {
            if (const auto* bound = row.get_if<IrRowSource::Bound>()) {
                push_source_tags(bound->source);
                shape(bound->shape);
            } else {
                collect_free_row(*row.get_if<IrFreeExpr>());
            }
        }
        implementors(s.poly_implementors);
        clauses(s.filter, s.order_by, s.offset, s.limit);
        // The source can itself be a write; walking it as a statement picks up the table written,
        // its junctions and its returned shape.
        if (s.dml_source) collect_stmt(**s.dml_source);
    }

    // The joins are walked as well as the root, since a path such as a.b.c can read a table at
    // each step, and a write to one in the middle can change the result too.
    void collect_path_select(const IrPathSelect& p) {
        push_source_tags(p.root);
        implementors(p.poly_implementors);
        for (const auto& join : p.joins) path_join(join);
        if (const auto* object = p.result.get_if<IrPathResult::Object>()) {
            shape(object->shape);
        } else {
            collect_expr(p.result.get_if<IrPathResult::Scalar>()->value);
        }
        clauses(p.filter, p.order_by, p.offset, p.limit);
    }

    void collect_function_select(const IrFunctionSelect& f) {
        call(f.fn_module, f.fn_name);
        implementors(f.poly_implementors);
        exprs(f.fn_args);
        shape(f.shape);
        clauses(f.filter, f.order_by, f.offset, f.limit);
    }

    void collect_shape_pointer(const IrShapePointer& p) {
        switch (p.kind()) {
            case IrShapePointer::kind_of<IrScalarPointer>: return;
            case IrShapePointer::kind_of<IrSingleLinkPointer>: {
                const auto& link = *p.get_if<IrSingleLinkPointer>();
                collect_select(link.subquery);
                // Only a correlation through a Junction brings in a further table. Otherwise
                // nothing is added here, the linked table having been collected with the subquery.
                if (const auto* j = link.correlation.get_if<IrSingleLinkCorrelation::Junction>()) junction(j->join);
                return;
            }
            case IrShapePointer::kind_of<IrMultiLinkPointer>: {
                const auto& link = *p.get_if<IrMultiLinkPointer>();
                collect_select(link.subquery);
                junction(link.join);
                return;
            }
            case IrShapePointer::kind_of<IrComputedPointer>: return collect_expr(p.get_if<IrComputedPointer>()->expr);
            case IrShapePointer::kind_of<IrScalarSetPointer>: {
                const auto& set = *p.get_if<IrScalarSetPointer>();
                push_source_tags(set.source);
                implementors(set.poly_implementors);
                collect_expr(set.bool_expr);
                return;
            }
            case IrShapePointer::kind_of<Box<IrAssertedPointer>>:
                return collect_shape_pointer((*p.get_if<Box<IrAssertedPointer>>())->inner);
        }
    }

    void collect_expr(const IrExpr& e) {
        using E = IrExpr;
        switch (e.kind()) {
            // Nothing below these kinds is walked. The CTE references among them get their tables
            // where the CTE's statement is walked, and a ForVar where collect_for walks the
            // iterator. RawSql is taken as opaque text and adds no table.
            case E::kind_of<E::ColumnRef>:
            case E::kind_of<E::Param>:
            case E::kind_of<IrLiteral>:
            case E::kind_of<E::Null>:
            case E::kind_of<E::AggOverCte>:
            case E::kind_of<E::ExistsOverCte>:
            case E::kind_of<E::CteRef>:
            case E::kind_of<E::CteFieldRef>:
            case E::kind_of<E::ForVar>:
            case E::kind_of<E::EnumLiteral>:
            case E::kind_of<E::GlobalParam>:
            case E::kind_of<E::GlobalRef>:
            case E::kind_of<E::FnParam>:
            case E::kind_of<E::RawSql>: return;
            case E::kind_of<Box<IrBinOp>>:
                // The operands of a chain are walked in one loop over the list chain_operands
                // returns, so a long chain of operators need not cost one level of recursion per
                // operator.
                for (const IrExpr* operand : chain_operands(**e.get_if<Box<IrBinOp>>())) collect_expr(*operand);
                return;
            case E::kind_of<Box<IrUnaryOp>>: return collect_expr((*e.get_if<Box<IrUnaryOp>>())->operand);
            case E::kind_of<IrFunctionCall>: {
                const auto& c = *e.get_if<IrFunctionCall>();
                // A call is recorded only when it names a schema and carries no SQL template. The
                // arguments are walked in both cases, since a sub-select can stand in them.
                if (c.schema && !c.sql_template) call(*c.schema, c.name);
                return exprs(c.args);
            }
            case E::kind_of<Box<IrTypeCast>>: return collect_expr((*e.get_if<Box<IrTypeCast>>())->expr);
            case E::kind_of<Box<IrIfElse>>: {
                const auto& c = **e.get_if<Box<IrIfElse>>();
                collect_expr(c.condition);
                collect_expr(c.if_);
                return collect_expr(c.else_);
            }
            case E::kind_of<E::Subquery>: return collect_select(*e.get_if<E::Subquery>()->select);
            case E::kind_of<E::Array>: return exprs(e.get_if<E::Array>()->elements);
            case E::kind_of<E::AggOverSet>: return exprs(e.get_if<E::AggOverSet>()->elems);
            case E::kind_of<E::AggOverQuery>: return collect_select(*e.get_if<E::AggOverQuery>()->inner);
            case E::kind_of<E::SetOp>: {
                const auto& s = *e.get_if<E::SetOp>();
                collect_expr(*s.left);
                return collect_expr(*s.right);
            }
            case E::kind_of<E::ArrayFromSelect>:
                return collect_array_source(*e.get_if<E::ArrayFromSelect>()->source);
            case E::kind_of<E::ScalarSubquery>: return collect_select(*e.get_if<E::ScalarSubquery>()->select);
            case E::kind_of<E::NamedTuple>: return named(e.get_if<E::NamedTuple>()->fields);
            case E::kind_of<E::ObjectPathUnion>:
                for (const auto& branch : e.get_if<E::ObjectPathUnion>()->branches) collect_path_select(branch);
                return;
            case E::kind_of<E::ObjectPathSubquery>:
                return collect_path_select(*e.get_if<E::ObjectPathSubquery>()->path);
            case E::kind_of<E::ObjectSubquery>: return collect_select(*e.get_if<E::ObjectSubquery>()->select);
            case E::kind_of<E::Tuple>: return exprs(e.get_if<E::Tuple>()->elements);
            case E::kind_of<E::CompositeField>: return collect_expr(*e.get_if<E::CompositeField>()->expr);
            case E::kind_of<E::Row>: return exprs(e.get_if<E::Row>()->elements);
            case E::kind_of<E::Subscript>: {
                const auto& s = *e.get_if<E::Subscript>();
                collect_expr(*s.expr);
                return collect_expr(*s.index);
            }
            case E::kind_of<E::JsonbField>: return collect_expr(*e.get_if<E::JsonbField>()->expr);
            case E::kind_of<E::JsonbIndex>: return collect_expr(*e.get_if<E::JsonbIndex>()->expr);
            case E::kind_of<E::Slice>: {
                const auto& s = *e.get_if<E::Slice>();
                collect_expr(*s.expr);
                if (s.lower) collect_expr(**s.lower);
                if (s.upper) collect_expr(**s.upper);
                return;
            }
            case E::kind_of<E::FnSubquery>: return collect_function_select(*e.get_if<E::FnSubquery>()->select);
            case E::kind_of<E::PathSubquery>: return collect_path_select(*e.get_if<E::PathSubquery>()->path);
        }
    }

    void collect_array_source(const IrArraySource& a) {
        using A = IrArraySource;
        switch (a.kind()) {
            case A::kind_of<A::Select>: return collect_select(a.get_if<A::Select>()->select);
            case A::kind_of<A::ObjectFunction>: {
                const auto& f = *a.get_if<A::ObjectFunction>()->select;
                call(f.fn_module, f.fn_name);
                return exprs(f.fn_args);
            }
            case A::kind_of<A::ObjectSelect>: return collect_select(*a.get_if<A::ObjectSelect>()->select);
            case A::kind_of<A::PathSelect>: return collect_path_select(*a.get_if<A::PathSelect>()->path);
            case A::kind_of<A::Group>: return collect_group(*a.get_if<A::Group>()->group);
            case A::kind_of<A::StmtColumn>: return collect_stmt(*a.get_if<A::StmtColumn>()->stmt);
            case A::kind_of<A::RawExpr>: {
                const auto& raw = *a.get_if<A::RawExpr>();
                push_source_tags(raw.source);
                implementors(raw.poly_implementors);
                return collect_expr(raw.expr);
            }
            case A::kind_of<A::Unnested>: {
                const auto& unnested = *a.get_if<A::Unnested>();
                // Both the arrays and the value computed over them are walked, since either can
                // hold a sub-select; the alias is only a name and is skipped.
                for (const auto& [alias, array] : unnested.arrays) collect_expr(array);
                return collect_expr(unnested.value);
            }
        }
    }

    void collect_multi_link_value_source(const IrMultiLinkValues& v) {
        using S = IrMultiLinkValueSource;
        const auto& src = v.source;
        switch (src.kind()) {
            // The cases break where other walks return, because the link properties after the
            // switch are read for every kind of source, a CTE reference included. Union and
            // Asserted recurse into whole IrMultiLinkValues, so the properties of each nested side
            // are walked too.
            case S::kind_of<S::CteRef>: break;
            case S::kind_of<S::Select>: collect_select(*src.get_if<S::Select>()->select); break;
            case S::kind_of<S::PathSelect>: collect_path_select(*src.get_if<S::PathSelect>()->path); break;
            case S::kind_of<S::Function>: collect_function_select(*src.get_if<S::Function>()->select); break;
            case S::kind_of<S::Union>: {
                const auto& u = *src.get_if<S::Union>();
                collect_multi_link_value_source(*u.left);
                collect_multi_link_value_source(*u.right);
                break;
            }
            case S::kind_of<S::Asserted>: collect_multi_link_value_source(*src.get_if<S::Asserted>()->inner); break;
        }
        named(v.link_props);
    }

private:
    void shape(const std::vector<IrShapePointer>& pointers) {
        for (const auto& p : pointers) collect_shape_pointer(p);
    }

    void exprs(const std::vector<IrExpr>& list_of) {
        for (const auto& e : list_of) collect_expr(e);
    }

    void named(const std::vector<NamedIrExpr>& fields) {
        for (const auto& [name, value] : fields) collect_expr(value);
    }

    void opt(const std::optional<IrExpr>& e) {
        if (e) collect_expr(*e);
    }

    // Gathers the four clauses that selects, paths, function selects and groups share, so that a
    // sub-select in a LIMIT counts as much as one in a filter. Updates, deletes and searches carry
    // fewer and call opt themselves.
    void clauses(const std::optional<IrExpr>& filter, const std::vector<IrSort>& order_by,
                 const std::optional<IrExpr>& offset, const std::optional<IrExpr>& limit) {
        opt(filter);
        for (const auto& sort : order_by) collect_expr(sort.expr);
        opt(offset);
        opt(limit);
    }

    // The junction table of a link read, which a backlink over a foreign key has not.
    void junction(const IrMultiLinkJoin& join) {
        if (const auto* s = join.get_if<IrMultiLinkJoin::Standard>()) {
            push_origin_tags(s->junction);
        } else if (const auto* t = join.get_if<IrMultiLinkJoin::Through>()) {
            push_origin_tags(t->junction);
        } else if (const auto* b = join.get_if<IrMultiLinkJoin::BacklinkJunction>()) {
            push_origin_tags(b->junction);
        }
    }

    // A free row has no source of its own, so its tables come only from the expressions inside it.
    // For both tuple kinds that includes the unnested items and, where set, present. A
    // CtePassthrough adds nothing, as its CTE is walked where it is defined.
    void collect_free_row(const IrFreeExpr& row) {
        using F = IrFreeExpr;
        switch (row.kind()) {
            case F::kind_of<F::Scalar>: return collect_expr(row.get_if<F::Scalar>()->value);
            case F::kind_of<F::FreeObject>: return named(row.get_if<F::FreeObject>()->fields);
            case F::kind_of<F::NamedTupleRow>: {
                const auto& t = *row.get_if<F::NamedTupleRow>();
                named(t.fields);
                named(t.unnested);
                if (t.present) collect_expr(*t.present);
                return;
            }
            case F::kind_of<F::Tuple>: {
                const auto& t = *row.get_if<F::Tuple>();
                exprs(t.elements);
                named(t.unnested);
                if (t.present) collect_expr(*t.present);
                return;
            }
            case F::kind_of<F::AssertSet>: return collect_array_source(*row.get_if<F::AssertSet>()->inner);
            case F::kind_of<F::CtePassthrough>: return;
        }
    }

    // Each kind of join pushes its target, and beyond it whatever else the join reads: a junction
    // for the two multi kinds, an inner path for Lateral, a call with its arguments for Function.
    void path_join(const IrPathJoin& join) {
        using J = IrPathJoin;
        switch (join.kind()) {
            case J::kind_of<J::Single>: return push_source_tags(join.get_if<J::Single>()->target);
            case J::kind_of<J::BacklinkSingle>: return push_source_tags(join.get_if<J::BacklinkSingle>()->target);
            case J::kind_of<J::Multi>: {
                const auto& m = *join.get_if<J::Multi>();
                push_source_tags(m.target);
                return junction(m.join);
            }
            case J::kind_of<J::BacklinkMulti>: {
                const auto& b = *join.get_if<J::BacklinkMulti>();
                push_source_tags(b.target);
                return push_origin_tags(b.junction);
            }
            case J::kind_of<J::Lateral>: {
                const auto& l = *join.get_if<J::Lateral>();
                push_source_tags(l.target);
                return collect_path_select(*l.inner);
            }
            case J::kind_of<J::Function>: {
                const auto& f = *join.get_if<J::Function>();
                push_source_tags(f.target);
                call(f.fn_module, f.fn_name);
                return exprs(f.args);
            }
        }
    }

    void mutations(const std::vector<IrMultiLinkMutation>& list_of) {
        for (const auto& m : list_of) {
            // The junction is pushed by the name the mutation gives, apart from its values: it is
            // written even if the values come from a CTE and add no table themselves.
            push(m.module, m.junction_table);
            collect_multi_link_value_source(m.values);
        }
    }

    // Besides the target, an insert reads through each expression it carries: assigned values, the
    // conflict clause, rewrites and the returned shape. mutations adds the junctions of its multi
    // links, which are tables of their own and which the target's tag does not cover.
    void collect_insert(const IrInsert& ins) {
        push_source_tags(ins.target);
        named(ins.assignments);
        if (ins.unless_conflict) {
            opt(ins.unless_conflict->on);
            if (ins.unless_conflict->do_update) named(*ins.unless_conflict->do_update);
            opt(ins.unless_conflict->do_update_where);
        }
        for (const auto& r : ins.rewrites) collect_expr(r.expr);
        shape(ins.returning);
        mutations(ins.multi_link_appends);
        ctes(ins.nested_ctes);
    }

    // An update over a type's subtypes writes each implementor's own junction of a link
    // ("Admin.friends" where the link's is "User.friends"), as the SQL writer names it.
    void implementor_junctions(const IrUpdate& upd, std::string_view junction_table) {
        const auto* own = upd.target.table();
        // The dot is part of the test, so that the name User matches User.friends but not
        // UserGroup.members. A target without a table, or a junction named after another type,
        // adds nothing.
        if (own == nullptr || !junction_table.starts_with(own->name + ".")) return;
        // With User.friends the own name has 4 characters, so the link starts at index 5 and is
        // friends; an implementor Admin then gives Admin.friends in its own module.
        const std::string_view link = junction_table.substr(own->name.size() + 1);
        for (const auto& imp : upd.poly_implementors) {
            push(imp.table.module, imp.table.name + "." + std::string(link));
        }
    }

    void collect_update(const IrUpdate& upd) {
        push_source_tags(upd.target);
        implementors(upd.poly_implementors);
        opt(upd.filter);
        named(upd.assignments);
        for (const auto& r : upd.rewrites) collect_expr(r.expr);
        shape(upd.returning);
        for (const auto& c : upd.multi_link_clears) {
            push(c.module, c.junction_table);
            implementor_junctions(upd, c.junction_table);
        }
        // The three lists share a type, so the loop goes over their addresses and copies none.
        // mutations pushes the junction each change names and walks its values; the inner loop
        // then adds the implementors' junctions alone.
        for (const auto* changes : {&upd.multi_link_replaces, &upd.multi_link_appends, &upd.multi_link_removals}) {
            mutations(*changes);
            for (const auto& m : *changes) implementor_junctions(upd, m.junction_table);
        }
        ctes(upd.nested_ctes);
    }

    void collect_delete(const IrDelete& del) {
        push_source_tags(del.target);
        implementors(del.poly_implementors);
        opt(del.filter);
        shape(del.returning);
    }

    // The iterator is walked for its own tables, as a reference to it in the body is only a
    // ForVar, which adds none. body_ctes is kept apart from the body and would be missed without
    // the last call.
    void collect_for(const IrFor& loop) {
        using I = IrForIterator;
        const auto& it = loop.iterator;
        switch (it.kind()) {
            case I::kind_of<I::Values>: exprs(it.get_if<I::Values>()->exprs); break;
            case I::kind_of<I::Query>: collect_stmt(*it.get_if<I::Query>()->stmt); break;
            case I::kind_of<I::SetReturning>: collect_expr(it.get_if<I::SetReturning>()->expr); break;
        }
        collect_stmt(*loop.body);
        ctes(loop.body_ctes);
    }

    void collect_group(const IrGroup& g) {
        push_source_tags(g.source);
        shape(g.shape);
        named(g.keys);
        // The targets of the key links are sources besides g.source, so a write to one of them
        // must evict the result as well.
        for (const auto& link : g.key_links) push_source_tags(link.target);
        if (const auto* projection = g.output.get_if<IrGroupOutput::Projection>()) {
            shape(projection->projection->pointers);
        }
        clauses(g.filter, g.order_by, g.offset, g.limit);
    }

    void collect_search(const IrSource& source, const IrExpr& query, const std::vector<IrShapePointer>& object_shape,
                        const std::optional<IrExpr>& filter, const std::optional<IrExpr>& offset,
                        const std::optional<IrExpr>& limit) {
        push_source_tags(source);
        // The query is an expression like any other and may hold a sub-select, so its tables count
        // along with those of the source searched.
        collect_expr(query);
        shape(object_shape);
        opt(filter);
        opt(offset);
        opt(limit);
    }
};

}  // namespace

namespace {

// The tables the collector met, each followed by the tables of the types read through it: a type
// read through other tables (an interface, a type that others extend) adds the tables of its
// implementors, and an implementor that is such a type in turn adds its own. Each table listed
// looks up its own fan-out, so that the work follows the statement, never the schema's size.
void expand_fanouts(Collector& c, const FanoutMap& fanouts) {
    if (fanouts.empty()) return;
    // Fan-outs already followed, by address: the map is const here, so its entries stay put. Each
    // is followed at most once, which skips repeated tables and ends the loop even when two types
    // list each other or a type lists itself.
    std::unordered_set<const IrPolyFanout*> expanded;
    auto expand = [&](const FanoutKey& key) {
        const auto it = fanouts.find(key);
        if (it == fanouts.end() || !expanded.insert(&it->second).second) return;
        c.implementors(it->second.implementors);
    };
    // A list that starts as Named, with User and Bot as its implementors and Admin as User's,
    // becomes Named, User, Bot at index 0 and gains Admin at index 1; indexes 2 and 3 add nothing.
    for (std::size_t i = 0; i < c.tables.size(); ++i) {  // the list grows as fan-outs add to it
        // A copy, because expand appends to c.tables and may move its storage, which would leave a
        // reference to the element dangling while it is still used below.
        const FanoutKey table = c.tables[i];
        expand(table);
        // The modules default and public name the same schema.
        if (table.first == "default") expand({"public", table.second});
        if (table.first == "public") expand({"default", table.second});
    }
}

}  // namespace

std::vector<std::string> collect_tags(const IrOutput& ir) { return walk(ir).tags; }

TagWalk walk(const IrOutput& ir, const ViewImplementors& views) {
    Collector c;
    c.views = &views;
    c.collect_stmt(ir.stmt);
    c.ctes(ir.ctes);
    for (const auto& global : ir.global_ctes) {
        // Only the computed globals are walked: each has a statement and CTEs of its own, which
        // neither of the calls above reaches. Other kinds are passed over.
        if (const auto* computed = global.get_if<Box<IrComputedGlobalCte>>()) {
            c.collect_stmt((*computed)->stmt);
            c.ctes((*computed)->ctes);
        }
    }
    // subtype_fanouts has to point at a map, if only an empty one, as it is used without a test.
    // The call must come before the tags are built, since the tables it adds would otherwise get
    // none.
    expand_fanouts(c, *ir.subtype_fanouts);
    std::vector<std::string> tags;
    tags.reserve(c.tables.size());
    for (const auto& [module, table] : c.tables) tags.push_back(tag(module, table));
    // unique drops only equal neighbours, so the sort has to come first. Working on the finished
    // texts also merges the two module names: (default, User) and (public, User) both read
    // public.User and leave one tag.
    std::ranges::sort(tags);
    tags.erase(std::ranges::unique(tags).begin(), tags.end());
    return {std::move(tags), std::move(c.calls)};
}

// Returns the pairs untouched: default is not turned into public, and repeats stay. Functions met
// on the way are dropped with the Collector, and no view lookup is made.
std::vector<FanoutKey> tables_read(const IrExpr& expr, const FanoutMap& fanouts) {
    Collector c;
    c.collect_expr(expr);
    expand_fanouts(c, fanouts);
    return std::move(c.tables);
}

}  // namespace zorva::ir::tags
