"""Common read forms compiled beside the best SQL a developer writes by hand, on four
schemas, at their base size or, with `--scale 10`, ten times as many rows: the lending
library of link_filters.py (50,000 loans; 500,000 loans, 200,000 books and 300,000 tag
links), the parcel carrier of carrier.py (50,000 parcels; 500,000), the
course-registration application of courses.py (31,000 objects and 64,664 link rows) and
the ticketing application of ticketing.py (50,000 tickets; 500,000).

The library is link_filters.py's (its schema, rows and five questions), with
`Book.loan_count := count(.<book[is Loan])`, a book's dimensions (a named tuple,
missing for every tenth book) and `Book.volume` read from them, members'
wishlists of books (a multi-link) and fees of loans (`Fee`, which `LateFee` and
`LostFee` extend, each in a table of its own). The forms: orderings through one
and two links with the links read in the shape, counts over backlinks ordered by
the count, a count over a backlink through a multi-link (the tags with the most
loans of their books), a free object of four aggregates and a filtered count, a
group by an integer floor division, and link_filters.py's Q1-Q5; distinct values
at the end of a walk (D1, D2), a subtype picked from its base (S1), a named
tuple's members (T1, T2), a value compared with a walk through a link and a
multi-link or a backlink (V1-V3), a backlink and a link in one filter (B1), a
free object of aggregates (A1), aggregates of filtered sets in a free object beside
the latest value of an indexed column (A2, A3), `//` and `%` of a property reached
through a link the ordering joins (M1), counts per distinct value (G1) and `?=` of a
parameter through two links (V4). The carrier's and the applications' forms are listed in
their modules.

A schema may also have bulk writes (the application's enrolments from a JSON batch):
each runs, at each batch size, compiled and hand-written in a transaction rolled back;
what each side wrote, read back in its transaction, is checked to be the same, then
both are timed as the reads are and their cost per item of the batch printed.

Each form runs compiled (`compile` of the Vexl text, the SQL run with its
parameters) and hand-written. First both sides' rows are checked to be the same:
the same objects with the same values (a linked object by its id), in the same
order of the ordering's keys where the form orders (where tied keys under `limit`
make the rows plan-dependent, both sides under a total order). Then each side's server time,
planning plus execution as `EXPLAIN (ANALYZE)` reports them, and its client time, until
every row is a Python value (the package's pool for the compiled query, asyncpg for the
hand-written SQL), are taken as the median of 5 runs
after one warm-up run each, the two sides' runs interleaved, and printed with their
ratios (compiled over hand-written; target: 2 or less on the server).

Both sides read the same database, with the indexes `export_schema` writes (a
junction table's `target` among them) and nothing added by hand; `VACUUM (FREEZE,
ANALYZE)` runs once the rows are in, as autovacuum would have by then: a plain VACUUM
leaves the pages whose rows a foreign key's check locked out of the visibility map, so
that an index-only scan read the rows all the same.

    .venv/bin/pip install asyncpg                      # benchmark only
    eval "$(scripts/pg start)"
    .venv/bin/python bench/scale_forms.py [DSN] [--scale 10] [--runs 5] [--schemas library,carrier,courses,ticketing]
                                          [--only F1,R1] [--show-sql]
    scripts/pg stop

The DSN is the first argument, or `$ZORVA_TEST_DSN`; a database of its own is
made there for each schema and dropped at the end. See bench/README.md.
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
from datetime import date
from pathlib import Path

import asyncpg

from zorva import _core as core

sys.path.insert(0, str(Path(__file__).resolve().parent))
import carrier  # noqa: E402
import courses  # noqa: E402
import link_filters as lf  # noqa: E402
import ticketing  # noqa: E402
from form import Bench, Form, Write  # noqa: E402

MODULE = lf.MODULE
TODAY = lf.TODAY


def schema() -> core.SchemaDescriptor:
    """link_filters.py's library, with the loan count of a book as a computed pointer, a
    book's dimensions (a named tuple, missing for every tenth book) and its volume read
    from them, a member's wishlist of books (a multi-link), and fees of loans with two
    subtypes, each in a table of its own."""
    dims = core.NamedTupleDescriptor(
        "Dims", MODULE, members=[core.TupleMember(n, "scalar", pg_type="int4") for n in ("length_cm", "width_cm", "height_cm")]
    )
    fee_pointers = [lf._prop("amount", "int4")]
    fee_link = [core.LinkDescriptor("loan", f"{MODULE}::Loan", False)]

    def fee(name, own=(), bases=()):
        return lf._type(name, [*fee_pointers, *own], links=fee_link, bases=list(bases), indexes=[core.IndexDescriptor(["loan"])])

    return lf.schema(
        book_computeds=[
            core.ComputedDescriptor("loan_count", "count(.<book[is Loan])"),
            core.ComputedDescriptor("volume", ".dims.length_cm * .dims.width_cm * .dims.height_cm"),
        ],
        book_properties=[lf._prop("dims", f"__nt__:{MODULE}::Dims", True)],
        member_multilinks=[core.MultiLinkDescriptor("wishlist", f"{MODULE}::Book")],
        types=[
            fee("Fee"),
            fee("LateFee", [lf._prop("days", "int4")], [f"{MODULE}::Fee"]),
            fee("LostFee", [lf._prop("replaced", "bool")], [f"{MODULE}::Fee"]),
        ],
        named_tuples=[dims],
    )


def data(scale: int) -> str:
    """link_filters.py's rows, then every book's dimensions but every tenth's, two or three
    books on two members in three, a late fee on every fifth loan, a lost fee on every
    lost loan and a plain fee on every fiftieth."""
    books = lf.BOOKS * scale
    return lf.data(scale) + f"""
