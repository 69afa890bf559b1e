"""The compiler's scan: every golden query, and queries generated over the content
fixture, compiled and run on PostgreSQL inside transactions that are rolled back.

A statement fails the scan when the compile ends in an internal error (other than a
construct still marked as not built), or when the server refuses the SQL for a reason
that is not the data's (a constraint, a division by zero, a negative limit, an
assertion). Checked statements (scan_oracle.py) come with the answer they must give,
worked out from the fixture's rows without the compiler: they also fail on other rows than
those, on rows left in the tables other than those a write must leave, and on a data error
where rows are due (or rows where the data must make the statement fail). Faults already
known and waiting for their mend are allowed by name in KNOWN_FAULTS; each entry goes when
its mend lands.

    python tests/py/compile_scan.py [--dsn DSN] [--seeds 1,2,3] [--count N] [--checked N] [-v]

Without --dsn the server of ZORVA_TEST_DSN is used (see scripts/pg). Run under pytest
by test_compile_scan.py.
"""

from __future__ import annotations

import argparse
import asyncio
import dataclasses
import json
import os
import random
import re
import sys
import time
import uuid
from collections.abc import Iterator
from pathlib import Path
from urllib.parse import urlsplit, urlunsplit

import psycopg

import zorva._core as core
from golden import GOLDEN, folder_setup, golden_folders, schema_text
from scan_oracle import Check, ContentOracle, SubtypeOracle, World, canonical, same_rows
from zorva import exceptions

# The golden folder whose schema and fixture the generated queries run over.
GENERATED_OVER = "content_reads"
SEEDS = (1, 2, 3)
PER_SEED = 3000
# The shop fixture (named tuples, functions that return objects, computed pointers
# over them and over selects, a computed global), and its folder with a subtype.
SHOP_FOLDERS = ("tuple_paths", "subtype_reads")
SHOP_PER_SEED = 400
# Checked statements per seed: over the content fixture, and over the shop folder with a
# subtype (the content fixture has none), in that ratio.
CHECKED_PER_SEED = 2000
SUBTYPE_CHECKED_PER_SEED = 150

# Server refusals that are the data's doing: integrity constraints (class 23), division
# by zero, a negative limit or offset, an index out of bounds, a number out of range,
# and the assertions of the internal schema (among them a loop's write of one object in
# two iterations). A cardinality violation (SQLSTATE 21000) is the compiler's doing.
DATA_SQLSTATES = frozenset({"22012", "2201W", "2201X", "2202E", "22003", "P0001", "P0002"})
DATA_CLASSES = ("23",)


def _data_error(state: str, message: str) -> bool:
    return state in DATA_SQLSTATES or state.startswith(DATA_CLASSES)

# Constructs whose compiler is not written yet: they end in an internal error that
# names them, and are allowed until they are built.
NOT_BUILT: frozenset[str] = frozenset()


@dataclasses.dataclass(frozen=True)
class Known:
    """A fault waiting for its mend, matched on the failure's text and, where given, on the
    statement's text and on where the statement comes from; `repro` shows it in one line."""

    name: str
    pattern: str
    repro: str = ""
    query: str | None = None
    label: str | None = None

    def matches(self, o: Outcome) -> bool:
        text = o.failure + ("\n" + o.sql if o.sql else "")
        return (
            re.search(self.pattern, text) is not None
            and (self.query is None or re.search(self.query, o.query) is not None)
            and (self.label is None or re.search(self.label, o.label) is not None)
        )


# Failures read "internal: <message>" or "sql <SQLSTATE>: <message>", followed by the
# refused SQL on the next line; a checked statement's other failures read
# "wrong rows [<construct>(<its operands: one, opt, many, or path for a multi-valued
# path>)] alone|in a shape|in a filter: <the smallest failing sub-expression>", or
# "wrong rows: <statement>" (also "wrong state", "no error", "data error … where rows are
# due"). Each entry names one fault; the first that matches explains a failure; remove an
# entry when its mend lands (the report says when an entry is no longer seen).
KNOWN_FAULTS: list[Known] = []

# Forms added later draw from a stream of their own, so that the statements of earlier
# streams stay the ones earlier runs made: (stream, the oracle's method, one check per
# `share` of the seed's count).
LATER_STREAMS = [
    ("side", "side_check", 20),
    ("absent", "absent_check", 10),
    ("lists", "list_check", 10),
    ("optional", "optional_check", 10),
    ("ordinary", "ordinary_check", 10),
    ("statement", "statement_check", 10),
    ("residual", "residual_check", 10),
    ("records", "record_check", 10),
    ("value rules", "value_rule_check", 10),
    ("rules", "rule_check", 10),
    ("statement rows", "row_check", 10),
    ("collections", "collection_check", 10),
    ("quantifiers", "quantifier_check", 10),
    ("pair aggregates", "pair_aggregate_check", 10),
    ("walk aggregates", "walk_aggregate_check", 10),
    ("row calls", "row_call_check", 10),
    ("typed values", "typed_check", 10),
    ("set collections", "set_collection_check", 10),
    ("choices", "choice_check", 10),
    ("orderings and one-value aggregates", "order_aggregate_check", 10),
    ("loop links", "loop_link_check", 10),
]


@dataclasses.dataclass
class Outcome:
    label: str  # where the query comes from
    query: str
    failure: str | None = None  # why it fails the scan, or None
    sql: str | None = None  # the SQL the server refused, or why the compile refused the query
    known: Known | None = None
    detail: str | None = None  # for other rows than the answer: what was expected, what came
    family: str = ""  # the generator's form of a checked statement


def _with_database(dsn: str, name: str) -> str:
    return urlunsplit(urlsplit(dsn)._replace(path="/" + name))


