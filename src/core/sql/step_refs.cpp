/*
 * Walks an expression, link write or whole statement of the IR and inserts what it reads of the
 * statement's steps into a set the caller owns. The entry points at the end each run a short-lived
 * Walker, whose methods call one another down the tree until a name reaches `column`, `loop` or
 * `name`, the three places that insert. `name` holds back its names when only column reads are
 * wanted, while the walk itself takes the same path in both modes. Nothing is cleared first, so
 * several calls on one set add up.
 */
#include "core/ir/loop_rows.hpp"
#include "core/sql/step_refs.hpp"

namespace zorva::sql {
namespace {

// The traversal with its two settings: `columns_only_` drops the names read by way of `name`, and
// `loops_`, when given, also receives loop variables. It takes nothing out of the set: a step both
// defined and read inside the walked tree stays in it, and a caller that wants outside reads alone
// has to subtract its own.
class Walker {
public:
    // The walker keeps a reference to `names` and a plain pointer to `loops`, so both must outlive
    // it. The entry points below build it as a temporary and use it in the same expression.
    Walker(StepNames& names, bool columns_only, StepNames* loops = nullptr)
        : names_(names), columns_only_(columns_only), loops_(loops) {}

    // For `a + b + c`, held as `(a + b) + c`, the first turn recurses into `c` and goes on to `a +
    // b`, the second recurses into `b` and goes on to `a`. The call depth therefore stays flat on
    // a long left chain. Children are visited out of source order, which a set doesn't show.
    void expr(const ir::IrExpr& root) {
        using E = ir::IrExpr;
        // Operator and postfix chains are as long as the query makes them: their
        // spine (the left operand or the value a postfix form applies to) is
        // followed in this loop, the other children by recursion.
        for (const ir::IrExpr* e = &root; e != nullptr;) {
            // Stays null unless a case names a child to go on with, and null ends the loop. A case
            // that handles its children by recursion can simply break.
            const ir::IrExpr* next = nullptr;
            switch (e->kind()) {
                // The alias is inserted whatever it stands for, so the set can also hold the alias
                // of an ordinary row source. Callers have to match the result against the step
                // names they know.
                case E::kind_of<E::ColumnRef>: column(e->get_if<E::ColumnRef>()->alias); break;
                case E::kind_of<ir::Box<ir::IrBinOp>>: {
                    const auto& b = **e->get_if<ir::Box<ir::IrBinOp>>();
                    expr(b.right);
                    next = &b.left;
                    break;
                }
                case E::kind_of<ir::Box<ir::IrUnaryOp>>: next = &(*e->get_if<ir::Box<ir::IrUnaryOp>>())->operand; break;
                case E::kind_of<ir::IrFunctionCall>: exprs(e->get_if<ir::IrFunctionCall>()->args); break;
                case E::kind_of<ir::Box<ir::IrTypeCast>>: next = &(*e->get_if<ir::Box<ir::IrTypeCast>>())->expr; break;
                // Both branches are walked whatever the condition is, because the SQL text names
                // the steps of each of them even if one branch is never taken.
                case E::kind_of<ir::Box<ir::IrIfElse>>: {
                    const auto& i = **e->get_if<ir::Box<ir::IrIfElse>>();
                    expr(i.if_);
                    expr(i.else_);
                    next = &i.condition;
                    break;
                }
                // A sub-select is entered in column mode too: an expression inside it may read a
                // column of a step that stands in the FROM list of the enclosing query.
                case E::kind_of<E::Subquery>: select(*e->get_if<E::Subquery>()->select); break;
                case E::kind_of<E::Array>: exprs(e->get_if<E::Array>()->elements); break;
                case E::kind_of<E::AggOverSet>: exprs(e->get_if<E::AggOverSet>()->elems); break;
                case E::kind_of<E::AggOverQuery>: select(*e->get_if<E::AggOverQuery>()->inner); break;
                // This form and the `ExistsOverCte`, `CteRef`, `CteFieldRef` and `GlobalRef` cases
                // report through `name`, not `column`. They count as reads of the step but put no
                // demand on the FROM list, so `columns_only_` leaves them out.
                case E::kind_of<E::AggOverCte>: name(e->get_if<E::AggOverCte>()->cte); break;
                case E::kind_of<E::ExistsOverCte>: name(e->get_if<E::ExistsOverCte>()->cte); break;
                // A long run of set operations nests on the left like an operator chain, so the
                // left side is followed in the loop and the right side by recursion.
                case E::kind_of<E::SetOp>: {
                    const auto& s = *e->get_if<E::SetOp>();
                    expr(*s.right);
                    next = &*s.left;
                    break;
                }
                case E::kind_of<E::CteRef>: name(e->get_if<E::CteRef>()->name); break;
                case E::kind_of<E::CteFieldRef>: name(e->get_if<E::CteFieldRef>()->name); break;
                case E::kind_of<E::ArrayFromSelect>: array_source(*e->get_if<E::ArrayFromSelect>()->source); break;
                case E::kind_of<E::ScalarSubquery>: select(*e->get_if<E::ScalarSubquery>()->select); break;
                case E::kind_of<E::NamedTuple>: named(e->get_if<E::NamedTuple>()->fields); break;
                // Each branch is a path of its own. The limit is optional and sits behind a
                // further indirection, hence the two dereferences once its presence is known.
                case E::kind_of<E::ObjectPathUnion>: {
                    const auto& u = *e->get_if<E::ObjectPathUnion>();
                    for (const auto& b : u.branches) path(b);
                    if (u.limit) next = &**u.limit;
                    break;
                }
                case E::kind_of<E::ObjectPathSubquery>: path(*e->get_if<E::ObjectPathSubquery>()->path); break;
                case E::kind_of<E::ObjectSubquery>: select(*e->get_if<E::ObjectSubquery>()->select); break;
                case E::kind_of<E::Tuple>: exprs(e->get_if<E::Tuple>()->elements); break;
                case E::kind_of<E::CompositeField>: next = &*e->get_if<E::CompositeField>()->expr; break;
                case E::kind_of<E::Row>: exprs(e->get_if<E::Row>()->elements); break;
                case E::kind_of<E::GlobalRef>: name(e->get_if<E::GlobalRef>()->cte_name); break;
                case E::kind_of<E::Subscript>: {
                    const auto& s = *e->get_if<E::Subscript>();
                    expr(*s.index);
                    next = &*s.expr;
                    break;
                }
                case E::kind_of<E::JsonbField>: next = &*e->get_if<E::JsonbField>()->expr; break;
                case E::kind_of<E::JsonbIndex>: next = &*e->get_if<E::JsonbIndex>()->expr; break;
                // Either bound can be absent, as in `x[2:]`, where just `lower` is walked before
                // the loop goes on to the sliced value.
                case E::kind_of<E::Slice>: {
                    const auto& s = *e->get_if<E::Slice>();
                    if (s.lower) expr(**s.lower);
                    if (s.upper) expr(**s.upper);
                    next = &*s.expr;
                    break;
                }
                case E::kind_of<E::FnSubquery>: function(*e->get_if<E::FnSubquery>()->select); break;
                case E::kind_of<E::PathSubquery>: path(*e->get_if<E::PathSubquery>()->path); break;
                // The loop variable is the column "v" of its loop's step.
                case E::kind_of<E::ForVar>: loop(e->get_if<E::ForVar>()->name); break;
                default: break;  // leaves, RawSql included
            }
            // The one place the walk moves on: `e` is a pointer into the tree given by the caller,
            // so the tree must not change while it is being walked.
            e = next;
        }
    }

