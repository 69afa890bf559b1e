"""Common read forms on the lending library of link_filters.py, compiled beside the
best SQL a developer writes by hand, at 50,000 loans or, with `--scale 10`, at
500,000 loans, 200,000 books and 300,000 tag links.

The library is link_filters.py's (its schema, rows and five questions), with one
computed pointer more, `Book.loan_count := count(.<book[is Loan])`. The forms:
orderings through one and two links with the links read in the shape, counts
over backlinks ordered by the count, a count over a backlink through a
multi-link (the tags with the most loans of their books), a free object of four
aggregates and a filtered count, a group by an integer floor division, and
link_filters.py's Q1-Q5.

Each form runs compiled (`compile` of the Vexl text, the SQL run with its
parameters) and hand-written. First both sides' rows are checked to be the same:
the same objects with the same values (a linked object by its id), in the same
order of the ordering's keys where the form orders. Then each side's server time,
planning plus execution as `EXPLAIN (ANALYZE)` reports them, is taken as the
median of 5 runs after one warm-up run each, the two sides' runs interleaved, and
printed with their ratio (compiled over hand-written; target: 2 or less).

Both sides read the same database, with the indexes `export_schema` writes (a
junction table's `target` among them) and nothing added by hand; `VACUUM ANALYZE`
runs once the rows are in, as autovacuum would have by then.

    .venv/bin/pip install asyncpg                      # benchmark only
    eval "$(scripts/pg start)"
    .venv/bin/python bench/scale_forms.py [DSN] [--scale 10] [--runs 5] [--only F1,Q3] [--show-sql]
    scripts/pg stop

The DSN is the first argument, or `$ZORVA_TEST_DSN`; a database of its own is
made there and dropped at the end. See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import json
import os
import statistics
import sys
import time
from collections import Counter
from dataclasses import dataclass, field
from pathlib import Path

import asyncpg

from zorva import _core as core

sys.path.insert(0, str(Path(__file__).resolve().parent))
import link_filters as lf  # noqa: E402

MODULE = lf.MODULE
TODAY = lf.TODAY


def schema() -> core.SchemaDescriptor:
    """link_filters.py's library, with the loan count of a book as a computed pointer."""
    return lf.schema(book_computeds=[core.ComputedDescriptor("loan_count", "count(.<book[is Loan])")])


@dataclass
class Form:
    """One read: its Vexl, the SQL written by hand, and how to compare their rows.

    `fields` are the values compared, by name in the compiled shape (`book.id`: the id
    of the linked object); the hand-written SQL gives them as its first columns in the
    same order. An ordered form's hand-written SQL gives the ordering's keys as one
    more column, `key`: the compiled rows must give the same keys in the same order.
    `group`: the rows are groups, compared as key -> sorted ids of the elements.
    """

    vexl: str
    hand: str
    fields: list[str] = field(default_factory=lambda: ["id"])
    ordered: bool = False
    group: bool = False
    args: list = field(default_factory=list)


LOANS_OF_TAG = f"""SELECT t.id, t.name, count(l.id) AS n, ROW(-count(l.id), t.name)::text AS key
FROM {MODULE}."Tag" t
LEFT JOIN {MODULE}."Book.tags" bt ON bt.target = t.id
LEFT JOIN {MODULE}."Loan" l ON l.book_id = bt.source
GROUP BY t.id
ORDER BY n DESC, t.name
LIMIT 10"""

