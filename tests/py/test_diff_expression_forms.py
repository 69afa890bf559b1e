"""Generated defaults and checks, on PostgreSQL 18: expressions of every kind the compiler writes
into a column default or a check (nested minus signs, zero and negative constants, each
arithmetic operator, floor division and remainder, ??, in, casts and calls, over columns of each
number type), exported or migrated, leave nothing for a diff to do; and where the database holds
another expression under the same name, the diff writes it again exactly where the server stores
another one: where the server, printing each expression back and that print back again until it
no longer changes, ends with another text."""

import random

import psycopg
import pytest

import zorva._core as core
from zorva import exceptions
from diff_support import built_on, fresh_database
from test_diff_live_road import left_to_do, statements

SEEDS = range(1, 9)
DEFAULTS_PER_SEED = 30
CHECKS_PER_SEED = 25

# The columns a check reads: (name, type), and the kinds of value each holds.
COLUMNS = [("n", "int8"), ("i", "int4"), ("h", "int2"), ("f", "float8"), ("r", "float4"), ("m", "numeric"),
           ("s", "text"), ("b", "bool")]
KIND_COLUMNS = {"int": [".n", ".i", ".h"], "float": [".f", ".r"], "dec": [".m"], "str": [".s"], "bool": [".b"]}
CONSTANTS = {
    "int": ["0", "1", "2", "7", "13", "2147483647", "2147483648", "3000000000"],
    "float": ["0.0", "1.5", "2.5", "1e3", "0.1"],
    "dec": ["0.0n", "1.5n", "2n", "0.10n"],
    "str": ["'a'", "''", "'-1'", "'x y'"],
    "bool": ["true", "false"],
}
# (column type, kind of value, the cast that makes the kind the column's)
DEFAULT_COLUMNS = [("int8", "int", ""), ("int4", "int", "<int32>"), ("int2", "int", "<int16>"), ("float8", "float", ""),
                   ("float4", "float", "<float32>"), ("numeric", "dec", ""), ("text", "str", ""), ("bool", "bool", "")]


class Node:
    """An expression of one kind: `form` with a {} per child."""

    def __init__(self, kind, form, children=()):
        self.kind, self.form, self.children = kind, form, list(children)

    def __str__(self):
        return self.form.format(*(str(c) for c in self.children))

    def walk(self, path=()):
        yield path, self
        for i, c in enumerate(self.children):
            yield from c.walk(path + (i,))

    def replaced(self, path, new):
        if not path:
            return new
        children = list(self.children)
        children[path[0]] = children[path[0]].replaced(path[1:], new)
        return Node(self.kind, self.form, children)