class Scratch:
    """A fresh database on the server, dropped on exit."""

    def __init__(self, server_dsn: str):
        self.server_dsn = server_dsn
        self.name = "zs_" + uuid.uuid4().hex[:16]

    @staticmethod
    def name_of(conn: psycopg.Connection) -> str:
        return conn.info.dbname

    def __enter__(self) -> psycopg.Connection:
        with psycopg.connect(self.server_dsn, autocommit=True) as admin:
            admin.execute(f"CREATE DATABASE {self.name} TEMPLATE template0")
        self.conn = psycopg.connect(_with_database(self.server_dsn, self.name), autocommit=True)
        return self.conn

    def __exit__(self, *exc) -> None:
        self.conn.close()
        with psycopg.connect(self.server_dsn, autocommit=True) as admin:
            admin.execute(f"DROP DATABASE IF EXISTS {self.name} WITH (FORCE)")


def _prepare(conn: psycopg.Connection, folder: Path) -> None:
    conn.execute("SET client_min_messages = warning")
    conn.execute(core.export_stdlib())
    setup = folder_setup(folder)
    if setup.strip():
        conn.execute(setup)
    conn.execute("SET statement_timeout = '10s'")


def _classify(conn: psycopg.Connection, query: str, schema, params, allow_id: bool) -> tuple[str | None, str | None]:
    """(None, None) when the query compiles to SQL the server runs, or fails for an accepted
    reason; else why it fails, and the SQL the server refused."""
    try:
        compiled = core.compile(query, schema, allow_user_specified_id=allow_id)
    except exceptions.QueryCompileError as e:
        return None, f"refused: {e}"  # a user error: the query may well be wrong
    except SystemError as e:
        text = str(e)
        m = re.search(r"the compiler does not handle (.*) yet", text)
        if m and m.group(1) in NOT_BUILT:
            return None, f"not built: {m.group(1)}"
        return f"internal: {text}", None
    sql = compiled.sql
    try:
        with conn.transaction(force_rollback=True):
            with psycopg.RawCursor(conn) as cur:
                # Every parameter the statement lists is bound (to None where the case gives
                # none), so that one its SQL does not read is refused as a caller's call is.
                bound = params if params is not None else [None] * len(compiled.param_names)
                cur.execute(sql, bound or None, prepare=False)
                if cur.description is not None:
                    cur.fetchall()
    except psycopg.Error as e:
        state = e.sqlstate or "?????"
        message = (e.diag.message_primary or str(e)).strip()
        if _data_error(state, message):
            return None, None
        return f"sql {state}: {message}", sql
    return None, None


def _judge(conn, label, query, schema, params=None, allow_id=False) -> Outcome:
    outcome = Outcome(label, query)
    outcome.failure, outcome.sql = _classify(conn, query, schema, params, allow_id)
    if outcome.failure is not None:
        outcome.known = next((k for k in KNOWN_FAULTS if k.matches(outcome)), None)
    return outcome


def scan_golden(server_dsn: str) -> Iterator[Outcome]:
    for folder in golden_folders():
        schema = core.SchemaDescriptor.from_json(schema_text(folder))
        core.clear_query_cache()  # compiled queries are cached by their text
        with Scratch(server_dsn) as conn:
            _prepare(conn, folder)
            for vexl in sorted(folder.glob("*.vexl")):
                params = None
                if vexl.with_suffix(".params").exists():
                    params = json.loads(vexl.with_suffix(".params").read_text())
                allow_id = False
                if vexl.with_suffix(".options").exists():
                    allow_id = json.loads(vexl.with_suffix(".options").read_text()).get("allow_user_specified_id", False)
                label = f"{folder.name}/{vexl.stem}"
                yield _judge(conn, label, vexl.read_text(), schema, params, allow_id)