FORMS: dict[str, Form] = {
    # An ordering through two links, the first link also read in the shape.
    "F1": Form(
        "select Loan { due_on, book: { title } } order by .book.author.name then .due_on then .book.isbn limit 20",
        f"""SELECT l.id, l.due_on, b.id, b.title, ROW(a.name, l.due_on, b.isbn)::text AS key
FROM {MODULE}."Loan" l
JOIN {MODULE}."Book" b ON b.id = l.book_id
JOIN {MODULE}."Author" a ON a.id = b.author_id
ORDER BY a.name, l.due_on, b.isbn
LIMIT 20""",
        ["id", "due_on", "book.id", "book.title"],
        ordered=True,
    ),
    # A count over a backlink through a multi-link, in the row and in the ordering.
    "F2": Form(
        "select Tag { name, n := count(.<tags[is Book]) } order by .n desc then .name",
        f"""SELECT t.id, t.name, count(bt.source) AS n, ROW(-count(bt.source), t.name)::text AS key
FROM {MODULE}."Tag" t
LEFT JOIN {MODULE}."Book.tags" bt ON bt.target = t.id
GROUP BY t.id
ORDER BY n DESC, t.name""",
        ["id", "name", "n"],
        ordered=True,
    ),
    # Two links ordered by and read in the shape.
    "F3": Form(
        "select Loan { due_on, member: { email }, book: { title } }"
        " filter .state = LoanState.Open and .due_on < <cal::local_date>$today"
        " order by .due_on then .member.email then .book.title",
        f"""SELECT l.id, l.due_on, m.id, m.email, b.id, b.title, ROW(l.due_on, m.email, b.title)::text AS key
FROM {MODULE}."Loan" l
JOIN {MODULE}."Member" m ON m.id = l.member_id
JOIN {MODULE}."Book" b ON b.id = l.book_id
WHERE l.state = 'Open' AND l.due_on < $1
ORDER BY l.due_on, m.email, b.title""",
        ["id", "due_on", "member.id", "member.email", "book.id", "book.title"],
        ordered=True,
        args=[TODAY],
    ),
    # A computed count over a backlink, in the row and in the ordering.
    "F4": Form(
        "select Book { title, isbn, loan_count } order by .loan_count desc then .isbn limit 10",
        f"""SELECT b.id, b.title, b.isbn, coalesce(c.n, 0) AS n, ROW(-coalesce(c.n, 0), b.isbn)::text AS key
FROM {MODULE}."Book" b
LEFT JOIN (SELECT book_id, count(*) AS n FROM {MODULE}."Loan" GROUP BY book_id) c ON c.book_id = b.id
ORDER BY n DESC, b.isbn
LIMIT 10""",
        ["id", "title", "isbn", "loan_count"],
        ordered=True,
    ),
    "F5": Form(
        "select Member { email, n := count(.<member[is Loan]) } order by .n desc then .email limit 10",
        f"""SELECT m.id, m.email, coalesce(c.n, 0) AS n, ROW(-coalesce(c.n, 0), m.email)::text AS key
FROM {MODULE}."Member" m
LEFT JOIN (SELECT member_id, count(*) AS n FROM {MODULE}."Loan" GROUP BY member_id) c ON c.member_id = m.id
ORDER BY n DESC, m.email
LIMIT 10""",
        ["id", "email", "n"],
        ordered=True,
    ),
    # The "top 10 by" of a backlink through a multi-link: the tags whose books were lent most.
    "F6": Form(
        "select Tag { name, n := count(.<tags[is Book].<book[is Loan]) } order by .n desc then .name limit 10",
        LOANS_OF_TAG,
        ["id", "name", "n"],
        ordered=True,
    ),
    # A free object of four aggregates.
    "F7": Form(
        "select { loans := count(Loan), books := count(Book), members := count(Member),"
        " open := count(Loan filter .state = LoanState.Open) }",
        f"""SELECT (SELECT count(*) FROM {MODULE}."Loan"), (SELECT count(*) FROM {MODULE}."Book"),
       (SELECT count(*) FROM {MODULE}."Member"), (SELECT count(*) FROM {MODULE}."Loan" WHERE state = 'Open')""",
        ["loans", "books", "members", "open"],
    ),
    "F8": Form(
        "select count(Loan filter .state = LoanState.Open)",
        f"""SELECT count(*) FROM {MODULE}."Loan" WHERE state = 'Open'""",
        [""],
    ),
    # A group by integer floor division.
    "F9": Form(
        "group Book using decade := .year // 10 * 10 by decade",
        f"""SELECT year / 10 * 10, array_agg(id) FROM {MODULE}."Book" GROUP BY 1""",
        group=True,
    ),
}


def link_filters_forms() -> dict[str, Form]:
    """The five questions of link_filters.py, as they are there."""
    out = {}
    for name, (vexl, hand, ordered) in lf.QUESTIONS.items():
        args = lf.ARGUMENTS[name]
        if name == "Q5":
            out[name] = Form(vexl, hand, group=True, args=args)
        elif ordered:
            # The ordering's keys beside the ids, so that rows of equal keys may come in any order.
            keyed = hand.replace("SELECT l.id FROM", "SELECT l.id, ROW(l.due_on, m.email, b.title)::text AS key FROM")
            out[name] = Form(vexl, keyed, ordered=True, args=args)
        else:
            out[name] = Form(vexl, hand, args=args)
    return out


# ---- the answers -----------------------------------------------------------------------------


def pointer(node, name):
    return next(p for p in node["pointers"] if p["name"] == name)


def read_field(shape, row, path):
    """The value at `path` (names joined by dots) of a compiled row; "": a scalar row's value."""
    if not path:
        return row[shape["position"]]
    node, value = shape, row
    for name in path.split("."):
        node = pointer(node, name)
        value = None if value is None else value[node["position"]]
    return value


def text(v):
    return "NULL" if v is None else str(v)


def compiled_answer(form, compiled, rows):
    shape = compiled.shape
    if form.group:
        key = shape["key_nodes"][0]["position"]
        elements = shape["elements_position"]
        at = pointer(shape["element"], "id")["position"]
        return {text(r[key]): sorted(str(e[at]) for e in r[elements]) for r in rows}
    return [tuple(text(read_field(shape, r, f)) for f in form.fields) for r in rows]