UPDATE {MODULE}."Book" AS b
SET dims = CASE WHEN x.n % 10 = 0 THEN NULL
                ELSE ROW(10 + x.n % 190, 5 + (x.n * 7) % 120, 1 + (x.n * 3) % 60)::{MODULE}."Dims_t" END
FROM (SELECT id, row_number() OVER (ORDER BY isbn) AS n FROM {MODULE}."Book") AS x
WHERE x.id = b.id;
INSERT INTO {MODULE}."Member.wishlist" (source, target)
SELECT m.id, b.id
FROM (SELECT id, row_number() OVER (ORDER BY email) AS n FROM {MODULE}."Member") AS m
CROSS JOIN LATERAL (VALUES (1 + (m.n * 37) % {books}), (1 + (m.n * 101) % {books}), (1 + (m.n * 211) % {books})) AS w(n)
JOIN (SELECT id, row_number() OVER (ORDER BY isbn) AS n FROM {MODULE}."Book") AS b ON b.n = w.n
WHERE m.n % 3 <> 0
ON CONFLICT DO NOTHING;
CREATE TEMPORARY TABLE numbered_loans AS
SELECT id, state, row_number() OVER (ORDER BY loaned_on, id) AS n FROM {MODULE}."Loan";
INSERT INTO {MODULE}."LateFee" (loan_id, amount, days)
SELECT id, 50 + (n * 13) % 950, 1 + n % 120 FROM numbered_loans WHERE n % 5 = 1;
INSERT INTO {MODULE}."LostFee" (loan_id, amount, replaced)
SELECT id, 2000 + n % 500, n % 2 = 0 FROM numbered_loans WHERE state = 'Lost';
INSERT INTO {MODULE}."Fee" (loan_id, amount)
SELECT id, 100 FROM numbered_loans WHERE n % 50 = 3;
DROP TABLE numbered_loans;
"""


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


L = MODULE
LOANS_WITH_TAG = f"""SELECT l.id, l.due_on FROM {L}."Loan" l
WHERE EXISTS (SELECT 1 FROM {L}."Book.tags" bt JOIN {L}."Tag" t ON t.id = bt.target
              WHERE bt.source = l.book_id AND t.name = $1)"""
TAG, COUNTRY, READER = "tag 7", "country 7", "member4320@example.com"  # READER has a wishlist at both sizes
# A week of due dates: one in twenty-one loans.
WEEK_FROM, WEEK_TO = date(2026, 2, 1), date(2026, 2, 8)
NEW_FORMS: dict[str, Form] = {
    # Distinct values at the end of a walk through two links: 40 countries, however many loans.
    "D1": Form(
        "select distinct Loan.book.author.country",
        f"""SELECT DISTINCT a.country FROM {L}."Author" a