class Generator:
    def __init__(self, rng, columns):
        self.rng, self.columns = rng, columns

    def leaf(self, kind):
        if self.columns and self.rng.random() < 0.4:
            return Node(kind, self.rng.choice(KIND_COLUMNS[kind]))
        v = self.rng.choice(CONSTANTS[kind])
        if kind in ("int", "float", "dec") and self.rng.random() < 0.6:
            v = self.rng.choice([f"-{v}", f"-({v})", f"(-{v})", f"- -{v}", f"-(-({v}))"])
        return Node(kind, v)

    def expr(self, kind, depth=0):
        rng = self.rng
        if depth >= 3 or rng.random() < 0.25:
            return self.leaf(kind)

        def sub(k=kind):
            return self.expr(k, depth + 1)

        def binary(ops, left, right):
            return Node(kind, "({} " + rng.choice(ops) + " {})", [left, right])

        pick = rng.choice
        if kind == "int":
            form = pick(["neg", "arith", "arith", "abs", "cast", "coalesce", "if", "len", "floor"])
            if form == "neg":
                return Node(kind, pick(["-({})", "-{}"]), [sub()])
            if form == "arith":
                return binary(["+", "-", "*", "//", "%"], sub(), sub())
            if form == "abs":
                return Node(kind, "math::abs({})", [sub()])
            if form == "cast":
                return Node(kind, f"<{pick(['int64', 'int32', 'int16'])}>{{}}", [sub(pick(["int", "float", "dec"]))])
            if form == "coalesce":
                return binary(["??"], sub(), sub())
            if form == "if":
                return Node(kind, "({} if {} else {})", [sub(), sub("bool"), sub()])
            if form == "floor":
                return Node(kind, f"math::{pick(['floor', 'ceil'])}({{}})", [sub()])
            return Node(kind, "len({})", [sub("str")])
        if kind == "float":
            form = pick(["neg", "arith", "arith", "div", "cast", "round", "abs", "coalesce", "sqrt"])
            if form == "neg":
                return Node(kind, "-({})", [sub()])
            if form == "arith":
                return binary(["+", "-", "*", "/"], sub(), sub(pick(["float", "int"])))
            if form == "div":
                return binary(["/"], sub("int"), sub("int"))
            if form == "cast":
                return Node(kind, f"<{pick(['float64', 'float32'])}>{{}}", [sub(pick(["int", "float"]))])
            if form == "round":
                return Node(kind, f"math::{pick(['floor', 'ceil'])}({{}})", [sub()])
            if form == "abs":
                return Node(kind, "math::abs({})", [sub()])
            if form == "sqrt":
                return Node(kind, f"math::{pick(['sqrt', 'sin', 'exp'])}({{}})", [sub()])
            return binary(["??"], sub(), sub())
        if kind == "dec":
            form = pick(["neg", "arith", "arith", "cast", "abs", "coalesce"])
            if form == "neg":
                return Node(kind, "-({})", [sub()])
            if form == "arith":
                return binary(["+", "-", "*", "//", "%"], sub(), sub())
            if form == "cast":
                return Node(kind, "<decimal>{}", [sub("int")])
            if form == "abs":
                return Node(kind, f"math::{pick(['abs', 'floor'])}({{}})", [sub()])
            return binary(["??"], sub(), sub())
        if kind == "str":
            form = pick(["cat", "cast", "case", "if"])
            if form == "cat":
                return binary(["++"], sub(), sub())
            if form == "cast":
                return Node(kind, "<str>{}", [sub(pick(["int", "float", "dec"]))])
            if form == "case":
                return Node(kind, f"{pick(['str_upper', 'str_lower'])}({{}})", [sub()])
            return Node(kind, "({} if {} else {})", [sub(), sub("bool"), sub()])
        form = pick(["compare", "compare", "compare", "join", "not", "in", "like", "coalesce"])
        if form == "compare":
            of = pick(["int", "int", "float", "dec", "str"])
            return binary(["=", "!=", "<", ">", "<=", ">="], sub(of), sub(of))
        if form == "join":
            return binary(["and", "or"], sub(), sub())
        if form == "not":
            return Node(kind, "not {}", [sub()])
        if form == "in":
            listed = [self.expr("int", 3) for _ in range(rng.randint(1, 4))]
            forms = ", ".join("{}" for _ in listed)
            return Node(kind, "({} " + pick(["in", "not in"]) + " {{" + forms + "}})", [sub("int"), *listed])
        if form == "like":
            return Node(kind, "({} " + pick(["like", "ilike"]) + " 'a%')", [sub("str")])
        return binary(["??"], sub(), sub())

    def mutant(self, tree):
        """`tree` changed at one place, near what it was: a minus added or taken away, a constant's
        sign turned, two operands swapped, a grouping moved, a cast added, a part drawn again."""
        rng = self.rng
        path, node = rng.choice(list(tree.walk()))
        numeric = node.kind in ("int", "float", "dec")
        changes = ["again"]
        if numeric:
            changes += ["minus", "minus"]
        if node.form in ("-({})", "-{}"):
            changes += ["unminus", "unminus"]
        if not node.children and numeric:
            changes += ["sign", "sign"]
        binary = len(node.children) == 2 and node.form.startswith("({} ")
        if binary:
            changes += ["swap"]
            left = node.children[0]
            if len(left.children) == 2 and left.form.startswith("({} ") and left.kind == node.kind:
                changes += ["regroup", "regroup"]
        if node.kind == "int":
            changes += ["cast"]
        change = rng.choice(changes)
        if change == "minus":
            new = Node(node.kind, "-({})", [node])
        elif change == "unminus":
            new = node.children[0]
        elif change == "sign":
            new = Node(node.kind, node.form[1:] if node.form.startswith("-") else "-" + node.form)
        elif change == "swap":
            new = Node(node.kind, node.form, node.children[::-1])
        elif change == "regroup":
            (a, b), c = node.children[0].children, node.children[1]
            new = Node(node.kind, node.children[0].form, [a, Node(node.kind, node.form, [b, c])])
        elif change == "cast":
            new = Node(node.kind, f"<{rng.choice(['int64', 'int32'])}>{{}}", [node])
        else:
            new = self.expr(node.kind, 2)
        return tree.replaced(path, new)