    void link_values(const ir::IrMultiLinkValues& v) { values(v); }
    void whole_select(const ir::IrSelect& s) { select(s); }

    // Visits each part of a statement that can hold an expression or a row source. A new
    // expression field in one of these IR types has to be added here, or the steps it reads go
    // unreported. The order of the calls has no effect on the result.
    void stmt(const ir::IrStmt& s) {
        using S = ir::IrStmt;
        switch (s.kind()) {
            case S::kind_of<ir::IrSelect>: select(*s.get_if<ir::IrSelect>()); break;
            case S::kind_of<ir::IrPathSelect>: path(*s.get_if<ir::IrPathSelect>()); break;
            case S::kind_of<ir::IrInsert>: {
                const auto& i = *s.get_if<ir::IrInsert>();
                opt(i.guard);
                // A target adds a name just when it is a CTE. A plain table passes through
                // `source` without leaving a trace.
                source(i.target);
                named(i.assignments);
                // The conflict target, the update it leads to and that update's condition are
                // separate optional parts. An insert that merely skips conflicts can have the
                // first without the others.
                if (i.unless_conflict) {
                    opt(i.unless_conflict->on);
                    if (i.unless_conflict->do_update) named(*i.unless_conflict->do_update);
                    opt(i.unless_conflict->do_update_where);
                }
                for (const auto& r : i.rewrites) expr(r.expr);
                shape(i.returning);
                mutations(i.multi_link_appends);
                // The bodies of nested steps are walked but their own names aren't added for being
                // defined. Such a name enters the set when something in the tree reads it.
                ctes(i.nested_ctes);
                break;
            }
            case S::kind_of<ir::IrUpdate>: {
                const auto& u = *s.get_if<ir::IrUpdate>();
                source(u.target);
                opt(u.filter);
                named(u.assignments);
                for (const auto& r : u.rewrites) expr(r.expr);
                shape(u.returning);
                mutations(u.multi_link_replaces);
                mutations(u.multi_link_appends);
                mutations(u.multi_link_removals);
                ctes(u.nested_ctes);
                break;
            }
            case S::kind_of<ir::IrDelete>: {
                const auto& d = *s.get_if<ir::IrDelete>();
                source(d.target);
                opt(d.filter);
                shape(d.returning);
                break;
            }
            case S::kind_of<ir::IrFor>: {
                const auto& f = *s.get_if<ir::IrFor>();
                using I = ir::IrForIterator;
                // The iterator holds one alternative, so at most one of these tests succeeds. Its
                // expressions are walked as well as the body's, since the steps they read are read
                // by the loop as a whole.
                if (const auto* v = f.iterator.get_if<I::Values>()) exprs(v->exprs);
                if (const auto* q = f.iterator.get_if<I::Query>()) stmt(*q->stmt);
                if (const auto* r = f.iterator.get_if<I::SetReturning>()) expr(r->expr);
                // A read of this loop's own variable in the body is reported like that of an outer
                // loop: the rows step goes into the names and, where asked for, the variable into
                // the loops.
                stmt(*f.body);
                ctes(f.body_ctes);
                break;
            }
            case S::kind_of<ir::IrGroup>: group(*s.get_if<ir::IrGroup>()); break;
            case S::kind_of<ir::IrFunctionSelect>: function(*s.get_if<ir::IrFunctionSelect>()); break;
            case S::kind_of<ir::IrVectorSearch>: {
                const auto& v = *s.get_if<ir::IrVectorSearch>();
                source(v.source);
                expr(v.query_expr);
                shape(v.object_shape);
                opt(v.filter);
                opt(v.offset);
                opt(v.limit);
                break;
            }
            case S::kind_of<ir::IrFtsSearch>: {
                const auto& f = *s.get_if<ir::IrFtsSearch>();
                source(f.source);
                expr(f.query_expr);
                shape(f.object_shape);
                opt(f.filter);
                opt(f.offset);
                opt(f.limit);
                break;
            }
            // Takes the last alternative, a union of operands, without a test. A new kind of
            // statement needs its own case above, because `get_if` would give null here and the
            // dereference relies on a match.
            default:
                for (const auto& o : s.get_if<S::ScalarUnion>()->operands) stmt(o);
                break;
        }
    }

private:
    // Runs in both modes, since a column read under a step's name is exactly what column mode
    // looks for. An empty alias names no row source and is skipped.
    void column(const std::string& n) {
        if (!n.empty()) names_.insert(n);
    }
    // One loop variable gives two facts: the step holding the loop's rows, whose column is read,
    // and the variable itself. The second is recorded just for callers that passed a loop set.
    void loop(const std::string& n) {
        column(ir::loop_rows_name(n));
        if (loops_ != nullptr) loops_->insert(n);
    }
    // The single place where the mode matters. Sending a read through here or through `column`
    // decides whether `collect_step_column_refs` reports it.
    void name(const std::string& n) {
        if (!columns_only_ && !n.empty()) names_.insert(n);
    }
    void opt(const std::optional<ir::IrExpr>& e) {
        if (e) expr(*e);
    }
    void exprs(const std::vector<ir::IrExpr>& es) {
        for (const auto& e : es) expr(e);
    }
    void named(const std::vector<ir::NamedIrExpr>& es) {
        for (const auto& e : es) expr(e.second);
    }
    void sorts(const std::vector<ir::IrSort>& order_by) {
        for (const auto& s : order_by) expr(s.expr);
    }
    // The name goes through `name`, so a CTE used as a row source isn't a column read: it brings
    // its own FROM entry with it.
    void source(const ir::IrSource& s) {
        if (const auto* cte = s.cte()) name(cte->name);
    }
    void ctes(const std::vector<ir::IrCteDef>& list) {
        for (const auto& c : list) stmt(c.stmt);
    }