WHERE EXISTS (SELECT 1 FROM {L}."Book" b WHERE b.author_id = a.id
              AND EXISTS (SELECT 1 FROM {L}."Loan" l WHERE l.book_id = b.id))""",
        [""],
    ),
    # ... through a filtered sub-select, a link and a multi-link.
    "D2": Form(
        "select distinct (select Loan filter .state = LoanState.Lost).book.tags.name",
        f"""SELECT DISTINCT t.name FROM {L}."Tag" t
WHERE EXISTS (SELECT 1 FROM {L}."Book.tags" bt JOIN {L}."Loan" l ON l.book_id = bt.source
              WHERE bt.target = t.id AND l.state = 'Lost')""",
        [""],
    ),
    # A subtype picked from its base type, filtered, ordered and paged.
    "S1": Form(
        "select Fee[is LateFee] { amount, days } filter .days > 50 order by .amount desc limit 20",
        f"""SELECT f.id, f.amount, f.days, ROW(-f.amount)::text AS key FROM {L}."LateFee" f
WHERE f.days > 50
ORDER BY f.amount DESC
LIMIT 20""",
        ["id", "amount", "days"],
        ordered=True,
        total=(" then .id", ", f.id"),
    ),
    # Members of a named tuple in a filter...
    "T1": Form(
        "select Book { title } filter .dims.length_cm > 100 and .dims.width_cm > 50",
        f"""SELECT b.id, b.title FROM {L}."Book" b WHERE (b.dims).length_cm > 100 AND (b.dims).width_cm > 50""",
        ["id", "title"],
    ),
    # ... and in a computed pointer summed over a multi-link's targets, in an ordering.
    "T2": Form(
        "select Member { email, volume := sum(.wishlist.volume) } order by .volume desc then .email limit 10",
        f"""SELECT m.id, m.email, coalesce(v.total, 0) AS volume, ROW(-coalesce(v.total, 0), m.email)::text AS key
FROM {L}."Member" m
LEFT JOIN (SELECT w.source, sum((b.dims).length_cm::int8 * (b.dims).width_cm * (b.dims).height_cm) AS total
           FROM {L}."Member.wishlist" w JOIN {L}."Book" b ON b.id = w.target GROUP BY w.source) v ON v.source = m.id
ORDER BY volume DESC, m.email
LIMIT 10""",
        ["id", "email", "volume"],
        ordered=True,
    ),
    # A value compared with a path through a link and a multi-link, written both ways round...
    "V1": Form(
        "select Loan { due_on } filter .book.tags.name = <str>$tag",
        LOANS_WITH_TAG,
        ["id", "due_on"],
        args=[TAG],
    ),
    "V2": Form(
        "select Loan { due_on } filter <str>$tag in .book.tags.name",
        LOANS_WITH_TAG,
        ["id", "due_on"],
        args=[TAG],
    ),
    # ... and through a link and a backlink over a multi-link: the loans of books on a wishlist.
    "V3": Form(
        "select Loan { due_on } filter <str>$email in .book.<wishlist[is Member].email",
        f"""SELECT l.id, l.due_on FROM {L}."Loan" l
WHERE EXISTS (SELECT 1 FROM {L}."Member.wishlist" w JOIN {L}."Member" m ON m.id = w.source
              WHERE w.target = l.book_id AND m.email = $1)""",
        ["id", "due_on"],
        args=[READER],
    ),
    # A backlink over a multi-link and a link in one filter.
    "B1": Form(
        "select Tag { name } filter .<tags[is Book].author.country = <str>$country",
        f"""SELECT t.id, t.name FROM {L}."Tag" t