def hand_answer(form, rows):
    if form.group:
        return {text(r[0]): sorted(str(i) for i in r[1]) for r in rows}
    return [tuple(text(v) for v in tuple(r)[: len(form.fields)]) for r in rows]


def check_same(name, form, ours, hand_rows):
    theirs = hand_answer(form, hand_rows)
    if form.group:
        ok = ours == theirs
    else:
        ok = Counter(ours) == Counter(theirs)
        if ok and form.ordered:
            # Rows of equal keys may come in any order: the keys must come in the same.
            key_of = {}
            for r in hand_rows:
                key_of[text(r[0])] = r["key"]
            ok = [key_of[row[0]] for row in ours] == [r["key"] for r in hand_rows]
    if not ok:
        raise SystemExit(f"{name}: the compiled and the hand-written SQL give different rows:\n{ours[:5]}\n{theirs[:5]}")
    if not ours:
        raise SystemExit(f"{name}: no rows: the data set does not exercise the form")


# ---- timing -----------------------------------------------------------------------------------


async def plan_ms(conn, sql, args):
    plan = json.loads(await conn.fetchval("EXPLAIN (ANALYZE, FORMAT JSON) " + sql, *args))[0]
    return plan["Planning Time"] + plan["Execution Time"]


async def server_ms(conn, compiled_sql, compiled_args, hand_sql, hand_args, runs):
    """Median planning plus execution time of each side, their runs interleaved."""
    ours, theirs = [], []
    for i in range(runs + 1):
        a = await plan_ms(conn, compiled_sql, compiled_args)
        b = await plan_ms(conn, hand_sql, hand_args)
        if i:  # the first run warms the caches
            ours.append(a)
            theirs.append(b)
    return statistics.median(ours), statistics.median(theirs)


def compiled_params(compiled):
    named = {"a": lf.AUTHOR, "author": lf.AUTHOR, "today": TODAY}
    return [lf.MEMBER if n == f"__global__{MODULE}::current_member" else named[n] for n in compiled.param_names]


async def make_database(server, library, scale):
    admin, name, dsn, pool = await lf.make_database(server, library, lf.data(scale))
    conn = await asyncpg.connect(dsn)
    await conn.execute("VACUUM ANALYZE")
    return admin, name, pool, conn


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN"))
    parser.add_argument("--scale", type=int, default=1, help="times as many rows as link_filters.py's (10: 500,000 loans)")
    parser.add_argument("--runs", type=int, default=5, help="EXPLAIN ANALYZE runs per side (median)")
    parser.add_argument("--only", help="comma-separated form names")
    parser.add_argument("--show-sql", action="store_true", help="print the compiled SQL of each form")
    args = parser.parse_args()
    if not args.dsn:
        parser.error("give a DSN or set ZORVA_TEST_DSN")

    forms = {**FORMS, **link_filters_forms()}
    if args.only:
        forms = {k: forms[k] for k in args.only.split(",")}
    library = schema()
    started = time.monotonic()
    admin, database, pool, conn = await make_database(args.dsn, library, args.scale)
    print(f"library at scale {args.scale} built in {time.monotonic() - started:.0f} s", file=sys.stderr)
    results = {}
    try:
        for name, form in forms.items():
            compiled = core.compile(form.vexl, library)
            params = compiled_params(compiled)
            if args.show_sql:
                print(f"-- {name}: {form.vexl}\n{compiled.sql}\n")
            ours = compiled_answer(form, compiled, (await pool.query_compiled(compiled, params)).to_list())
            check_same(name, form, ours, await conn.fetch(form.hand, *form.args))
            compiled_ms, hand_ms = await server_ms(conn, compiled.sql, params, form.hand, form.args, args.runs)
            results[name] = (form.vexl, len(ours), compiled_ms, hand_ms)
    finally:
        await conn.close()
        del pool
        await admin.batch_execute(f'DROP DATABASE IF EXISTS "{database}" WITH (FORCE)')

    print(f"scale {args.scale}: server time in ms (planning + execution, EXPLAIN ANALYZE), median of {args.runs} runs\n")
    print(f"{'form':<6}{'rows':>7}{'compiled':>11}{'by hand':>10}{'ratio':>8}")
    for name, (vexl, rows, compiled_ms, hand_ms) in results.items():
        print(f"{name:<6}{rows:>7}{compiled_ms:>11.2f}{hand_ms:>10.2f}{compiled_ms / hand_ms:>8.2f}")
    print("\nratio: compiled over hand-written (target: 2 or less)")
    for name, (vexl, *_rest) in results.items():
        print(f"{name}: {vexl}")
    return 0 if all(c / h <= 2 for _v, _r, c, h in results.values()) else 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