    // A row is either bound to a source with a shape or a free expression; with `bound` null the
    // other alternative must be present. The clauses count too, as does a data-modifying statement
    // that feeds the select.
    void select(const ir::IrSelect& s) {
        for (const auto& row : s.rows) {
            if (const auto* bound = row.get_if<ir::IrRowSource::Bound>()) {
                source(bound->source);
                shape(bound->shape);
            } else {
                free(*row.get_if<ir::IrFreeExpr>());
            }
        }
        opt(s.filter);
        sorts(s.order_by);
        opt(s.offset);
        opt(s.limit);
        if (s.dml_source) stmt(**s.dml_source);
    }

    void free(const ir::IrFreeExpr& f) {
        using F = ir::IrFreeExpr;
        switch (f.kind()) {
            case F::kind_of<F::Scalar>: expr(f.get_if<F::Scalar>()->value); break;
            case F::kind_of<F::FreeObject>: named(f.get_if<F::FreeObject>()->fields); break;
            case F::kind_of<F::NamedTupleRow>: {
                const auto& t = *f.get_if<F::NamedTupleRow>();
                named(t.fields);
                // The unnested arrays and the presence test are kept apart from the fields, so a
                // step read in them alone would be missed without these calls.
                named(t.unnested);
                opt(t.present);
                break;
            }
            case F::kind_of<F::Tuple>: {
                const auto& t = *f.get_if<F::Tuple>();
                exprs(t.elements);
                named(t.unnested);
                opt(t.present);
                break;
            }
            case F::kind_of<F::AssertSet>: {
                const auto& a = *f.get_if<F::AssertSet>();
                array_source(*a.inner);
                opt(a.message);
                break;
            }
            // Passing a step's rows through reads the whole step by name, with no column under its
            // alias, so it counts as a name and not as a column.
            default: name(f.get_if<F::CtePassthrough>()->cte); break;
        }
    }