WHERE EXISTS (SELECT 1 FROM {L}."Book.tags" bt JOIN {L}."Book" b ON b.id = bt.source
              JOIN {L}."Author" a ON a.id = b.author_id WHERE bt.target = t.id AND a.country = $1)""",
        ["id", "name"],
        args=[COUNTRY],
    ),
    # A free object of aggregates, three over one table (one through a link), one over a
    # type with subtypes and one over a subtype.
    "A1": Form(
        "select { loans := count(Loan), open := count(Loan filter .state = LoanState.Open),"
        " old := count(Loan filter .book.year < 1950), fees := sum(Fee.amount), late := count(LateFee) }",
        f"""SELECT count(*), count(*) FILTER (WHERE l.state = 'Open'), count(*) FILTER (WHERE b.year < 1950),
       (SELECT coalesce(sum(amount), 0) FROM (SELECT amount FROM {L}."Fee" UNION ALL SELECT amount FROM {L}."LateFee"
                                             UNION ALL SELECT amount FROM {L}."LostFee") f),
       (SELECT count(*) FROM {L}."LateFee")
FROM {L}."Loan" l JOIN {L}."Book" b ON b.id = l.book_id""",
        ["loans", "open", "old", "fees", "late"],
    ),
    # Aggregates of filtered sets in a free object: a count, a sum of a property of
    # another table, the latest date of a column an index leads.
    "A2": Form(
        "select { open := count((select Loan filter .state = LoanState.Open)),"
        " late_total := sum((select LateFee filter .days > 30).amount),"
        " last_lost := max((select Loan filter .state = LoanState.Lost).due_on) }",
        f"""SELECT (SELECT count(*) FROM {L}."Loan" WHERE state = 'Open'),
       (SELECT coalesce(sum(amount), 0) FROM {L}."LateFee" WHERE days > 30),
       (SELECT max(due_on) FROM {L}."Loan" WHERE state = 'Lost')""",
        ["open", "late_total", "last_lost"],
    ),
    # A count beside the latest value of that column over the same table.
    "A3": Form(
        "select { open := count(Loan filter .state = LoanState.Open), last := max(Loan.due_on) }",
        f"""SELECT (SELECT count(*) FROM {L}."Loan" WHERE state = 'Open'), (SELECT max(due_on) FROM {L}."Loan")""",
        ["open", "last"],
    ),
    # Integer division and remainder of a property reached through a link the shape
    # and the ordering read, in a window of dates.
    "M1": Form(
        "select Loan { due_on, book: { isbn } } filter .book.year // 10 % 10 = 9"
        " and .due_on >= <cal::local_date>$from and .due_on < <cal::local_date>$to order by .due_on then .book.isbn",
        f"""SELECT l.id, l.due_on, b.id, b.isbn, ROW(l.due_on, b.isbn)::text AS key
FROM {L}."Loan" l JOIN {L}."Book" b ON b.id = l.book_id
WHERE b.year / 10 % 10 = 9 AND l.due_on >= $1 AND l.due_on < $2
ORDER BY l.due_on, b.isbn""",
        ["id", "due_on", "book.id", "book.isbn"],
        ordered=True,
        args=[WEEK_FROM, WEEK_TO],
    ),
    # `?=` through two links, with a parameter.
    "V4": Form(
        "select Loan { due_on } filter .book.author.country ?= <str>$country",
        f"""SELECT l.id, l.due_on FROM {L}."Loan" l
WHERE l.book_id IN (SELECT b.id FROM {L}."Book" b JOIN {L}."Author" a ON a.id = b.author_id WHERE a.country = $1)""",
        ["id", "due_on"],
        args=[COUNTRY],
    ),
    # Counts per distinct value through a link and through a link and a multi-link.
    "G1": Form(
        "for c in (select distinct Author.country) union { country := c,"
        " books := count(Book filter .author.country = c), tags := count((select Book filter .author.country = c).tags) }",
        f"""SELECT c.country, coalesce(b.n, 0), coalesce(t.n, 0)
