"""Filters, orderings and groups through links: the compiled SQL beside the SQL a
developer writes by hand with joins, on a lending library of 50,000 loans.

The data set is made with the package itself, in a database of its own that is
dropped at the end: the `library` schema declared with the descriptor classes,
its tables written by `export_stdlib()` and `export_schema()`, the rows inserted
through the package's pool, then `ANALYZE`.

    Author  {name exclusive, country}                                2,000
    Book    {title, isbn exclusive, year, author, tags (multi-link)}  20,000
    Tag     {name exclusive}                                             50
    Member  {email exclusive, joined}                                 5,000
    Loan    {book, member, loaned_on, due_on, state: LoanState}      50,000
    global current_member: str

The links a developer would index are indexed (`Book.author`, `Loan.book`,
`Loan.member`) and so is `Loan.due_on`; every question reads the same database.

Questions (Q1-Q5): the loans of the signed-in member; the members who borrowed
a book by an author; the overdue open loans ordered by due date, then member,
then title; an author's books with their tags; the books per author country.
Each runs compiled (`compile` of the Vexl text, the SQL run with its parameters)
and hand-written. First both sides' rows are checked to be the same (the same
objects, in the same order where the question orders); then each side's server
time, planning plus execution as `EXPLAIN (ANALYZE)` reports them, is taken as the
median of 5 runs after one warm-up run, and printed with their ratio (compiled
over hand-written; target: 2 or less).

asyncpg is only needed here, never at run time: install it into a virtual
environment of the benchmark's own, not the global interpreter:

    python3 -m venv --system-site-packages .venv
    PYTHON=$PWD/.venv/bin/python scripts/build          # installs zorva into the venv
    .venv/bin/pip install asyncpg
    eval "$(scripts/pg start)"
    .venv/bin/python bench/link_filters.py [DSN] [--runs 5] [--show-sql]
    scripts/pg stop

The DSN is the first argument, or `$ZORVA_TEST_DSN`. See bench/README.md.
"""

from __future__ import annotations

import argparse
import asyncio
import json
import os
import statistics
import sys
import uuid
from datetime import date
from urllib.parse import urlsplit, urlunsplit

import asyncpg

from zorva import _core as core

MODULE = "library"
AUTHORS, BOOKS, TAGS, MEMBERS, LOANS = 2_000, 20_000, 50, 5_000, 50_000
TODAY = date(2026, 6, 1)

# ---- the schema ------------------------------------------------------------------