    // Goes from the root over the joins to the result, which is a scalar value or an object shape,
    // then the clauses. Joined tables add nothing by themselves; joined CTEs do.
    void path(const ir::IrPathSelect& p) {
        source(p.root);
        for (const auto& j : p.joins) join(j);
        if (const auto* scalar = p.result.get_if<ir::IrPathResult::Scalar>()) {
            expr(scalar->value);
        } else {
            shape(p.result.get_if<ir::IrPathResult::Object>()->shape);
        }
        opt(p.filter);
        sorts(p.order_by);
        opt(p.offset);
        opt(p.limit);
    }

    void join(const ir::IrPathJoin& j) {
        using J = ir::IrPathJoin;
        switch (j.kind()) {
            case J::kind_of<J::Single>: source(j.get_if<J::Single>()->target); break;
            case J::kind_of<J::Multi>: source(j.get_if<J::Multi>()->target); break;
            case J::kind_of<J::BacklinkSingle>: source(j.get_if<J::BacklinkSingle>()->target); break;
            case J::kind_of<J::Function>:
                exprs(j.get_if<J::Function>()->args);
                source(j.get_if<J::Function>()->target);
                break;
            // A lateral join nests a whole path, which may in turn have lateral joins, so `path`
            // and `join` call each other until the innermost one is done.
            case J::kind_of<J::Lateral>:
                path(*j.get_if<J::Lateral>()->inner);
                source(j.get_if<J::Lateral>()->target);
                break;
            default: source(j.get_if<J::BacklinkMulti>()->target); break;
        }
    }