FROM (SELECT DISTINCT country FROM {L}."Author") c
LEFT JOIN (SELECT a.country, count(*) AS n FROM {L}."Book" b JOIN {L}."Author" a ON a.id = b.author_id
           GROUP BY a.country) b ON b.country = c.country
LEFT JOIN (SELECT a.country, count(*) AS n FROM {L}."Book" b JOIN {L}."Author" a ON a.id = b.author_id
           JOIN {L}."Book.tags" bt ON bt.source = b.id GROUP BY a.country) t ON t.country = c.country""",
        ["country", "books", "tags"],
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
    """The node of `name` among an object's pointers or a tuple's elements."""
    return next(p for p in node.get("pointers") or node["elements"] if p["name"] == name)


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


def with_total(text, limit, key):
    """`text` with `key` appended to its ordering, before its last `limit`."""
    at = text.rindex(limit)
    return text[:at] + key + text[at:]


# ---- timing -----------------------------------------------------------------------------------


async def plan_ms(conn, sql, args):
    plan = json.loads(await conn.fetchval("EXPLAIN (ANALYZE, FORMAT JSON) " + sql, *args))[0]
    return plan["Planning Time"] + plan["Execution Time"]


async def client_ms(run):
    started = time.perf_counter()
    await run()
    return (time.perf_counter() - started) * 1000


async def times_ms(conn, pool, compiled, compiled_args, hand_sql, hand_args, runs):
    """Median server and client time of each side, their runs interleaved: ((ours, theirs)
    on the server, (ours, theirs) at the client). The client's time is until every row is
    a Python value: the compiled query through the package's pool (`query_compiled`, then
    `to_list()`), the hand-written SQL through asyncpg (`fetch`)."""

    async def ours():
        (await pool.query_compiled(compiled, compiled_args)).to_list()

    server, client = ([], []), ([], [])
    for i in range(runs + 1):
        a = await plan_ms(conn, compiled.sql, compiled_args)
        b = await plan_ms(conn, hand_sql, hand_args)
        c = await client_ms(ours)
        d = await client_ms(lambda: conn.fetch(hand_sql, *hand_args))
        if i:  # the first run warms the caches
            for into, value in zip((*server, *client), (a, b, c, d)):
                into.append(value)
    return tuple(statistics.median(x) for x in server), tuple(statistics.median(x) for x in client)


async def in_rolled_back(conn, run):
    """`run()` inside a transaction of the asyncpg connection, rolled back after."""
    transaction = conn.transaction()
    await transaction.start()
    try:
        return await run()
    finally:
        await transaction.rollback()


async def ours_rolled_back(pool, run):
    """`run(tx)` inside a transaction of the package's pool, rolled back after."""
    tx = await pool.transaction("read_committed")
    try:
        return await run(tx)
    finally:
        await tx.rollback()


async def written_by_both(conn, pool, compiled, write: Write, payload):
    """What one run of each side wrote, each read back in its own run's transaction."""

    async def ours(tx):
        rows = (await tx.query_compiled(compiled, [payload])).to_list()
        ids = [read_field(compiled.shape, r, "id") for r in rows]
        return Counter(await tx.query(write.written, [ids]))

    async def theirs():
        ids = [r[0] for r in await conn.fetch(write.hand, payload)]
        return Counter(r[0] for r in await conn.fetch(write.written, ids))

    return await ours_rolled_back(pool, ours), await in_rolled_back(conn, theirs)


async def write_times_ms(conn, pool, compiled, write: Write, payload, runs):
    """As times_ms, of a write whose every run is rolled back."""

    async def ours_client():
        await ours_rolled_back(pool, lambda tx: tx.query_compiled(compiled, [payload]))

    async def theirs_client():
        await in_rolled_back(conn, lambda: conn.fetch(write.hand, payload))

    server, client = ([], []), ([], [])
    for i in range(runs + 1):
        a = await in_rolled_back(conn, lambda: plan_ms(conn, compiled.sql, [payload]))
        b = await in_rolled_back(conn, lambda: plan_ms(conn, write.hand, [payload]))
        c = await client_ms(ours_client)
        d = await client_ms(theirs_client)
        if i:
            for into, value in zip((*server, *client), (a, b, c, d)):
                into.append(value)
    return tuple(statistics.median(x) for x in server), tuple(statistics.median(x) for x in client)