def _prop(name, pg_type="text", nullable=False, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def _type(name, properties, links=(), multilinks=(), computeds=(), **kwargs):
    key = _prop("id", "uuid", default_sql="uuidv7()", is_pk=True)
    return core.TypeDescriptor(
        name, MODULE, name, [key, *properties], list(links), list(multilinks), list(computeds), **kwargs
    )


def schema(book_computeds=(), book_properties=(), member_multilinks=(), types=(), named_tuples=()) -> core.SchemaDescriptor:
    """The library; scale_forms.py adds pointers to Book and Member, and types and named tuples."""
    author = _type("Author", [_prop("name", is_exclusive=True), _prop("country")])
    tag = _type("Tag", [_prop("name", is_exclusive=True)])
    book = _type(
        "Book",
        [_prop("title"), _prop("isbn", is_exclusive=True), _prop("year", "int4"), *book_properties],
        links=[core.LinkDescriptor("author", f"{MODULE}::Author", False)],
        multilinks=[core.MultiLinkDescriptor("tags", f"{MODULE}::Tag")],
        computeds=book_computeds,
        indexes=[core.IndexDescriptor(["author"])],
    )
    member = _type("Member", [_prop("email", is_exclusive=True), _prop("joined", "date")], multilinks=member_multilinks)
    loan = _type(
        "Loan",
        [_prop("loaned_on", "date"), _prop("due_on", "date"), _prop("state", f'"{MODULE}"."LoanState"')],
        links=[
            core.LinkDescriptor("book", f"{MODULE}::Book", False),
            core.LinkDescriptor("member", f"{MODULE}::Member", False),
        ],
        indexes=[core.IndexDescriptor(["book"]), core.IndexDescriptor(["member"]), core.IndexDescriptor(["due_on"])],
    )
    return core.SchemaDescriptor(
        types=[author, tag, book, member, loan, *types],
        enums=[core.EnumDescriptor("LoanState", MODULE, ["Open", "Returned", "Lost"])],
        named_tuples=list(named_tuples),
        globals=[core.GlobalDescriptor("current_member", MODULE, "str", False)],
    )


# Deterministic rows: every figure below is a function of the row number.
def data(scale: int = 1) -> str:
    """The rows: `scale` times as many of each, the tags aside."""
    authors, books, members, loans = AUTHORS * scale, BOOKS * scale, MEMBERS * scale, LOANS * scale
    return f"""
INSERT INTO library."Author" (name, country)
SELECT 'author ' || lpad(i::text, 5, '0'), 'country ' || (i % 40)
FROM generate_series(1, {authors}) AS i;
INSERT INTO library."Tag" (name) SELECT 'tag ' || i FROM generate_series(1, {TAGS}) AS i;
INSERT INTO library."Book" (title, isbn, year, author_id)
SELECT 'title ' || lpad(((i * 7919) % {books})::text, 6, '0'), 'isbn-' || i, 1900 + i % 125, a.id
FROM generate_series(1, {books}) AS i
JOIN (SELECT id, row_number() OVER (ORDER BY name) AS n FROM library."Author") AS a
  ON a.n = 1 + (i * 31) % {authors};
INSERT INTO library."Book.tags" (source, target)
SELECT b.id, t.id
FROM (SELECT id, row_number() OVER (ORDER BY isbn) AS n FROM library."Book") AS b
JOIN (SELECT id, row_number() OVER (ORDER BY name) AS n FROM library."Tag") AS t
  ON t.n IN (1 + b.n % {TAGS}, 1 + (b.n * 7) % {TAGS}) AND b.n % 4 <> 0;
INSERT INTO library."Member" (email, joined)
SELECT 'member' || i || '@example.com', date '2020-01-01' + (i % 1500)
FROM generate_series(1, {members}) AS i;
INSERT INTO library."Loan" (book_id, member_id, loaned_on, due_on, state)
SELECT b.id, m.id, date '2026-01-01' + (i % 150), date '2026-01-01' + (i % 150) + 21,
       (CASE WHEN i % 10 = 0 THEN 'Open' WHEN i % 37 = 0 THEN 'Lost' ELSE 'Returned' END)::library."LoanState"
FROM generate_series(1, {loans}) AS i
JOIN (SELECT id, row_number() OVER (ORDER BY isbn) AS n FROM library."Book") AS b ON b.n = 1 + (i * 13) % {books}
JOIN (SELECT id, row_number() OVER (ORDER BY email) AS n FROM library."Member") AS m ON m.n = 1 + (i * 17) % {members};
ANALYZE;
"""


DATA = data()

# ---- the questions ------------------------------------------------------------------

# (Vexl, hand-written SQL, whether the order of the rows is part of the answer).
# Both sides give one row per object; the comparison reads the ids.
QUESTIONS = {
    "Q1": (
        "select Loan { loaned_on, due_on } filter .member.email = global current_member",
        """SELECT l.id FROM library."Loan" l JOIN library."Member" m ON m.id = l.member_id
WHERE m.email = $1""",
        False,
    ),
    "Q2": (
        "select Member { email } filter exists (select .<member[is Loan] filter .book.author.name = <str>$a)",
        """SELECT DISTINCT m.id FROM library."Member" m
JOIN library."Loan" l ON l.member_id = m.id
JOIN library."Book" b ON b.id = l.book_id
JOIN library."Author" a ON a.id = b.author_id
WHERE a.name = $1""",
        False,
    ),
    "Q3": (
        "select Loan { due_on } filter .state = LoanState.Open and .due_on < <cal::local_date>$today"
        " order by .due_on then .member.email then .book.title",
        """SELECT l.id FROM library."Loan" l
JOIN library."Member" m ON m.id = l.member_id
JOIN library."Book" b ON b.id = l.book_id
WHERE l.state = 'Open' AND l.due_on < $1
ORDER BY l.due_on, m.email, b.title""",
        True,
    ),
    "Q4": (
        "select Book { title, tags: { name } } filter .author.name = <str>$author",
        """SELECT b.id, b.title,
       ARRAY(SELECT ROW(t.id, t.name) FROM library."Book.tags" bt JOIN library."Tag" t ON t.id = bt.target
             WHERE bt.source = b.id) AS tags
FROM library."Book" b JOIN library."Author" a ON a.id = b.author_id
WHERE a.name = $1""",
        False,
    ),
    "Q5": (
        "group Book using country := .author.country by country",
        """SELECT a.country, array_agg(b.id) FROM library."Book" b JOIN library."Author" a ON a.id = b.author_id
GROUP BY a.country""",
        False,
    ),
}

MEMBER = "member4321@example.com"
AUTHOR = "author 00777"
ARGUMENTS = {"Q1": [MEMBER], "Q2": [AUTHOR], "Q3": [TODAY], "Q4": [AUTHOR], "Q5": []}


def compiled_params(compiled, question):
    """The compiled query's parameters in `$1..$n` order: the global and the named ones."""
    named = {"a": AUTHOR, "author": AUTHOR, "today": TODAY}
    out = []
    for name in compiled.param_names:
        out.append(MEMBER if name == f"__global__{MODULE}::current_member" else named[name])
    return out


# ---- the answers, as ids ---------------------------------------------------------------


def id_position(node):
    """The slot of an object's id, as its shape places it."""
    return next(p["position"] for p in node["pointers"] if p["name"] == "id")


def compiled_answer(question, compiled, rows):
    """The ids of a compiled query's rows (for Q5: country -> sorted ids)."""
    shape = compiled.shape
    if question == "Q5":
        # The country key, then the elements, each an object.
        key = shape["key_nodes"][0]["position"]
        elements, at = shape["elements_position"], id_position(shape["element"])
        return {r[key]: sorted(str(e[at]) for e in r[elements]) for r in rows}
    at = id_position(shape)
    return [str(r[at]) for r in rows]


def hand_answer(question, rows):
    if question == "Q5":
        return {r[0]: sorted(str(i) for i in r[1]) for r in rows}
    return [str(r[0]) for r in rows]


def same(question, ordered, a, b):
    if question == "Q5":
        return a == b
    return a == b if ordered else sorted(a) == sorted(b)


# ---- timing ------------------------------------------------------------------------------


async def server_ms(conn, sql, args, runs):
    """Median planning plus execution time of `sql` as EXPLAIN ANALYZE reports it."""
    times = []
    for i in range(runs + 1):
        plan = json.loads(await conn.fetchval("EXPLAIN (ANALYZE, FORMAT JSON) " + sql, *args))[0]
        if i:  # the first run warms the caches
            times.append(plan["Planning Time"] + plan["Execution Time"])
    return statistics.median(times)


async def make_database(server, library, rows=DATA):
    name = "zorva_bench_" + uuid.uuid4().hex[:12]
    admin = await core.pgcon_connect(server, 1)
    await admin.batch_execute(f'CREATE DATABASE "{name}"')
    dsn = urlunsplit(urlsplit(server)._replace(path="/" + name))
    pool = await core.pgcon_connect(dsn, 1)
    await pool.batch_execute(core.export_stdlib())
    await pool.batch_execute(core.export_schema(library))
    await pool.batch_execute(rows)
    return admin, name, dsn, pool


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN"))
    parser.add_argument("--runs", type=int, default=5, help="EXPLAIN ANALYZE runs per side (median)")
    parser.add_argument("--show-sql", action="store_true", help="print the compiled SQL of each question")
    args = parser.parse_args()
    if not args.dsn:
        parser.error("give a DSN or set ZORVA_TEST_DSN")

    library = schema()
    admin, database, dsn, pool = await make_database(args.dsn, library)
    results = {}
    try:
        conn = await asyncpg.connect(dsn)
        try:
            for question, (vexl, hand_sql, ordered) in QUESTIONS.items():
                compiled = core.compile(vexl, library)
                params = compiled_params(compiled, question)
                if args.show_sql:
                    print(f"-- {question}: {vexl}\n{compiled.sql}\n")
                ours = compiled_answer(question, compiled, (await pool.query_compiled(compiled, params)).to_list())
                theirs = hand_answer(question, await conn.fetch(hand_sql, *ARGUMENTS[question]))
                if not same(question, ordered, ours, theirs):
                    raise SystemExit(f"{question}: the compiled and the hand-written SQL give different rows")
                if not ours:
                    raise SystemExit(f"{question}: no rows: the data set does not exercise the question")
                compiled_ms = await server_ms(conn, compiled.sql, params, args.runs)
                hand_ms = await server_ms(conn, hand_sql, ARGUMENTS[question], args.runs)
                results[question] = (vexl, len(ours), compiled_ms, hand_ms)
        finally:
            await conn.close()
    finally:
        del pool
        await admin.batch_execute(f'DROP DATABASE IF EXISTS "{database}" WITH (FORCE)')

    print(f"server time in ms (planning + execution, EXPLAIN ANALYZE), median of {args.runs} runs\n")
    print(f"{'question':<9}{'rows':>7}{'compiled':>11}{'by hand':>10}{'ratio':>8}")
    for question, (vexl, rows, compiled_ms, hand_ms) in results.items():
        print(f"{question:<9}{rows:>7}{compiled_ms:>11.2f}{hand_ms:>10.2f}{compiled_ms / hand_ms:>8.2f}")
    print("\nratio: compiled over hand-written (target: 2 or less)")
    for question, (vexl, *_rest) in results.items():
        print(f"{question}: {vexl}")
    return 0 if all(c / h <= 2 for _v, _r, c, h in results.values()) else 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