    void function(const ir::IrFunctionSelect& f) {
        exprs(f.fn_args);
        shape(f.shape);
        opt(f.filter);
        sorts(f.order_by);
        opt(f.offset);
        opt(f.limit);
    }

    // The projection over the groups has its own shape, ordering and paging besides those of the
    // grouped rows. Both sets are walked when the output is a projection.
    void group(const ir::IrGroup& g) {
        source(g.source);
        shape(g.shape);
        named(g.keys);
        for (const auto& link : g.key_links) source(link.target);
        opt(g.filter);
        sorts(g.order_by);
        opt(g.offset);
        opt(g.limit);
        if (const auto* p = g.output.get_if<ir::IrGroupOutput::Projection>()) {
            shape((*p->projection).pointers);
            sorts((*p->projection).order_by);
            opt((*p->projection).offset);
            opt((*p->projection).limit);
        }
    }

    void array_source(const ir::IrArraySource& a) {
        using A = ir::IrArraySource;
        switch (a.kind()) {
            case A::kind_of<A::Select>: select(a.get_if<A::Select>()->select); break;
            case A::kind_of<A::ObjectFunction>: function(*a.get_if<A::ObjectFunction>()->select); break;
            case A::kind_of<A::ObjectSelect>: select(*a.get_if<A::ObjectSelect>()->select); break;
            case A::kind_of<A::PathSelect>: path(*a.get_if<A::PathSelect>()->path); break;
            case A::kind_of<A::Group>: group(*a.get_if<A::Group>()->group); break;
            case A::kind_of<A::StmtColumn>: stmt(*a.get_if<A::StmtColumn>()->stmt); break;
            case A::kind_of<A::Unnested>: {
                const auto& u = *a.get_if<A::Unnested>();
                // The alias given to each array is a name made here, not a step being read, so it
                // is dropped and the array expression alone is walked.
                for (const auto& [alias, array] : u.arrays) expr(array);
                expr(u.value);
                break;
            }
            default: {
                const auto& r = *a.get_if<A::RawExpr>();
                source(r.source);
                expr(r.expr);
                break;
            }
        }
    }

    void shape(const std::vector<ir::IrShapePointer>& pointers) {
        for (const auto& p : pointers) pointer(p);
    }