async def run_writes(conn, pool, described, writes: dict[str, Write], runs: int, show_sql: bool):
    """Each write's rows checked at each batch size, then its times: (name, batch) -> (vexl,
    server pair, client pair)."""
    results = {}
    for name, write in writes.items():
        compiled = core.compile(write.vexl, described)
        if show_sql:
            print(f"-- {name}: {write.vexl}\n{compiled.sql}\n")
        for batch in write.batches:
            payload = write.rows(batch)
            ours, theirs = await written_by_both(conn, pool, compiled, write, payload)
            if ours != theirs or sum(ours.values()) != batch:
                raise SystemExit(f"{name} of {batch}: the compiled and the hand-written statements write other rows")
            server_pair, client_pair = await write_times_ms(conn, pool, compiled, write, payload, runs)
            results[(name, batch)] = (write.vexl, server_pair, client_pair)
    return results


def compiled_params(bench: Bench, compiled):
    return [bench.params[n] for n in compiled.param_names]


LIBRARY = Bench(
    "library",
    schema,
    data,
    {**FORMS, **NEW_FORMS, **link_filters_forms()},
    {
        "a": lf.AUTHOR,
        "author": lf.AUTHOR,
        "today": TODAY,
        "tag": TAG,
        "email": READER,
        "country": COUNTRY,
        "from": WEEK_FROM,
        "to": WEEK_TO,
        f"__global__{MODULE}::current_member": lf.MEMBER,
    },
    lambda scale: [("loans", lf.LOANS * scale), ("books", lf.BOOKS * scale), ("members", lf.MEMBERS * scale)],
)
BENCHES = {b.name: b for b in (LIBRARY, carrier.BENCH, courses.BENCH, ticketing.BENCH)}


async def run_bench(server, bench: Bench, forms: dict[str, Form], write_forms: dict[str, Write], scale: int,
                    runs: int, show_sql: bool):
    """Each form's rows checked, then its times: (name -> (vexl, rows, server pair, client
    pair), the writes' times as run_writes gives them)."""
    described = bench.schema()
    started = time.monotonic()
    admin, database, dsn, pool = await lf.make_database(server, described, bench.data(scale))
    conn = await asyncpg.connect(dsn)
    results = {}
    try:
        await conn.execute("VACUUM (FREEZE, ANALYZE)")
        made = ", ".join(f"{n:,} {what}" for what, n in bench.sizes(scale))
        print(f"{bench.name} at scale {scale} ({made}) built in {time.monotonic() - started:.0f} s", file=sys.stderr)
        for name, form in forms.items():
            compiled = core.compile(form.vexl, described)
            params = compiled_params(bench, compiled)
            if show_sql:
                print(f"-- {bench.name} {name}: {form.vexl}\n{compiled.sql}\n")
            checked, hand = compiled, form.hand
            if form.total:
                checked = core.compile(with_total(form.vexl, " limit", form.total[0]), described)
                hand = with_total(form.hand, "\nLIMIT", form.total[1])
            rows = (await pool.query_compiled(checked, compiled_params(bench, checked))).to_list()
            ours = compiled_answer(form, checked, rows)
            check_same(name, form, ours, await conn.fetch(hand, *form.args))
            server_pair, client_pair = await times_ms(conn, pool, compiled, params, form.hand, form.args, runs)
            results[name] = (form.vexl, len(ours), server_pair, client_pair)
        writes = await run_writes(conn, pool, described, write_forms, runs, show_sql)
    finally:
        await conn.close()
        del pool
        await admin.batch_execute(f'DROP DATABASE IF EXISTS "{database}" WITH (FORCE)')
    return results, writes