def scan_generated(server_dsn: str, seeds, count: int) -> Iterator[Outcome]:
    folder = GOLDEN / GENERATED_OVER
    text = schema_text(folder)
    schema = core.SchemaDescriptor.from_json(text)
    core.clear_query_cache()
    model = Model(json.loads(text))
    with Scratch(server_dsn) as conn:
        _prepare(conn, folder)
        for seed in seeds:
            gen = Generator(model, random.Random(seed))
            for i in range(count):
                yield _judge(conn, f"seed {seed} #{i}", gen.statement(), schema)
    for name in SHOP_FOLDERS:
        folder = GOLDEN / name
        schema = core.SchemaDescriptor.from_json(schema_text(folder))
        core.clear_query_cache()
        with Scratch(server_dsn) as conn:
            _prepare(conn, folder)
            for seed in seeds:
                gen = ShopGenerator(random.Random(seed), subtype=name == "subtype_reads")
                for i in range(max(1, count * SHOP_PER_SEED // PER_SEED)):
                    yield _judge(conn, f"{name} seed {seed} #{i}", gen.statement(), schema)


# ------------------------------------------------------------------------------------
# Checked statements: run through the package's own pool, their rows read as the package
# gives them (`rows_to_json`), compared with the oracle's answer.

CHECKED_OVER = (("content_reads", ContentOracle, 1), ("subtype_reads", SubtypeOracle, 0))


def scan_checked(server_dsn: str, seeds, count: int) -> Iterator[Outcome]:
    for name, oracle, scale in CHECKED_OVER:
        folder = GOLDEN / name
        text = schema_text(folder)
        schema = core.SchemaDescriptor.from_json(text)
        core.clear_query_cache()
        n = count if scale else max(1, count * SUBTYPE_CHECKED_PER_SEED // CHECKED_PER_SEED)
        with Scratch(server_dsn) as conn:
            _prepare(conn, folder)
            conn.execute(f"ALTER DATABASE {Scratch.name_of(conn)} SET statement_timeout = '10s'")
            world = World(json.loads(text)).load(conn)
            checks = []
            for seed in seeds:
                gen = oracle(world, random.Random(seed))
                checks += [(f"{name} checked seed {seed} #{i}", gen.check()) for i in range(n)]
                for stream, method, share in LATER_STREAMS:
                    later = oracle(world, random.Random(f"{stream} {seed}"))
                    if hasattr(later, method):
                        made = getattr(later, method)
                        checks += [(f"{name} checked {stream} {seed} #{i}", made()) for i in range(n // share)]
            checks += [(f"{name} fixed #{i}", c) for i, c in enumerate(oracle(world, random.Random(0)).fixed())]
            dsn = _with_database(server_dsn, Scratch.name_of(conn))
            yield from asyncio.run(_run_checks(dsn, schema, checks))


async def _run_checks(dsn: str, schema, checks: list[tuple[str, Check]]) -> list[Outcome]:
    pool = await core.pgcon_connect(dsn, 1)
    outcomes = []
    for label, check in checks:
        outcome = await _run_check(pool, schema, label, check)
        if outcome.failure is not None and check.parts:
            await _shrink(pool, schema, check, outcome)
        if outcome.failure is not None:
            outcome.known = next((k for k in KNOWN_FAULTS if k.matches(outcome)), None)
        outcomes.append(outcome)
    return outcomes


async def _shrink(pool, schema, check: Check, outcome: Outcome) -> None:
    """Names the smallest sub-expression of a failing statement that fails alone (one whose
    own operands pass): its construct is the one at fault."""
    for subject, root, in_filter in check.parts:
        # A condition of a filter is tried as one, and, where it may be empty (which a filter
        # cannot tell from false), also as a field.
        tries = [(x, f) for x in root.nodes() for f in [in_filter] + [False] * (in_filter and x.card != "one")]
        for x, as_filter in tries:
            probe = check.probe(subject, x, as_filter)
            got = await _run_check(pool, schema, outcome.label, probe)
            if got.failure is None:
                continue
            if got.failure.startswith("sql ") or got.failure.startswith("internal: "):
                outcome.failure, outcome.sql = got.failure, got.sql
            else:
                where = "alone" if subject is None else "in a filter" if as_filter else "in a shape"
                outcome.failure = f"wrong rows [{x.signature()}] {where}: {x.text}"
            outcome.detail = f"failing alone: {probe.query}" + (f"\n{got.detail}" if got.detail else "")
            return


def _shown(rows) -> str:
    return json.dumps(rows, default=str)[:600]


async def _run_check(pool, schema, label: str, check: Check) -> Outcome:
    outcome = Outcome(label, check.query, family=check.family)
    try:
        compiled = core.compile(check.query, schema)
    except exceptions.QueryCompileError as e:
        outcome.sql = f"refused: {e}"
        return outcome
    except SystemError as e:
        outcome.failure = f"internal: {e}"
        return outcome
    tx = await pool.transaction("read_committed")
    try:
        rows = await tx.query_compiled(compiled, check.params)
        actual = _canonical_rows(rows, compiled, check)
        after = [await tx.query(sql, []) for sql, _ in check.after]
    except exceptions.QueryError as e:
        state = getattr(e, "sqlstate", None) or "?????"
        message = str(e).strip().split("\n")[0]
        if _data_error(state, message):
            if check.rows is not None:
                outcome.failure = f"data error {state} where rows are due: {check.query}"
                outcome.detail = f"{message}\nexpected {_shown(check.rows)}"
        else:
            outcome.failure, outcome.sql = f"sql {state}: {message}", compiled.sql
        return outcome
    except Exception as e:  # the rows could not be read back as the package gives them
        outcome.failure = f"unreadable rows: {type(e).__name__}: {e}"
        return outcome
    finally:
        await tx.rollback()
    details = []
    if check.rows is None:
        outcome.failure = f"no error: {check.query}"
        details.append(f"expected a data error, got {_shown(actual)}")
    elif not same_rows(check.rows, actual, check.ordered):
        outcome.failure = f"wrong rows: {check.query}"
        details.append(f"expected {_shown(check.rows)}\n     got {_shown(actual)}")
    elif check.integers and _holds_fraction_type(json.loads(t) for t in core.rows_to_json(rows, compiled)):
        outcome.failure = f"wrong type: {check.query}"
        details.append(f"expected integers, got {_shown(actual)} as floats")
    for (sql, expected), got in zip(check.after, after):
        if sorted(expected) != sorted(got):
            outcome.failure = outcome.failure or f"wrong state: {check.query}"
            details.append(f"{' '.join(sql.split())}\nexpected {sorted(expected)}\n     got {sorted(got)}")
            break
    outcome.detail = "\n".join(details) or None
    return outcome


def _holds_fraction_type(values) -> bool:
    """Whether a number among the values (fields and elements too) came as a float."""
    for v in values:
        if isinstance(v, float) or (isinstance(v, (list, dict)) and
                                    _holds_fraction_type(v.values() if isinstance(v, dict) else v)):
            return True
    return False


def _canonical_rows(rows, compiled, check: Check) -> list:
    values = [json.loads(t) for t in core.rows_to_json(rows, compiled)]
    shape = compiled.shape
    if check.shape and shape.get("kind") == "object":
        # The row's own type, which the JSON leaves out, where the answer names it.
        typed = check.rows and isinstance(check.rows[0], dict) and "__type__" in check.rows[0]
        position = next((p["position"] for p in shape["pointers"] if p["name"] == "__type__"), None)
        if typed and position is not None:
            for value, row in zip(values, rows.to_list()):
                value["__type__"] = row[position]
    # A statement's value that has none gives no row: a row holding null is another answer.
    return [canonical(v) for v in values]


# ------------------------------------------------------------------------------------
# The generator: statements a user writes over the fixture, drawn at random from forms
# that read and write through every kind of pointer.

SCALAR_KINDS = {
    "text": "str",
    "int8": "int",
    "int4": "int32",
    "float8": "float",
    "bool": "bool",
    "boolean": "bool",
    "timestamptz": "datetime",
    "uuid": "uuid",
}


@dataclasses.dataclass
class Pointer:
    name: str
    kind: str  # a scalar kind, or "link"
    target: str | None = None  # for links: the target type's name
    multi: bool = False
    optional: bool = True
    computed: bool = False
    link_props: tuple[tuple[str, str], ...] = ()  # (name, kind) of a link's properties


class Model:
    """The fixture's schema as the generator needs it."""

    def __init__(self, schema: dict):
        self.types: dict[str, list[Pointer]] = {}
        self.abstract: set[str] = set()
        self.implementors: dict[str, list[str]] = {}
        self.junction: set[str] = set()
        self.enums = {e["name"]: e["members"] for e in schema["enums"]}
        self.aliases = [a["name"] for a in schema["aliases"]]
        by_name = {t["name"]: t for t in schema["types"]}
        for t in schema["types"]:
            name = t["name"]
            if t["junction"]:
                self.junction.add(name)
            if t["abstract_"]:
                self.abstract.add(name)
            for i in t["interfaces"]:
                self.implementors.setdefault(i.split("::")[-1], []).append(name)
            ptrs = []
            for p in t["properties"]:
                ptrs.append(Pointer(p["name"], self._kind(p["pg_type"]), optional=p["nullable"]))
            for link in t["links"]:
                ptrs.append(Pointer(link["name"], "link", link["target"].split("::")[-1], optional=link["nullable"]))
            for m in t["multilinks"]:
                props = ()
                if m["through"]:
                    through = by_name[m["through"].split("::")[-1]]
                    props = tuple(
                        (p["name"], self._kind(p["pg_type"])) for p in through["properties"] if p["name"] != "id"
                    )
                ptrs.append(Pointer(m["name"], "link", m["target"].split("::")[-1], multi=True, link_props=props))
            for c in t["computed"]:
                kind = self._kind(c["return_type"]) if c["return_type"] else "link"
                ptrs.append(Pointer(c["name"], kind, c["link_target"], c["link_multi"], computed=True))
            self.types[name] = ptrs
        # Backlinks: a single link `author` of an implementor seen from its target.
        self.backlinks: dict[str, list[tuple[str, str]]] = {}
        for name, ptrs in self.types.items():
            if name in self.abstract or name in self.junction or name == "Tagging":
                continue
            for p in ptrs:
                if p.kind == "link" and not p.computed and p.target in self.types:
                    self.backlinks.setdefault(p.target, []).append((p.name, name))
        self.objects = [n for n in self.types if n not in self.junction and n != "Tagging"]

    def _kind(self, pg_type: str) -> str:
        if pg_type in SCALAR_KINDS:
            return SCALAR_KINDS[pg_type]
        for enum in self.enums:
            if enum in pg_type:
                return "enum:" + enum
        return "other"

    def props(self, type_name: str, kinds=None) -> list[Pointer]:
        return [
            p
            for p in self.types[type_name]
            if p.kind != "link" and p.kind != "other" and (kinds is None or p.kind in kinds)
        ]

    def links(self, type_name: str) -> list[Pointer]:
        return [p for p in self.types[type_name] if p.kind == "link" and p.target]


NUMERIC = ("int", "int32", "float")
ORDERED = ("int", "int32", "float", "str", "datetime")


class Generator:
    def __init__(self, model: Model, rng: random.Random):
        self.m = model
        self.r = rng

    def pick(self, seq):
        return self.r.choice(list(seq))

    def chance(self, p: float) -> bool:
        return self.r.random() < p

    # --- literals ---------------------------------------------------------------
    def literal(self, kind: str) -> str:
        r = self.r
        if kind in ("int", "int32"):
            return str(r.choice([0, 1, 2, 3, 10, 25, 30, -1]))
        if kind == "float":
            return r.choice(["0.5", "1.5", "2.5", "3.0", "-1.25"])
        if kind == "str":
            return r.choice(["'ann'", "'bob'", "'cy'", "'x'", "'Hello'", "'red'", "''", "'a%'"])
        if kind == "bool":
            return r.choice(["true", "false"])
        if kind == "datetime":
            return "<datetime>'2024-03-01T00:00:00+00:00'"
        if kind == "uuid":
            return "<uuid>'00000000-0000-0000-0000-000000000001'"
        if kind.startswith("enum:"):
            enum = kind[5:]
            return f"{enum}.{r.choice(self.m.enums[enum])}" if r.random() < 0.5 else f"<{enum}>'draft'"
        return "1"

    # --- paths --------------------------------------------------------------------
    def path(self, type_name: str, kinds, depth: int = 0, prefix: str = "") -> tuple[str, str] | None:
        """A relative path from `type_name` ending in a property of one of `kinds`."""
        r = self.r
        links = self.m.links(type_name)
        props = self.m.props(type_name, kinds)
        backs = self.m.backlinks.get(type_name, [])
        if depth < 3 and (not props or r.random() < 0.45):
            choice = r.random()
            if backs and choice < 0.2:
                link, owner = self.pick(backs)
                return self.path(owner, kinds, depth + 1, f"{prefix}.<{link}[is {owner}]")
            if links:
                link = self.pick(links)
                return self.path(link.target, kinds, depth + 1, f"{prefix}.{link.name}")
        if not props:
            return None
        p = self.pick(props)
        return f"{prefix}.{p.name}", p.kind

    def link_path(self, type_name: str) -> tuple[str, str] | None:
        links = self.m.links(type_name)
        if not links:
            return None
        link = self.pick(links)
        text = f".{link.name}"
        if self.chance(0.3) and self.m.links(link.target):
            inner = self.pick(self.m.links(link.target))
            return f"{text}.{inner.name}", inner.target
        return text, link.target

    # --- expressions --------------------------------------------------------------
    def expr(self, subject: str | None, kind: str, depth: int = 0) -> str:
        """An expression of `kind` read in the context of `subject` (None: free)."""
        r = self.r
        forms = ["literal"]
        if subject:
            forms += ["path"] * 4
        if depth < 2:
            forms += ["op", "call", "cond", "agg"]
            if kind == "bool":
                forms += ["cmp"] * 3 + ["logic", "exists", "in", "not"]
        form = self.pick(forms)
        if form == "path":
            found = self.path(subject, [kind])
            if found:
                return found[0]
        if form == "op":
            if kind in NUMERIC:
                op = self.pick(["+", "-", "*", "%", "//", "/"] if kind == "float" else ["+", "-", "*", "%", "//"])
                left_kind = kind if kind != "float" or op != "/" else self.pick(NUMERIC)
                return f"({self.expr(subject, left_kind, depth + 1)} {op} {self.expr(subject, kind, depth + 1)})"
            if kind == "str":
                return f"({self.expr(subject, 'str', depth + 1)} ++ {self.expr(subject, 'str', depth + 1)})"
            if kind in ("int", "float", "str", "datetime") or kind.startswith("enum:"):
                return f"({self.expr(subject, kind, depth + 1)} ?? {self.literal(kind)})"
        if form == "cmp":
            k = self.pick(["int", "float", "str", "bool", "datetime", "int32", "enum:Status"])
            op = self.pick(["=", "!=", "<", ">", "<=", ">=", "?=", "?!="]) if k in ORDERED else self.pick(["=", "!="])
            left = self.expr(subject, k, depth + 1)
            right = self.expr(subject, k, depth + 1) if self.chance(0.3) else self.literal(k)
            return f"{left} {op} {right}" if depth == 0 else f"({left} {op} {right})"
        if form == "logic":
            op = self.pick(["and", "or"])
            return f"({self.expr(subject, 'bool', depth + 1)} {op} {self.expr(subject, 'bool', depth + 1)})"
        if form == "not":
            return f"not ({self.expr(subject, 'bool', depth + 1)})"
        if form == "exists" and subject:
            found = self.path(subject, None) if self.chance(0.5) else self.link_path(subject)
            if found:
                return f"exists {found[0]}"
        if form == "in":
            k = self.pick(["int", "str", "float"])
            items = ", ".join(self.literal(k) for _ in range(r.randint(1, 3)))
            neg = "not in" if self.chance(0.3) else "in"
            return f"({self.expr(subject, k, depth + 1)} {neg} {{{items}}})"
        if form == "cond":
            return (
                f"({self.expr(subject, kind, depth + 1)} if {self.expr(subject, 'bool', depth + 1)} "
                f"else {self.expr(subject, kind, depth + 1)})"
            )
        if form == "call":
            call = self.call(subject, kind, depth)
            if call:
                return call
        if form == "agg":
            agg = self.aggregate(subject, kind, depth)
            if agg:
                return agg
        return self.literal(kind)

    def set_source(self, subject: str | None, kind: str) -> str | None:
        """A set of `kind`: a relative path, an absolute path, a set literal or a sub-select."""
        r = self.r
        choice = r.random()
        if subject and choice < 0.5:
            found = self.path(subject, [kind])
            if found:
                return found[0]
        if choice < 0.75:
            owner = self.pick(self.m.objects)
            found = self.path(owner, [kind])
            if found:
                return f"{owner}{found[0]}"
        if choice < 0.9 and kind in ("int", "float", "str"):
            return "{" + ", ".join(self.literal(kind) for _ in range(r.randint(1, 3))) + "}"
        owner = self.pick(self.m.objects)
        found = self.path(owner, [kind])
        if found:
            return f"(select {owner}{found[0]})"
        return None

    def aggregate(self, subject: str | None, kind: str, depth: int) -> str | None:
        r = self.r
        if kind == "int":
            if self.chance(0.5):
                target = self.pick(self.m.objects)
                src = self.pick(
                    [
                        self.set_source(subject, self.pick(["int", "str", "float"])),
                        f"(select {target} filter {self.expr(target, 'bool', depth + 1)})",
                        target,
                        f"detached {target}",
                    ]
                )
                return f"count({src})" if src else None
            src = self.set_source(subject, "int")
            return f"{self.pick(['sum', 'min', 'max'])}({src})" if src else None
        if kind == "float":
            src = self.set_source(subject, self.pick(["int", "float"]))
            return f"{self.pick(['mean', 'sum', 'min', 'max'])}({src})" if src else None
        if kind in ("str", "datetime"):
            src = self.set_source(subject, kind)
            return f"{self.pick(['min', 'max'])}({src})" if src else None
        if kind == "bool":
            inner = self.expr(subject, "bool", depth + 1)
            return f"{self.pick(['any', 'all'])}({inner})"
        return None

    def call(self, subject: str | None, kind: str, depth: int) -> str | None:
        e = lambda k: self.expr(subject, k, depth + 1)  # noqa: E731
        if kind == "str":
            return self.pick(
                [
                    f"str_upper({e('str')})",
                    f"str_lower({e('str')})",
                    f"<str>{e(self.pick(['int', 'float', 'bool']))}",
                    f"{e('str')}[0]",
                    f"{e('str')}[0:2]",
                    f"assert_exists({e('str')})",
                    f"array_join(array_agg({self.set_source(subject, 'str') or e('str')}), ',')",
                ]
            )
        if kind == "int":
            return self.pick(
                [
                    f"len({e('str')})",
                    f"abs({e('int')})",
                    f"<int64>{e(self.pick(['int32', 'float', 'bool']))}",
                    f"<int64>round({e('float')})",
                    f"bit_count({e('int')})",
                    f"bit_count(sum({self.set_source(subject, 'int') or e('int')}))",
                    f"count(assert_distinct({self.set_source(subject, 'str') or e('str')}))",
                    f"{e(self.pick(['int', 'int32', 'float', 'bool']))}[0]",
                ]
            )
        if kind == "float":
            return self.pick(
                [
                    f"<float64>{e(self.pick(['int', 'int32']))}",
                    f"round({e('float')})",
                    f"abs({e('float')})",
                    f"round(mean({self.set_source(subject, 'float') or e('float')}))",
                    f"abs(count({self.set_source(subject, 'str') or e('str')}) - 1)",
                ]
            )
        if kind == "bool":
            return self.pick(
                [
                    f"contains({e('str')}, {e('str')})",
                    f"contains([1, 2, 3], {e('int')})",
                    f"({e('str')} like {self.literal('str')})",
                    f"({e('str')} ilike {self.literal('str')})",
                    f"assert({e('bool')}, message := 'no')",
                ]
            )
        return None

    # --- shapes and statements ------------------------------------------------------
    def shape(self, type_name: str, depth: int = 0, link: Pointer | None = None) -> str:
        r = self.r
        elements = []
        for _ in range(r.randint(1, 4)):
            choice = r.random()
            ptrs = self.m.types[type_name]
            if choice < 0.35:
                p = self.pick(ptrs)
                if p.kind == "link" and p.target:
                    if depth < 2 and not p.computed:
                        elements.append(f"{p.name}: {self.shape(p.target, depth + 1, p)}")
                    else:
                        elements.append(p.name)
                else:
                    elements.append(p.name)
            elif choice < 0.45 and link is not None and link.link_props:
                elements.append("@" + self.pick(link.link_props)[0])
            elif choice < 0.55 and self.m.backlinks.get(type_name):
                back, owner = self.pick(self.m.backlinks[type_name])
                elements.append(f"b{len(elements)} := .<{back}[is {owner}] {{ id }}")
            else:
                kind = self.pick(["int", "float", "str", "bool", "int32", "datetime"])
                elements.append(f"c{len(elements)} := {self.expr(type_name, kind)}")
        text = "{ " + ", ".join(elements) + " }"
        if depth > 0 and self.chance(0.3):
            text += " " + self.clauses(type_name, link_scope=link)
        return text

    def order_item(self, type_name: str | None) -> str:
        choice = self.r.random()
        if choice < 0.15:
            return self.literal(self.pick(["int", "str"]))
        kind = self.pick(ORDERED + ("bool",))
        expr = self.expr(type_name, kind, 1)
        return expr + self.pick(["", " desc", " asc empty last", " desc empty first"])

    def clauses(self, type_name: str | None, link_scope: Pointer | None = None) -> str:
        parts = []
        if type_name and self.chance(0.6):
            cond = self.expr(type_name, "bool")
            if link_scope is not None and link_scope.link_props and self.chance(0.3):
                prop, kind = self.pick(link_scope.link_props)
                cond = f"@{prop} = {self.literal(kind)}" if kind != "other" else cond
            parts.append(f"filter {cond}")
        if self.chance(0.5):
            parts.append("order by " + " then ".join(self.order_item(type_name) for _ in range(self.r.randint(1, 2))))
        if self.chance(0.2):
            parts.append(f"offset {self.r.randint(0, 2)}")
        if self.chance(0.3):
            parts.append(f"limit {self.r.randint(0, 3)}")
        return " ".join(parts)

    def subject(self) -> str:
        return self.pick(self.m.objects + self.m.aliases)

    def subject_type(self, subject: str) -> str:
        return "User" if subject in self.m.aliases else subject

    def statement(self) -> str:
        r = self.r
        form = self.pick(
            ["select"] * 5 + ["path"] * 2 + ["free"] * 2 + ["union", "insert", "update", "delete", "returning", "with"]
        )
        if form == "select":
            subject = self.subject()
            t = self.subject_type(subject)
            distinct = "distinct " if self.chance(0.05) else ""
            return f"select {distinct}{subject} {self.shape(t)} {self.clauses(t)}".strip()
        if form == "path":
            owner = self.pick(self.m.objects)
            found = self.path(owner, None) if self.chance(0.7) else self.link_path(owner)
            if not found:
                return f"select {owner}"
            path, kind = found
            target = kind if kind in self.m.types else None
            tail = self.clauses(target) if target else self.clauses(None).replace("filter", "filter")
            if target and self.chance(0.5):
                return f"select {owner}{path} {self.shape(target)} {tail}".strip()
            return f"select {owner}{path} {tail}".strip()
        if form == "free":
            kind = self.pick(["int", "float", "str", "bool", "int32", "datetime"])
            return f"select {self.expr(None, kind)}"
        if form == "union":
            kind = self.pick(["int", "str", "float"])
            a = self.set_source(None, kind) or self.literal(kind)
            b = self.set_source(None, kind) or self.literal(kind)
            return f"select {a} union {b}"
        if form == "insert":
            return self.insert()
        if form == "update":
            return self.update()
        if form == "delete":
            t = self.pick(["Tag", "Comment", "Tagging"])
            t = "Comment" if t == "Tagging" else t
            return f"delete {t} filter {self.expr(t, 'bool')}"
        if form == "returning":
            write = self.insert() if self.chance(0.5) else self.update()
            t = write.split()[1]
            return f"select ({write}) {self.shape(t)}"
        subject = self.pick(self.m.objects)
        return f"with x := (select {subject} filter {self.expr(subject, 'bool')}) select x {self.shape(subject)}"

    def value_for(self, subject: str | None, p: Pointer) -> str:
        if p.kind == "link":
            pick = f"(select {p.target} filter {self.expr(p.target, 'bool')}"
            pick += ")" if p.multi else " limit 1)"
            if p.multi and p.link_props and self.chance(0.4):
                prop, kind = self.pick(p.link_props)
                pick += f" {{ @{prop} := {self.literal(kind)} }}"
            return pick
        return self.expr(subject, p.kind, 1)

    def insert(self) -> str:
        t = self.pick(["User", "Tag", "Post"])
        ptrs = [p for p in self.m.types[t] if not p.computed and p.name != "id"]
        required = [p for p in ptrs if not p.optional and p.kind != "link"]
        chosen = required + self.r.sample([p for p in ptrs if p not in required], k=min(2, len(ptrs) - len(required)))
        values = []
        for p in chosen:
            if p.name in ("name", "title") and p.kind == "str":
                values.append(f"{p.name} := 'n{self.r.randint(0, 10**6)}'")
            elif p.name == "author":
                values.append("author := (select User filter .name = 'ann' limit 1)")
            else:
                values.append(f"{p.name} := {self.value_for(None, p)}")
        if t == "Post" and not any(v.startswith("author") for v in values):
            values.append("author := (select User limit 1)")
        return f"insert {t} {{ {', '.join(values)} }}"

    def update(self) -> str:
        t = self.pick(["User", "Tag", "Post"])
        ptrs = [p for p in self.m.types[t] if not p.computed and p.name not in ("id", "name", "title")]
        sets = []
        for p in self.r.sample(ptrs, k=min(len(ptrs), self.r.randint(1, 2))):
            op = self.pick([":=", "+=", "-="]) if p.multi else ":="
            value = "{}" if p.multi and self.chance(0.15) else self.value_for(t, p)
            sets.append(f"{p.name} {op} {value}")
        return f"update {t} filter {self.expr(t, 'bool')} set {{ {', '.join(sets)} }}"


# ------------------------------------------------------------------------------------
# Statements over the shop fixture: reads through named-tuple properties, comparisons
# with tuples and with objects a function returns, computed pointers that call such a
# function or read fields off a select, fields of shapes, detached paths, the select
# forms of assertions, membership and type tests, and link values a function gives.

SHOP_ID = "<uuid>'00000000-0000-0000-0000-000000000001'"


class ShopGenerator(Generator):
    # (path, kind) read from a User; "link" paths end on a User.
    USER_VALUES = [
        (".name", "str"), (".email", "str"), (".age", "int"), (".address.city", "str"), (".address.street", "str"),
        (".point.x", "int"), (".point.y", "int"), (".n_friends", "int"), (".best_friend.address.city", "str"),
        (".me.name", "str"), (".picked.name", "str"), (".first_pick.age", "int"),
    ]
    USER_LINKS = [".best_friend", ".friends", ".me", ".picked", ".first_pick"]
    ORDER_VALUES = [(".qty", "int"), (".price", "int"), (".buyer.name", "str"), (".owner.point.x", "int"),
                    (".open_buyer.address.city", "str"), (".buyer.age", "int")]
    ORDER_LINKS = [".owner", ".buyer", ".open_buyer"]

    def __init__(self, rng: random.Random, subtype: bool = False):
        super().__init__(None, rng)
        self.subtype = subtype

    def literal(self, kind: str) -> str:
        if kind == "int":
            return self.pick(["0", "1", "3", "20", "30"])
        return self.pick(["'ann'", "'Oslo'", "'Paris'", "'Rue A'", "'x'"])

    def values(self, t: str):
        return self.USER_VALUES if t == "User" else self.ORDER_VALUES

    def links(self, t: str):
        return self.USER_LINKS if t == "User" else self.ORDER_LINKS

    def value(self, t: str, kind: str | None = None) -> tuple[str, str]:
        path, k = self.pick(v for v in self.values(t) if kind is None or v[1] == kind)
        form = self.r.random()
        if form < 0.15:
            return f"assert_exists({path})", k
        if form < 0.25 and t == "User":
            inner, ik = self.pick(self.USER_VALUES[:7])
            agg = "sum" if ik == "int" else "max"
            return f"{agg}((User {{ v := {inner} }}).v)", ik
        if form < 0.3:
            return f"max(detached {t}{path})", k
        return path, k

    def cond(self, t: str) -> str:
        form = self.r.random()
        if t == "User" and form < 0.15:
            return self.pick(["(x := 1, y := 2)", "(3, 4)"]) + self.pick([" = .point", " != .point"])
        if t == "User" and form < 0.25:
            return f".address {self.pick(['=', '!='])} (city := 'Oslo', street := 'Main St')"
        if form < 0.4:
            link = self.pick([".best_friend", ".me"] if t == "User" else [".owner", ".buyer"])
            return f"{link} {self.pick(['=', '!='])} get_user({SHOP_ID})"
        if form < 0.5:
            return f".id {self.pick(['in', 'not in'])} {SHOP_ID}"
        if form < 0.6:
            link = self.pick(self.links(t))
            return f"exists {link}"
        left, kind = self.value(t)
        return f"{left} {self.pick(['=', '!=', '<', '>='])} {self.literal(kind)}"

    def shape(self, t: str, depth: int = 0) -> str:
        elements = []
        for i in range(self.r.randint(1, 3)):
            form = self.r.random()
            if form < 0.3:
                path, _ = self.pick(self.values(t))
                elements.append(f"v{i} := {path}")
            elif form < 0.5 and depth < 1:
                link = self.pick(self.links(t))
                elements.append(f"l{i} := {link} {self.shape('User', depth + 1)}")
            elif form < 0.6 and t == "User":
                elements.append(f"p{i} := (select .friends filter {self.cond('User')}).best_friend {{ name }}")
            elif form < 0.7:
                elements.append(self.pick(["*", "**"]) if depth == 0 and t == "User" else "id")
            elif form < 0.8 and t == "User":
                elements.append(f"c{i} := count(assert_distinct(.friends))")
            elif form < 0.9 and self.subtype and t == "User":
                elements.append(self.pick(["[is Admin].*", "[is Admin].**", "[is Admin].level"]))
            else:
                value, _ = self.value(t)
                elements.append(f"e{i} := {value}")
        return "{ " + ", ".join(elements) + " }"

    def clauses(self, t: str) -> str:
        parts = []
        if self.chance(0.5):
            parts.append(f"filter {self.cond(t)}")
        if self.chance(0.4):
            path, _ = self.pick(v for v in self.values(t) if "." not in v[0][1:])
            parts.append(f"order by {path}" + self.pick(["", " desc"]))
        if self.chance(0.2):
            parts.append(f"limit {self.r.randint(1, 3)}")
        return " ".join(parts)

    def statement(self) -> str:
        t = self.pick(["User", "User", "Order"])
        form = self.r.randint(0, 13)
        if form <= 2:
            distinct = "distinct " if self.chance(0.2) else ""
            return f"select {distinct}{t} {self.shape(t)} {self.clauses(t)}".strip()
        if form == 3:
            path, _ = self.pick(self.values(t))
            return f"select {t}{path}"
        if form == 4:
            link = self.pick(self.links(t))
            return f"select {t}{link} {self.shape('User')} {self.clauses('User')}".strip()
        if form == 5:
            return f"select {self.pick(['assert_exists', 'assert_distinct'])}((select {t} filter {self.cond(t)}))"
        if form == 6:
            return f"select {t} {self.pick(['in', 'not in'])} (select {t} filter {self.cond(t)})"
        if form == 7:
            if self.subtype:
                return f"select User is Admin {self.pick(['', 'order by .name', 'limit 2'])}".strip()
            return f"select (global g).{self.pick(['name', 'address.city', 'best_friend { name }', 'me { name }'])}"
        if form == 8:
            return f"with u := (select User {{ n := count(.friends) }}) select u {{ {self.pick(['n', 'name, n', '*'])} }}"
        if form == 9:
            return f"with b := {{ x := 1, y := 'a' }} select {{ v := b {{ x, z := {self.literal('int')} }} }}"
        if form == 10:
            return f"select (select get_user({SHOP_ID})) {self.shape('User')}"
        if form == 11:
            value, _ = self.value(t, "int")
            return f"select {self.pick(['sum', 'max', 'count'])}(({t} {{ a := {value} }}).a)"
        if form == 12:
            link, op = self.pick([("owner", ":="), ("friends", ":="), ("friends", "+="), ("friends", "-="),
                                  ("best_friend", ":=")])
            subject = "Order" if link == "owner" else "User"
            value = self.pick([f"get_user({SHOP_ID})"] + ([f"(select .{link})"] if link == "friends" else []))
            return f"update {subject} filter {self.cond(subject)} set {{ {link} {op} {value} }}"
        value, _ = self.value(t)
        return f"select {t} {{ x := {value} }} filter {self.cond(t)}"


# ------------------------------------------------------------------------------------


def run(
    server_dsn: str, seeds=SEEDS, count: int = PER_SEED, checked: int = CHECKED_PER_SEED, verbose: bool = False
) -> tuple[list[Outcome], str]:
    """Scans everything; returns the failures that no known fault explains, and a report."""
    start = time.monotonic()
    outcomes = list(scan_golden(server_dsn)) + list(scan_generated(server_dsn, seeds, count))
    unchecked_time = time.monotonic() - start
    outcomes += list(scan_checked(server_dsn, seeds, checked))
    failures = [o for o in outcomes if o.failure is not None]
    unexplained = [o for o in failures if o.known is None]
    refused = [o for o in outcomes if o.failure is None and o.sql and o.sql.startswith("refused: ")]
    not_built = [o for o in outcomes if o.failure is None and o.sql and o.sql.startswith("not built: ")]
    with_answer = [o for o in outcomes if o.family]
    lines = [
        f"{len(outcomes)} statements in {time.monotonic() - start:.0f}s ({len(with_answer)} checked against "
        f"their answer, in {time.monotonic() - start - unchecked_time:.0f}s): {len(failures)} failing, "
        f"{len(refused)} refused by the compiler, {len(not_built)} not built"
    ]
    families: dict[str, list[int]] = {}
    for o in with_answer:
        counts = families.setdefault(o.family, [0, 0, 0])
        counts[0] += 1
        counts[1] += o.failure is not None
        counts[2] += o.failure is None and o.sql is not None
    lines.append("  checked: " + ", ".join(f"{f} {n} ({bad} failing, {ref} refused)"
                                           for f, (n, bad, ref) in sorted(families.items())))
    if verbose:
        kinds: dict[str, list[Outcome]] = {}
        for o in refused:
            kinds.setdefault(re.sub(r"'[^']*'", "_", o.sql.split(":", 2)[-1])[:120], []).append(o)
        for key, items in sorted(kinds.items(), key=lambda kv: -len(kv[1])):
            lines.append(f"refused x{len(items)}: {key}")
            for o in items[:2]:
                lines.append(f"    [{o.label}] {o.query.strip()}")
    seen = {k.name: 0 for k in KNOWN_FAULTS}
    for o in failures:
        if o.known is not None:
            seen[o.known.name] += 1
    for known in KNOWN_FAULTS:
        n = seen[known.name]
        lines.append(f"  known fault '{known.name}': {n}" + ("  (no longer seen: remove it)" if n == 0 else ""))
        if verbose:
            lines.append(f"      e.g. {known.repro}")
    groups: dict[str, list[Outcome]] = {}
    for o in unexplained:
        if o.failure.startswith("wrong rows ["):
            key = o.failure.split("]")[0] + "]"  # the construct that fails alone
        elif o.detail is not None and not o.failure.startswith("sql "):
            key = f"{o.failure.split(':')[0]} ({o.family})"
        else:
            key = re.sub(r"-?\d+|'[^']*'|\"[^\"]*\"", "_", o.failure)
        groups.setdefault(key, []).append(o)
    for key, items in sorted(groups.items(), key=lambda kv: -len(kv[1])):
        lines.append(f"FAULT x{len(items)}: {key}")
        for o in items[: 50 if verbose else 3]:
            lines.append(f"    [{o.label}] {o.query.strip()}")
            if o.detail:
                lines.append("        " + o.detail.replace("\n", "\n        "))
            if verbose and o.sql:
                lines.append("        " + o.sql.replace("\n", "\n        "))
    return unexplained, "\n".join(lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dsn", default=os.environ.get("ZORVA_TEST_DSN", ""))
    parser.add_argument("--seeds", default=",".join(map(str, SEEDS)))
    parser.add_argument("--count", type=int, default=PER_SEED)
    parser.add_argument("--checked", type=int, default=CHECKED_PER_SEED, help="checked statements per seed")
    parser.add_argument("-v", "--verbose", action="store_true")
    parser.add_argument("--show", type=int, default=0, help="print N generated statements and stop")
    args = parser.parse_args()
    seeds = [int(s) for s in args.seeds.split(",") if s]
    if args.show:
        model = Model(json.loads(schema_text(GOLDEN / GENERATED_OVER)))
        gen = Generator(model, random.Random(seeds[0]))
        for _ in range(args.show):
            print(gen.statement())
        return 0
    if not args.dsn:
        print("no server: pass --dsn or set ZORVA_TEST_DSN", file=sys.stderr)
        return 2
    unexplained, report = run(args.dsn, seeds, args.count, args.checked, args.verbose)
    print(report)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