    // An asserted pointer wraps another pointer, with perhaps a check pointer and a message, so
    // this calls itself on the inner ones. Links go on into their sub-selects.
    void pointer(const ir::IrShapePointer& p) {
        using P = ir::IrShapePointer;
        switch (p.kind()) {
            case P::kind_of<ir::IrSingleLinkPointer>: select(p.get_if<ir::IrSingleLinkPointer>()->subquery); break;
            case P::kind_of<ir::IrMultiLinkPointer>: select(p.get_if<ir::IrMultiLinkPointer>()->subquery); break;
            case P::kind_of<ir::IrComputedPointer>: expr(p.get_if<ir::IrComputedPointer>()->expr); break;
            case P::kind_of<ir::IrScalarSetPointer>:
                source(p.get_if<ir::IrScalarSetPointer>()->source);
                expr(p.get_if<ir::IrScalarSetPointer>()->bool_expr);
                break;
            case P::kind_of<ir::Box<ir::IrAssertedPointer>>: {
                const auto& a = **p.get_if<ir::Box<ir::IrAssertedPointer>>();
                pointer(a.inner);
                if (a.check) pointer(*a.check);
                opt(a.message);
                break;
            }
            // The kinds without a case here add no names.
            default: break;
        }
    }

    void mutations(const std::vector<ir::IrMultiLinkMutation>& list) {
        for (const auto& m : list) values(m.values);
    }

    // Link properties are walked at each level, so with a union those of the outer value and those
    // of both sides are covered. A union or an assertion recurses until it reaches a plain source.
    void values(const ir::IrMultiLinkValues& v) {
        named(v.link_props);
        using V = ir::IrMultiLinkValueSource;
        const auto& s = v.source;
        switch (s.kind()) {
            case V::kind_of<V::CteRef>: name(s.get_if<V::CteRef>()->cte); break;
            case V::kind_of<V::Select>: select(*s.get_if<V::Select>()->select); break;
            case V::kind_of<V::PathSelect>: path(*s.get_if<V::PathSelect>()->path); break;
            case V::kind_of<V::Function>: function(*s.get_if<V::Function>()->select); break;
            case V::kind_of<V::Union>:
                values(*s.get_if<V::Union>()->left);
                values(*s.get_if<V::Union>()->right);
                break;
            default: {
                const auto& a = *s.get_if<V::Asserted>();
                values(*a.inner);
                opt(a.message);
                break;
            }
        }
    }

    StepNames& names_;
    bool columns_only_;
    // Null when the caller wants no loop variables; `loop` tests it before inserting.
    StepNames* loops_;
};

}  // namespace

// The four overloads of this name report column reads and reads by name alike, which answers what
// a part of the statement depends on.
void collect_step_refs(const ir::IrExpr& expr, StepNames& names) { Walker(names, false).expr(expr); }

void collect_step_refs(const ir::IrStmt& stmt, StepNames& names) { Walker(names, false).stmt(stmt); }

void collect_step_refs(const ir::IrSelect& select, StepNames& names) { Walker(names, false).whole_select(select); }

void collect_step_refs(const ir::IrMultiLinkValues& values, StepNames& names) {
    Walker(names, false).link_values(values);
}

// With `true` for column mode the result is what must stand in the FROM list: for an expression
// adding a column of step `a` to a `CteRef` of step `b`, that is `a` alone.
void collect_step_column_refs(const ir::IrExpr& expr, StepNames& names) { Walker(names, true).expr(expr); }

void collect_step_column_refs(const ir::IrMultiLinkValues& values, StepNames& names) {
    Walker(names, true).link_values(values);
}

// Fills both sets in a single walk. Each entry in `loops` comes with its rows step in `steps`, as
// `loop` inserts the two together.
void collect_step_column_refs(const ir::IrExpr& expr, StepReads& reads) {
    Walker(reads.steps, true, &reads.loops).expr(expr);
}

void collect_step_column_refs(const ir::IrMultiLinkValues& values, StepReads& reads) {
    Walker(reads.steps, true, &reads.loops).link_values(values);
}

}  // namespace zorva::sql