async def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsn", nargs="?", default=os.environ.get("ZORVA_TEST_DSN"))
    parser.add_argument("--scale", type=int, default=1, help="times as many rows as the base size (10: 500,000 loans)")
    parser.add_argument("--runs", type=int, default=5, help="runs per side (median)")
    parser.add_argument("--schemas", default=",".join(BENCHES), help="comma-separated schemas: " + ", ".join(BENCHES))
    parser.add_argument("--only", help="comma-separated form names")
    parser.add_argument("--show-sql", action="store_true", help="print the compiled SQL of each form")
    args = parser.parse_args()
    if not args.dsn:
        parser.error("give a DSN or set ZORVA_TEST_DSN")

    only = set(args.only.split(",")) if args.only else None
    results, writes = {}, {}
    for bench_name in args.schemas.split(","):
        bench = BENCHES[bench_name]
        forms = {k: f for k, f in bench.forms.items() if only is None or k in only}
        write_forms = {k: w for k, w in bench.writes.items() if only is None or k in only}
        if forms or write_forms:
            results[bench_name], writes[bench_name] = await run_bench(
                args.dsn, bench, forms, write_forms, args.scale, args.runs, args.show_sql
            )
    if only is not None and not any(results.values()) and not any(writes.values()):
        parser.error("no form of the schemas chosen has those names")

    print(f"scale {args.scale}: time in ms, median of {args.runs} runs, the sides interleaved;")
    print("server: planning + execution (EXPLAIN ANALYZE); client: until all rows are in\n")
    print(f"{'schema':<10}{'form':<6}{'rows':>7}{'server':>11}{'by hand':>10}{'ratio':>9}{'client':>11}{'by hand':>10}{'ratio':>9}")
    for bench_name, forms in results.items():
        for name, (vexl, rows, (ours, theirs), (ours_c, theirs_c)) in forms.items():
            print(
                f"{bench_name:<10}{name:<6}{rows:>7}{ours:>11.2f}{theirs:>10.2f}{ours / theirs:>9.2f}"
                f"{ours_c:>11.2f}{theirs_c:>10.2f}{ours_c / theirs_c:>9.2f}"
            )
    if any(writes.values()):
        print("\nbulk writes, each run rolled back: time per item of the batch in µs")
        print(f"{'schema':<10}{'form':<6}{'batch':>7}{'server':>10}{'by hand':>10}{'ratio':>8}{'client':>10}{'by hand':>10}{'ratio':>8}")
        for bench_name, done in writes.items():
            for (name, batch), (_vexl, (ours, theirs), (ours_c, theirs_c)) in done.items():
                per = 1000 / batch
                print(
                    f"{bench_name:<10}{name:<6}{batch:>7}{ours * per:>10.1f}{theirs * per:>10.1f}{ours / theirs:>8.2f}"
                    f"{ours_c * per:>10.1f}{theirs_c * per:>10.1f}{ours_c / theirs_c:>8.2f}"
                )
            for name in dict.fromkeys(n for n, _b in done):
                batches = sorted(b for n, b in done if n == name)
                first, last = (done[(name, b)][1][0] / b for b in (batches[0], batches[-1]))
                print(f"{bench_name} {name}: the server's cost per item at {batches[-1]:,} over that at "
                      f"{batches[0]:,}: {last / first:.2f} (target: 1.5 or less)")
    print("\nratio: compiled over hand-written (target: 2 or less, on the server)")
    for bench_name, forms in results.items():
        for name, (vexl, *_rest) in forms.items():
            print(f"{bench_name} {name}: {vexl}")
    for bench_name, done in writes.items():
        for name, vexl in {n: v[0] for (n, _b), v in done.items()}.items():
            print(f"{bench_name} {name}: {vexl}")
    ok = all(s[0] / s[1] <= 2 for forms in results.values() for _v, _r, s, _c in forms.values())
    ok = ok and all(s[0] / s[1] <= 2 for done in writes.values() for _v, s, _c in done.values())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