def _prop(name, pg_type, nullable=True, **kwargs):
    return core.PropertyDescriptor(name, pg_type, nullable, **kwargs)


def schema_of(defaults=(), checks=()):
    props = [_prop("id", "uuid", False, default_sql="uuidv7()", is_pk=True)]
    props += [_prop(name, pg_type) for name, pg_type in COLUMNS]
    props += [_prop(f"d{i}", pg_type, default_vexl=text) for i, (pg_type, text) in enumerate(defaults)]
    thing = core.TypeDescriptor("Thing", "default", "Thing", props, [], [], [],
                                expression_constraints=[core.ExpressionConstraint(c) for c in checks])
    return core.SchemaDescriptor(types=[thing], scalars=[])


def check_line(text):
    """The name and the condition the export gives a check."""
    line = next(line for line in core.export_schema(schema_of(checks=[text])).splitlines() if " CHECK " in line)
    return line.split('"')[5], line.split(" CHECK ", 1)[1].rstrip(";")


class Server:
    """A scratch database: which expressions the compiler and the server take, and the server's
    own normal form of one (its print, printed again until it no longer changes)."""

    def __init__(self, dsn):
        self.conn = psycopg.connect(dsn, autocommit=True)
        self.conn.execute(core.export_stdlib())
        self.conn.execute("CREATE TABLE canon (" + ", ".join(f"{n} {t}" for n, t in COLUMNS) + ")")

    def takes(self, defaults=(), checks=()):
        try:
            schema = schema_of(defaults, checks)
            ddl = core.export_schema(schema)
            for _, text in defaults:
                core.compile_fill_expr("default::Thing", text, schema)
            with self.conn.transaction(force_rollback=True):
                self.conn.execute(ddl)
        except (exceptions.QueryCompileError, psycopg.Error):
            return False
        return True

    def _settled(self, sql, statement, read):
        for _ in range(5):
            with self.conn.transaction(force_rollback=True):
                self.conn.execute(statement.format(sql))
                printed = self.conn.execute(read).fetchone()[0]
            if printed == sql:
                break
            sql = printed
        return sql

    def settled_check(self, sql):
        return self._settled(sql, "ALTER TABLE canon ADD CONSTRAINT c CHECK ({})",
                             "SELECT pg_get_expr(conbin, conrelid) FROM pg_constraint WHERE conname = 'c'")

    def settled_default(self, pg_type, sql):
        return self._settled(sql, f"CREATE TABLE d (x {pg_type} DEFAULT {{}})",
                             "SELECT pg_get_expr(adbin, adrelid) FROM pg_attrdef WHERE adrelid = 'd'::regclass")


def drawn(rng, server, count, draw):
    """`count` distinct items `draw` gives and the server takes."""
    out = []
    for _ in range(count * 40):
        if len(out) == count:
            break
        item = draw()
        if item is not None and item not in out:
            out.append(item)
    return out


def random_defaults(rng, server, count):
    gen = Generator(rng, columns=False)

    def draw():
        pg_type, kind, cast = rng.choice(DEFAULT_COLUMNS)
        item = (pg_type, cast + str(gen.expr(kind)))
        return item if server.takes(defaults=[item]) else None

    return drawn(rng, server, count, draw)


def random_checks(rng, server, count):
    gen = Generator(rng, columns=True)

    def draw():
        tree = gen.expr("bool")
        text = str(tree)
        return text if tree.children and server.takes(checks=[text]) else None

    return drawn(rng, server, count, draw)


@pytest.fixture
def server(server_dsn, pg_dsn):
    with fresh_database(server_dsn, pg_dsn, "_canon") as dsn:
        s = Server(dsn)
        yield s
        s.conn.close()


@pytest.mark.asyncio
@pytest.mark.parametrize("road", ["export", "migration"])
@pytest.mark.parametrize("seed", SEEDS)
async def test_generated_expressions_settle(pg_dsn, server, seed, road):
    rng = random.Random(seed)
    schema = schema_of(random_defaults(rng, server, DEFAULTS_PER_SEED), random_checks(rng, server, CHECKS_PER_SEED))
    pool = await built_on(pg_dsn, schema, road)
    assert await left_to_do(pool, schema) == ([], [])


@pytest.mark.asyncio
@pytest.mark.parametrize("seed", SEEDS)
async def test_a_changed_expression_is_written_again_where_the_server_stores_another(pg_dsn, server, seed):
    rng = random.Random(1000 + seed)
    gen_default, gen_check = Generator(rng, columns=False), Generator(rng, columns=True)

    def default_pair():
        pg_type, kind, cast = rng.choice(DEFAULT_COLUMNS)
        tree = gen_default.expr(kind)
        before, after = cast + str(tree), cast + str(gen_default.mutant(tree))
        ok = before != after and server.takes(defaults=[(pg_type, before)]) and server.takes(defaults=[(pg_type, after)])
        return (pg_type, before, after) if ok else None

    def check_pair():
        tree = gen_check.expr("bool")
        if not tree.children:
            return None
        before, after = str(tree), str(gen_check.mutant(tree))
        return (before, after) if before != after and server.takes(checks=[before]) and server.takes(checks=[after]) else None

    defaults = drawn(rng, server, DEFAULTS_PER_SEED, default_pair)
    checks = drawn(rng, server, CHECKS_PER_SEED, check_pair)
    # One condition per check name: a pair sharing a text with another is left out.
    texts = [t for pair in checks for t in pair]
    checks = [p for p in checks if texts.count(p[0]) == 1 and texts.count(p[1]) == 1]
    schema = schema_of([(t, before) for t, before, _ in defaults], [before for before, _ in checks])
    # The database holds each changed default, and each changed condition under the check's name.
    ddl = core.export_schema(schema_of([(t, after) for t, _, after in defaults], [after for _, after in checks]))
    expected = []
    for before, after in checks:
        name, condition = check_line(before)
        changed_name, changed = check_line(after)
        ddl = ddl.replace(f'"{changed_name}"', f'"{name}"')
        expected.append((name, server.settled_check(condition) != server.settled_check(changed)))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(ddl)
    pool = await core.pgcon_connect(pg_dsn, 1)
    written = statements(core.diff_schema_steps_with_renames_and_fills(schema, await core.introspect_db_state(pool), [], [], []))
    wrong = []
    for i, (pg_type, before, after) in enumerate(defaults):
        stored = server.settled_default(pg_type, core.compile_fill_expr("default::Thing", after, schema))
        wanted = server.settled_default(pg_type, core.compile_fill_expr("default::Thing", before, schema))
        again = any(f'"d{i}" SET DEFAULT' in s for s in written)
        if again != (stored != wanted):
            wrong.append(f"{pg_type} DEFAULT {before} (database: {after}): written again {again}, the server ends "
                         f"with {wanted} and {stored}")
    for (before, after), (name, differs) in zip(checks, expected):
        again = any(f'"{name}"' in s for s in written)
        if again != differs:
            wrong.append(f"CHECK {before} (database: {after}): written again {again}, the server stores "
                         f"{'another' if differs else 'the same'}")
    assert wrong == []
