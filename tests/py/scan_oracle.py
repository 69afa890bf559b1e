"""The scan's oracle: statements generated together with the answer they must give.

The fixture's rows are read once into a `World`; a checked statement is built from small
expressions that each carry their Vexl text and their value, worked out in Python over those
rows by the language's set rules, with no use of the compiler:

- every expression is a set (a list here: a path keeps one value per row it reaches); an
  empty set goes through one-value functions and operators as an empty set;
- arithmetic, `++`, comparisons and one-value functions give one result per value (per pair
  of values), except that a comparison of one value with a set of several (a multi-valued
  path, or a function, operator or conditional over one, inside an object's fields or
  filter) gives one answer for that value: `=` whether some value of the set is equal, `!=`
  whether none is (its negation), an ordering or `like` whether some value compares so;
- `v in S` and `v not in S` give one answer per value of v, `not in` being the negation of
  `in`; `exists` tells whether a set is not empty; `??` gives its left set when that is not
  empty, else its right one;
- a boolean test over a multi-valued walk standing as a condition (a call, `in`, a
  comparison) is one answer for the object, whether some value passes, which `not` negates
  whole; `all` holds when every value the whole walk reaches passes; `any`/`all` over two walks
  ask every combination of the elements they pass, the reads of one multi-valued step sharing
  its element, and `!=` inside them compares each value (some value differs, for `any`);
- at statement level a path from a type's name is the set of every object's values; the
  values of a statement's set are its rows;
- aggregates skip empty values: `count` and `sum` of nothing are 0, `min`, `max` and `mean`
  of nothing are empty; `array_agg` gathers the values there are;
- a filter keeps a row when its condition has a true value.

The forms keep to what these rules settle: `and`, `or`, `not` and the condition of `if` only
over conditions of exactly one value; no operator between two values read off one
multi-valued path (which the language's path scoping pairs value by value), nor, at statement
level, between two expressions that read the same type's rows (even through an aggregate:
the statement then ranges over that type's objects); `in` a multi-valued path only of a value
that is there.

Writes are modelled too: the rows a statement must leave are read back, inside the same
rolled-back transaction, by SQL written here against the tables (`Check.after`).
"""

from __future__ import annotations

import csv
import dataclasses
import json
import random
import re
from collections.abc import Callable
from datetime import datetime
from decimal import Decimal

# ------------------------------------------------------------------------------------
# The fixture's rows.

KINDS = {"text": "str", "int8": "int", "int4": "int32", "float8": "float", "bool": "bool",
         "boolean": "bool", "timestamptz": "datetime", "uuid": "uuid"}


class Obj:
    """One object of the fixture: its concrete type, its id and its columns."""

    __slots__ = ("type", "id", "row")

    def __init__(self, type_: str, id_: str, row: dict):
        self.type, self.id, self.row = type_, id_, row

    def __eq__(self, other):
        return isinstance(other, Obj) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        return f"{self.type}({self.row.get('name') or self.row.get('title') or self.id})"


@dataclasses.dataclass
class TypeInfo:
    name: str
    table: str | None  # None: no table of its own (an interface)
    props: dict[str, tuple[str, bool]]  # name -> (kind, nullable)
    links: dict[str, tuple[str, bool]]  # name -> (target, nullable)
    multi: dict[str, tuple[str, str | None]]  # name -> (target, through)
    bases: list[str]
    interfaces: list[str]


class World:
    """The rows of a fixture, and the walks over them that paths make."""

    def __init__(self, schema: dict):
        self.types: dict[str, TypeInfo] = {}
        enums = [f'"{e["name"]}"' for e in schema["enums"]]
        for t in schema["types"]:
            if t["junction"]:
                continue
            props = {}
            for p in t["properties"]:
                kind = KINDS.get(p["pg_type"], "enum" if any(e in p["pg_type"] for e in enums) else "other")
                props[p["name"]] = (kind, p["nullable"])
            self.types[t["name"]] = TypeInfo(
                t["name"],
                None if t["abstract_"] else t["table"],
                props,
                {link["name"]: (link["target"].split("::")[-1], link["nullable"]) for link in t["links"]},
                {m["name"]: (m["target"].split("::")[-1], m["through"] and m["through"].split("::")[-1])
                 for m in t["multilinks"]},
                [b.split("::")[-1] for b in t["bases"]],
                [i.split("::")[-1] for i in t["interfaces"]],
            )
        self.objects: dict[str, list[Obj]] = {}  # concrete type -> its rows
        self.by_id: dict[str, Obj] = {}
        # (owner id, link) -> [(target id, link properties)], in the order the table gave them
        self.targets: dict[tuple[str, str], list[tuple[str, dict]]] = {}

    def load(self, conn) -> World:
        """Reads every table of the schema through `conn` (a psycopg connection)."""
        for t in self.types.values():
            if t.table is None or self._is_through(t.name):
                continue
            cur = conn.execute(f'SELECT * FROM "public"."{t.table}"')
            names = [c.name for c in cur.description]
            rows = []
            for values in cur.fetchall():
                row = {}
                for col, v in zip(names, values):
                    key = col[:-3] if col.endswith("_id") and col[:-3] in t.links else col
                    row[key] = str(v) if v is not None and (key == "id" or key in t.links) else v
                rows.append(Obj(t.name, row["id"], row))
            self.objects[t.name] = rows
            for o in rows:
                self.by_id[o.id] = o
        for t in self.types.values():
            if t.table is None or t.name not in self.objects:
                continue
            for link, (target, through) in t.multi.items():
                if through and self.types.get(through) and self.types[through].table:
                    owner_col, target_col = self._through_columns(through, t.name, target)
                    cur = conn.execute(f'SELECT * FROM "public"."{self.types[through].table}"')
                    src, dst = owner_col + "_id", target_col + "_id"
                    skip = {"id", src, dst}
                else:
                    cur = conn.execute(f'SELECT * FROM "public"."{t.table}.{link}"')
                    src, dst, skip = "source", "target", {"source", "target"}
                names = [c.name for c in cur.description]
                for values in cur.fetchall():
                    row = dict(zip(names, values))
                    props = {k: v for k, v in row.items() if k not in skip}
                    self.targets.setdefault((str(row[src]), link), []).append((str(row[dst]), props))
        return self

    def _is_through(self, name: str) -> bool:
        return any(name == through for t in self.types.values() for _, through in t.multi.values())

    def _through_columns(self, through: str, owner: str, target: str) -> tuple[str, str]:
        links = self.types[through].links
        return (next(n for n, (tg, _) in links.items() if tg == owner),
                next(n for n, (tg, _) in links.items() if tg == target))

    def copy(self) -> World:
        """A copy whose rows and links a modelled write may change."""
        w = World.__new__(World)
        w.types = self.types
        w.objects = {k: [Obj(o.type, o.id, dict(o.row)) for o in v] for k, v in self.objects.items()}
        w.by_id = {o.id: o for v in w.objects.values() for o in v}
        w.targets = {k: [(t, dict(p)) for t, p in v] for k, v in self.targets.items()}
        return w

    # --- reading -----------------------------------------------------------------------
    def is_a(self, concrete: str, name: str) -> bool:
        if concrete == name:
            return True
        t = self.types[concrete]
        return any(self.is_a(b, name) for b in t.bases + t.interfaces)

    def all(self, name: str) -> list[Obj]:
        """The objects of a type, of its subtypes and of its implementors."""
        return [o for t, objs in self.objects.items() if self.is_a(t, name) for o in objs]

    def find(self, type_name: str, **values) -> Obj:
        return next(o for o in self.all(type_name) if all(o.row.get(k) == v for k, v in values.items()))

    def follow(self, o: Obj, link: str) -> list[Obj]:
        t = self.types[o.type]
        if link in t.links:
            target = o.row.get(link)
            return [self.by_id[target]] if target else []
        return [self.by_id[tg] for tg, _ in self.targets.get((o.id, link), [])]

    def link_rows(self, o: Obj, link: str) -> list[tuple[Obj, dict]]:
        return [(self.by_id[tg], p) for tg, p in self.targets.get((o.id, link), [])]

    def back(self, o: Obj, link: str, owner: str) -> list[Obj]:
        """The objects of `owner` whose link `link` reaches `o`, once per link row."""
        out = []
        for w in self.all(owner):
            out += [w for target in self.follow(w, link) if target == o]
        return out

    # --- writing -----------------------------------------------------------------------
    def add(self, type_: str, row: dict) -> Obj:
        row.setdefault("id", f"new-{len(self.by_id)}")
        o = Obj(type_, row["id"], row)
        self.objects.setdefault(type_, []).append(o)
        self.by_id[o.id] = o
        return o

    def link_add(self, o: Obj, link: str, target: Obj, props: dict | None = None) -> None:
        rows = self.targets.setdefault((o.id, link), [])
        if all(tg != target.id for tg, _ in rows):
            rows.append((target.id, props or {}))

    def link_remove(self, o: Obj, link: str, target: Obj) -> None:
        rows = self.targets.get((o.id, link), [])
        self.targets[(o.id, link)] = [(tg, p) for tg, p in rows if tg != target.id]


# ------------------------------------------------------------------------------------
# Expressions: Vexl text with the set it denotes.

CARDS = ("one", "opt", "many")


def card_of(*cards: str) -> str:
    return max(cards, key=CARDS.index) if cards else "one"


@dataclasses.dataclass
class Env:
    world: World
    subject: Obj | None = None


@dataclasses.dataclass
class X:
    text: str
    kind: str  # int, int32, float, str, bool, datetime, enum, or obj:<Type>
    card: str  # one, opt or many
    ev: Callable[[Env], list]
    op: str = "lit"  # the construct at its root, for the report
    args: tuple = ()  # its operands
    multi_path: bool = False  # a relative path that may reach several values
    # The multi-valued paths it reads values off one per value (`.friends`, `User`): two
    # operands that share one would be paired value by value by the language's path scoping,
    # which these checks leave aside, so no operator is given two such operands.
    prefixes: frozenset = frozenset()
    # The types whose every object an absolute path in it reads (`User` of `User.name`), also
    # under an aggregate; and whether a path it reads value by value from one crosses a
    # multi-valued step (`Tag.<tags[is Post].title`).
    roots: frozenset = frozenset()
    root_many: bool = False

    def shares(self, other: X, free: bool = False) -> bool:
        """Whether the two read values off one multi-valued path, or, at statement level
        (`free`), one type's rows."""
        return bool(self.prefixes & other.prefixes) or (free and bool(self.roots & other.roots))

    def role(self) -> str:
        return "path" if self.multi_path else self.card

    def signature(self) -> str:
        """The construct and how many values its operands have: `contains(path)`, `!=(one, many)`."""
        if self.op.startswith("path"):
            return self.op
        return f"{self.op}({', '.join(a.role() for a in self.args)})"

    def nodes(self) -> list[X]:
        """Its sub-expressions other than literals, every one after its operands."""
        out = []
        for a in self.args:
            out += a.nodes()
        return out + ([self] if self.op not in ("lit", "set") else [])


def node(text: str, kind: str, card: str, ev, op: str, *args: X, reads: bool = True) -> X:
    """An expression over `args`; with `reads` false (an aggregate), it reads no path's values
    one by one."""
    prefixes = frozenset().union(*(a.prefixes for a in args)) if reads else frozenset()
    roots = frozenset().union(*(a.roots for a in args))
    root_many = reads and any(a.root_many for a in args)
    return X(text, kind, card, ev, op, args, prefixes=prefixes, roots=roots, root_many=root_many)


def lit(value, kind: str) -> X:
    if kind == "str":
        text = "'" + value.replace("\\", "\\\\").replace("'", "\\'") + "'"
    elif kind == "bool":
        text = "true" if value else "false"
    elif kind == "int32":
        text = f"<int32>{value}"
    else:
        text = repr(value)
    return X(text, kind, "one", lambda env, v=value: [v])


VEXL_TYPE = {"str": "str", "int": "int64", "int32": "int32", "float": "float64", "bool": "bool"}


# A parameter bound to None: the missing value an optional parameter brings. Every
# statement binds it once, by this name, when its text reads it.
ABSENT = "$absent"


def absent(kind: str) -> X:
    return X(f"<optional {VEXL_TYPE[kind]}>{ABSENT}", kind, "opt", lambda env: [])


def set_lit(values: list, kind: str) -> X:
    text = "{" + ", ".join(lit(v, kind).text for v in values) + "}" if values else f"<{VEXL_TYPE[kind]}>{{}}"
    return X(text, kind, "many" if len(values) != 1 else "one", lambda env, v=list(values): list(v), "set")


def cross(fn, *sets):
    """fn over every combination of one value from each set; empty sets give nothing."""
    out = [()]
    for s in sets:
        out = [acc + (v,) for acc in out for v in s]
    return [fn(*args) for args in out]


def compare(op: str, a, b) -> bool:
    return {"=": a == b, "!=": a != b, "<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b}[op]


BINARY = {"+": lambda x, y: x + y, "-": lambda x, y: x - y, "*": lambda x, y: x * y, "//": lambda x, y: x // y,
          "++": lambda x, y: x + y, "and": lambda x, y: x and y, "or": lambda x, y: x or y}


def binary(op: str, a: X, b: X, kind: str | None = None) -> X:
    """A one-value operator: one result per pair of values."""
    fn = BINARY[op] if op in BINARY else (lambda x, y: compare(op, x, y))
    return node(f"({a.text} {op} {b.text})", kind or a.kind, card_of(a.card, b.card),
                lambda env: cross(fn, a.ev(env), b.ev(env)), op, a, b)


def some(op: str, a: X, b: X) -> X:
    """A comparison of one value with a set (the operand of card many): for each value of the
    other operand, `!=` whether no value of the set is equal, any other operator whether some
    value compares so."""
    one, many = (b, a) if a.card == "many" else (a, b)

    def ev(env):
        values = many.ev(env)
        if op == "!=":
            return [all(v != w for w in values) for v in one.ev(env)]
        holds = (lambda v, w: compare(op, w, v)) if one is b else (lambda v, w: compare(op, v, w))
        return [any(holds(v, w) for w in values) for v in one.ev(env)]

    return node(f"({a.text} {op} {b.text})", "bool", one.card, ev, op, a, b)


def member(a: X, s: X, negated: bool) -> X:
    """`v in S` for each value v of a; `not in`, its negation value by value."""
    op = "not in" if negated else "in"
    return node(f"({a.text} {op} {s.text})", "bool", a.card,
                lambda env: [(v in s.ev(env)) != negated for v in a.ev(env)], op, a, s)


def one_value_call(name: str, fn, a: X, kind: str, extra: str = "") -> X:
    return node(f"{name}({a.text}{extra})", kind, a.card, lambda env: [fn(v) for v in a.ev(env)], name, a)


def coalesce(a: X, b: X) -> X:
    return node(f"({a.text} ?? {b.text})", a.kind, b.card if a.card == "opt" else a.card,
                lambda env: a.ev(env) or b.ev(env), "??", a, b)


def if_else(a: X, c: X, b: X) -> X:
    """`a if c else b` for a condition of exactly one value."""
    return node(f"({a.text} if {c.text} else {b.text})", a.kind, card_of(a.card, b.card),
                lambda env: a.ev(env) if c.ev(env)[0] else b.ev(env), "if", a, c, b)


def aggregate(name: str, src: X, kind: str) -> X:
    """Aggregates skip empty values: count and sum of nothing are 0, the others empty."""
    def ev(env):
        vals = src.ev(env)
        if name == "count":
            return [len(vals)]
        if name == "sum":
            return [sum(vals)]
        if name == "exists":
            return [bool(vals)]
        if not vals:
            return []
        return [min(vals) if name == "min" else max(vals) if name == "max" else sum(vals) / len(vals)]

    text = f"(exists {src.text})" if name == "exists" else f"{name}({src.text})"
    card = "one" if name in ("count", "sum", "exists") else "opt"
    return node(text, kind, card, ev, name, src, reads=False)


# ------------------------------------------------------------------------------------
# Paths.

@dataclasses.dataclass(frozen=True)
class Step:
    kind: str  # link, multi, back
    name: str
    owner: str | None = None  # for back: the owner type
    target: str = ""  # the type the step reaches

    def text(self) -> str:
        return f".<{self.name}[is {self.owner}]" if self.kind == "back" else f".{self.name}"


def walk(world: World, objs: list[Obj], steps) -> list[Obj]:
    for s in steps:
        nxt = []
        for o in objs:
            nxt += world.back(o, s.name, s.owner) if s.kind == "back" else world.follow(o, s.name)
        objs = nxt
    return objs


def path_expr(world: World, root: str | None, steps: tuple, prop: str, start: str) -> X:
    """A path from the subject (root None) or from every object of `root`, through `steps`,
    ending in the property `prop`."""
    t = world.types[start]
    card = "many" if root else "one"
    text = root or ""
    prefixes = {root} if root else set()
    for s in steps:
        text += s.text()
        if s.kind in ("multi", "back"):
            card = "many"
            prefixes.add(text)
        elif world.types[t.name].links[s.name][1]:
            card = card_of(card, "opt")
        t = world.types[s.target]
    kind, nullable = t.props[prop]
    if nullable:
        card = card_of(card, "opt")
    text += f".{prop}"

    def ev(env: Env):
        objs = walk(env.world, env.world.all(root) if root else [env.subject], steps)
        return [o.row.get(prop) for o in objs if o.row.get(prop) is not None]

    op = "path:" + ".".join(["root"] * bool(root) + [s.kind for s in steps] + ["prop"])
    steps_many = any(s.kind in ("multi", "back") for s in steps)
    return X(text, kind, card, ev, op, multi_path=card == "many" and root is None, prefixes=frozenset(prefixes),
             roots=frozenset({root}) if root else frozenset(), root_many=bool(root) and steps_many)


# ------------------------------------------------------------------------------------
# The checked statement.

@dataclasses.dataclass
class Check:
    query: str
    rows: list | None  # the rows expected, canonical; None: the statement must fail on its data
    params: list = dataclasses.field(default_factory=list)
    ordered: bool = False
    shape: bool = False  # rows are objects whose fields compare as sets of values
    # Every number it gives is an integer (a float of the same value is another answer)
    integers: bool = False
    # SQL of one text column run after the statement in its transaction, with its rows
    after: list[tuple[str, list[str]]] = dataclasses.field(default_factory=list)
    family: str = ""  # the form it was made by, for the report
    # The expressions it is made of, each (subject type or None, expression, in a filter), and
    # the check of one of their sub-expressions alone: where it fails, the smallest failing
    # sub-expression tells which construct is at fault.
    parts: list[tuple[str | None, X, bool]] = dataclasses.field(default_factory=list)
    probe: Callable[[str | None, X, bool], Check] | None = None

    def __post_init__(self):
        if ABSENT in self.query and not self.params:
            self.params = [None]


def remainder(a, k):
    """PostgreSQL's `%`, the language's: of the dividend's sign (-7 % 2 is -1), where Python's
    takes the divisor's."""
    r = abs(a) % abs(k)
    return -r if a < 0 else r


def canonical(value, flatten: bool = False):
    """The comparable form of a value: numbers as exact integers or rounded floats,
    times as ISO text, arrays sorted (no checked form orders one). With `flatten`, a field's
    value as the sorted list of its values (an empty value is no value)."""
    if flatten:
        if value is None:
            return []
        items = value if isinstance(value, list) else [value]
        return sorted((canonical(v) for v in items), key=_key)
    if isinstance(value, bool) or value is None or isinstance(value, str):
        return value
    if isinstance(value, (int, float, Decimal)):
        f = float(value)
        return int(f) if f == int(f) and abs(f) < 2**53 else round(f, 9)
    if isinstance(value, datetime):
        return value.isoformat()
    if isinstance(value, list):
        return sorted((canonical(v) for v in value), key=_key)
    if isinstance(value, dict):
        return {k: canonical(v, flatten=True) for k, v in value.items()}
    if isinstance(value, Obj):
        return value.id
    return str(value)


def _key(v) -> str:
    return json.dumps(v, sort_keys=True, default=str)


def same_rows(expected: list, actual: list, ordered: bool) -> bool:
    if ordered:
        return [_key(v) for v in expected] == [_key(v) for v in actual]
    return sorted(map(_key, expected)) == sorted(map(_key, actual))


# ------------------------------------------------------------------------------------
# Checked statements over the content fixture.

NAMES = ("ann", "bob", "cy", "dee", "eve")
KEY = {"User": "name", "Post": "title", "Comment": "title", "Tag": "name"}  # unique in the fixture


class ContentOracle:
    """Statements over the content fixture (`content_reads`) with their answers."""

    def __init__(self, world: World, rng: random.Random):
        self.w = world
        self.r = rng
        # The later forms draw from a stream of their own, so that the statements the others
        # make stay the ones they were.
        self.aside = random.Random(repr(rng.getstate()))
        # Whether a link value is paged draws on a generator of its own, seeded without
        # a draw, so that every other statement of a seed stays the one it was.
        self.pages = random.Random(hash(rng.getstate()))
        self.counter = 0
        # How often a missing parameter replaces a compared value: never in the streams
        # that must stay the statements their seeds made (`absent_check` sets it).
        self.absent_rate = 0.0
        self.absent_ok = False
        self.walks: dict[tuple[str, int], list] = {}

    def pick(self, seq):
        return self.r.choice(list(seq))

    def chance(self, p: float) -> bool:
        return self.r.random() < p

    def fresh(self, prefix: str) -> str:
        self.counter += 1
        return f"{prefix}{self.counter}_{self.r.randint(0, 9999)}"

    # --- paths ---------------------------------------------------------------------------
    def steps_from(self, type_name: str, depth: int) -> list[tuple[tuple, str]]:
        """Every walk of up to `depth` steps from a type: (steps, type reached)."""
        if (type_name, depth) in self.walks:
            return self.walks[(type_name, depth)]
        out = [((), type_name)]
        if depth > 0:
            t = self.w.types[type_name]
            moves = [Step("link", n, None, tg) for n, (tg, _) in t.links.items()]
            moves += [Step("multi", n, None, tg) for n, (tg, _) in t.multi.items()]
            for owner in ("User", "Post", "Comment"):
                ot = self.w.types[owner]
                for n, (tg, _) in list(ot.links.items()) + list(ot.multi.items()):
                    if tg == type_name:
                        moves.append(Step("back", n, owner, owner))
            for m in moves:
                for rest, end in self.steps_from(m.target, depth - 1):
                    out.append(((m,) + rest, end))
        self.walks[(type_name, depth)] = out
        return out

    def path(self, type_name: str | None, kinds, many: bool | None = None, depth: int = 2,
             avoid: str | None = None, root: str | None = None) -> X | None:
        """A path ending in a property of one of `kinds`: relative to `type_name`, or, with
        None, absolute from a type other than `avoid` (inside a select over a type, a path
        from that type's name reads the current row). `many` asks for a multi-valued path
        (True) or not (False)."""
        if type_name is None:
            root = type_name = root or self.pick(t for t in ("User", "Post", "Comment", "Tag") if t != avoid)
        else:
            root = None
        options = []
        for steps, end in self.steps_from(type_name, depth):
            for prop, (kind, _) in self.w.types[end].props.items():
                if kind in kinds and prop != "id":
                    options.append((steps, prop))
        self.r.shuffle(options)
        for steps, prop in options:
            x = path_expr(self.w, root, steps, prop, type_name)
            if many is None or (x.card == "many") == many:
                return x
        return None

    # --- values --------------------------------------------------------------------------
    def literal(self, kind: str) -> X:
        if kind == "int":
            return lit(self.pick([0, 1, 19, 25, 30, 41, 7, 10]), "int")
        if kind == "int32":
            return lit(self.pick([1, 2, 3]), "int32")
        if kind == "float":
            return lit(self.pick([1.5, 2.5, 3.5, 0.5]), "float")
        if kind == "str":
            return lit(self.pick(list(NAMES) + ["red", "blue", "Hello", "x", "e"]), "str")
        if kind == "bool":
            return lit(self.chance(0.5), "bool")
        raise ValueError(kind)

    def value(self, t: str | None, kind: str, depth: int = 0) -> X:
        """A value of `kind` in the context of `t` (None: free)."""
        forms = ["lit", "path", "path", "mpath"]
        if depth < 2:
            forms += ["arith", "call", "coalesce", "agg", "cond"]
        form = self.pick(forms)
        if form in ("path", "mpath") and kind in ("int", "float", "str", "int32"):
            x = self.path(t, [kind], many=form == "mpath" or t is None)
            if x is not None:
                return x
        if form == "arith" and kind in ("int", "float", "str"):
            a = self.value(t, kind, depth + 1)
            b = self.value(t, kind, depth + 1) if self.chance(0.6) else self.literal(kind)
            if self.chance(0.5):
                a, b = b, a
            op = "++" if kind == "str" else self.pick(["+", "-", "*"] + (["//"] * (kind == "int")))
            if op == "//":  # by a divisor that is never 0: the data must not make the statement fail
                b = lit(self.pick([2, 3, 7]), "int")
            if a.shares(b, t is None):
                b = self.literal(kind)
            return binary(op, a, b)
        if form == "call" and kind in ("str", "int"):
            s = self.value(t, "str", depth + 1)
            if kind == "int":
                return one_value_call("len", len, s, "int")
            name, fn = self.pick([("str_upper", str.upper), ("str_lower", str.lower)])
            return one_value_call(name, fn, s, "str")
        if form == "coalesce":
            a = self.value(t, kind, depth + 1)
            b = self.value(t, kind, depth + 1) if self.chance(0.5) else self.literal(kind)
            if a.card != "many" and b.card != "many":
                return coalesce(a, b)
        if form == "agg":
            agg = self.aggregate(t, kind, depth)
            if agg is not None:
                return agg
        if form == "cond":
            # A condition of exactly one value: what an empty condition gives is not settled.
            c = self.definite(self.cond(t, depth + 1, single=True))
            return if_else(self.value(t, kind, depth + 1), c, self.value(t, kind, depth + 1))
        return self.literal(kind)

    def set_source(self, t, kind, depth, bare: bool = False) -> X:
        """A set of values: a multi-valued path, an absolute path, a one-value function or
        operator over one of those, a set literal. An absolute path in the context of a type is
        a sub-select unless `bare` (an aggregate's argument)."""
        form = self.r.random()
        if form < 0.5:
            x = self.absolute(t, kind, bare) if t is None or self.chance(0.3) else \
                self.path(t, [kind], many=True, depth=self.pick([1, 2, 3]))
            if x is not None:
                if form < 0.2 and kind in ("int", "str"):
                    if kind == "int":
                        return binary("+", x, lit(self.pick([1, -1, 2]), "int"))
                    return one_value_call("str_upper", str.upper, x, "str")
                return x
            if form < 0.3 and kind == "int":
                y = self.absolute(t, "str", bare) if t is None or self.chance(0.3) else \
                    self.path(t, ["str"], many=True, depth=2)
                if y is not None:
                    return one_value_call("len", len, y, "int")
        if form < 0.8 or kind not in ("int", "str", "float"):
            x = self.absolute(t, kind, bare)
            if x is not None:
                return x
        return set_lit([self.literal(kind).ev(None)[0] for _ in range(self.r.randint(0, 3))], kind)

    def absolute(self, t, kind, bare: bool) -> X | None:
        if t is not None and self.chance(0.2):
            # From the subject's own type, every object of it (not the current one).
            x = self.path(None, [kind], many=True, root=t)
            return x and dataclasses.replace(x, text=f"detached {x.text}")
        x = self.path(None, [kind], many=True, avoid=t)
        if x is not None and t is not None and not bare:
            x = dataclasses.replace(x, text=f"(select {x.text})")
        return x

    def aggregate(self, t, kind, depth) -> X | None:
        if kind == "int" and self.chance(0.5):
            return aggregate("count", self.set_source(t, self.pick(["int", "str", "float"]), depth, bare=True), "int")
        if kind in ("int", "float", "str"):
            names = {"int": ["sum", "min", "max"], "float": ["sum", "min", "max", "mean"], "str": ["min", "max"]}
            return aggregate(self.pick(names[kind]), self.set_source(t, kind, depth, bare=True), kind)
        if kind == "bool":
            src = self.path(t, [self.pick(["int", "str", "float"])], depth=self.pick([1, 2, 3])) if t and \
                self.chance(0.7) else self.absolute(t, self.pick(["int", "str"]), False)
            return aggregate("exists", src, "bool")
        return None

    # --- conditions -----------------------------------------------------------------------
    def cond(self, t: str | None, depth: int = 0, single: bool = False) -> X:
        """A boolean. With `single`, one of at most one value, fit for `and`, `or`, `not` and
        the condition of `if` (made definite)."""
        form = self.pick(["cmp", "cmp", "cmp", "in", "exists", "contains", "logic", "coalesce"])
        if form == "cmp":
            kind = self.pick(["int", "float", "str", "int32"])
            a = self.value(t, kind, depth + 1)
            b = self.literal(kind) if self.chance(0.6) else self.value(t, kind, depth + 1)
            if self.absent_rate and self.absent_ok and self.chance(self.absent_rate):
                b = absent(kind)
            if self.chance(0.3):
                a, b = b, a
            op = self.pick(["=", "!=", "<", ">", "<=", ">="])
            if (a.card == "many" and b.card == "many") or a.shares(b, t is None):
                b = self.literal(kind)
            if t is None and any(x.root_many and not x.op.startswith("path") for x in (a, b)):
                # One answer per object of the path's type, which these rules do not model.
                return self.cond(t, depth, single)
            if t is not None and (a.card == "many" or b.card == "many"):
                # One answer for the one value: the one rule for a comparison with a set.
                return self.cond(t, depth, single) if single else some(op, a, b)
            x = binary(op, a, b, "bool")
            return self.cond(t, depth, single) if single and x.card == "many" else x
        if form == "in":
            kind = self.pick(["int", "str"])
            a = self.value(t, kind, depth + 1) if self.chance(0.6) else self.literal(kind)
            s = self.set_source(t, kind, depth)
            if (single and a.card == "many") or (s.multi_path and a.card != "one") or a.shares(s, t is None):
                # A value that may be missing `in` a multi-valued path is read by an existence
                # test (false) or by the set rule (empty): not settled, so not asked.
                a = self.literal(kind)
            return member(a, s, self.chance(0.5))
        if form == "exists":
            return self.aggregate(t, "bool", depth)
        if form == "contains":
            s = self.value(t, "str", depth + 1)
            if not single or s.card != "many":
                needle = self.pick(["e", "b", "y", "re"])
                return one_value_call("contains", lambda v: needle in v, s, "bool", f", '{needle}'")
        if form == "logic" and depth < 2:
            a = self.definite(self.cond(t, depth + 1, True))
            kind = self.pick(["and", "or", "not"])
            if kind == "not":
                return node(f"(not {a.text})", "bool", "one", lambda env: [not v for v in a.ev(env)], "not", a)
            b = self.definite(self.cond(t, depth + 1, True))
            return binary(kind, a, b if not a.shares(b, t is None) else self.literal("bool"), "bool")
        if form == "coalesce":
            return self.definite(self.cond(t, depth + 1, True))
        return self.literal("bool") if depth else self.cond(t, depth + 1, single)

    def definite(self, x: X) -> X:
        """A condition of exactly one value: an optional one defaulted with `??`."""
        return x if x.card == "one" else coalesce(x, self.literal("bool"))

    # --- statements ----------------------------------------------------------------------
    def absent_check(self) -> Check:
        """A statement whose compared values are often a parameter bound to None."""
        self.absent_rate = 0.4
        for _ in range(20):
            check = self.check()
            if ABSENT in check.query:
                break
        return check

    def check(self) -> Check:
        form = self.pick(self.FORMS)
        # Only where the statement binds no parameter of its own.
        self.absent_ok = form in ("free", "shape", "set_rules", "filtered_path", "group")
        return getattr(self, "form_" + form)()

    FORMS = (
        ["free"] * 3 + ["shape"] * 5 + ["set_rules"] * 4 + ["filtered_path"] * 2 + ["group"] * 2
        + ["insert_tag", "insert_user", "with_insert", "with_update", "update_read_back", "insert_post_author",
           "for_values", "for_array", "for_json", "for_upsert", "for_read", "subselect_field", "binding_values"]
    )

    def env(self) -> Env:
        return Env(self.w)

    def probe(self, t: str | None, x: X, in_filter: bool) -> Check:
        """The check of one expression alone: selected in the free context, as the field of a
        select over every object of `t`, or (a condition of a filter) as that filter."""
        if t is None:
            return Check(f"select {x.text}", [canonical(v) for v in x.ev(self.env())], family="probe")
        key = KEY[t]
        if in_filter and x.kind == "bool":
            rows = [canonical({key: o.row[key]}) for o in self.w.all(t) if any(x.ev(Env(self.w, o)))]
            return Check(f"select {t} {{ {key} }} filter {x.text}", rows, shape=True, family="probe")
        rows = [canonical({key: o.row[key], "f": x.ev(Env(self.w, o))}) for o in self.w.all(t)]
        return Check(f"select {t} {{ {key}, f := {x.text} }}", rows, shape=True, family="probe")

    def free_check(self, x: X, family: str) -> Check:
        return Check(f"select {x.text}", [canonical(v) for v in x.ev(self.env())], family=family,
                     parts=[(None, x, False)], probe=self.probe)

    def form_free(self) -> Check:
        kind = self.pick(["int", "float", "str", "bool"])
        x = self.cond(None) if kind == "bool" and self.chance(0.5) else self.value(None, kind)
        if self.chance(0.3):
            s = self.set_source(None, self.pick(["int", "str"]), 0)
            x = coalesce(s, set_lit([self.literal(s.kind).ev(None)[0] for _ in range(self.r.randint(1, 2))], s.kind))
            x.text = x.text[1:-1]  # at statement level
        return self.free_check(x, "free")

    def shape_check(self, t: str, fields: list[tuple[str, X]], cond: X | None, family: str) -> Check:
        objs = [o for o in self.w.all(t) if cond is None or any(cond.ev(Env(self.w, o)))]
        key = KEY[t]
        ordered = self.chance(0.3)
        query = f"select {t} {{ {key}" + "".join(f", {n} := {x.text}" for n, x in fields) + " }"
        if cond is not None:
            query += f" filter {cond.text}"
        if ordered:
            desc = self.chance(0.5)
            objs.sort(key=lambda o: o.row[key], reverse=desc)
            query += f" order by .{key}{' desc' if desc else ''}"
            if self.chance(0.5):
                n = self.r.randint(0, 3)
                objs = objs[:n]
                query += f" limit {n}"
        rows = [canonical({key: o.row[key], **{n: x.ev(Env(self.w, o)) for n, x in fields}}) for o in objs]
        parts = [(t, x, False) for _, x in fields] + ([(t, cond, True)] if cond is not None else [])
        return Check(query, rows, ordered=ordered, shape=True, family=family, parts=parts, probe=self.probe)

    def form_shape(self) -> Check:
        t = self.pick(["User", "User", "Post", "Comment", "Tag"])
        fields = []
        for i in range(self.r.randint(1, 3)):
            kind = self.pick(["int", "float", "str", "bool", "bool"])
            fields.append((f"f{i}", self.cond(t) if kind == "bool" else self.value(t, kind)))
        return self.shape_check(t, fields, self.cond(t) if self.chance(0.6) else None, "shape")

    def path_like(self, t: str | None, kinds, steps: str, root: str | None = None) -> X | None:
        """A path whose steps, named link, multi or back and joined by dots, match `steps`:
        relative to `t`, or absolute from `root`."""
        start = root or t
        options = [(s, p) for s, end in self.steps_from(start, 3) if re.fullmatch(steps, ".".join(x.kind for x in s))
                   for p, (k, _) in self.w.types[end].props.items() if k in kinds and p != "id"]
        if not options:
            return None
        s, p = self.pick(options)
        return path_expr(self.w, root, s, p, start)

    def form_set_rules(self) -> Check:
        """The rules for sets, each in a form that reads it directly: a comparison with, and
        membership in, a multi-valued path; exists, contains and one-value functions over one;
        aggregates over those; operators between multi-valued values; empty sets of a type."""
        t = self.pick(["User", "User", "Post", "Comment", "Tag"])
        kind = self.pick(["int", "str"])
        many = r"(link\.)?(multi|back)(\.\w+)?"
        rule = self.pick(["exists", "contains", "not in", "in", "!=", "calls", "aggregate", "operands", "empty",
                          "detached", "two roots"])
        as_filter = self.chance(0.5)
        x = None
        if rule == "exists":  # after a backlink, or a link then a multi-link
            p = self.path_like(t, ("int", "str", "float"), r"back\.(multi|back)(\.\w+)?|link\.multi")
            x = p and aggregate("exists", p, "bool")
        elif rule == "contains":
            p = self.path_like(t, ("str",), many)
            needle = self.pick(["e", "b", "re"])
            if p is not None:
                arg = p if self.chance(0.6) else one_value_call("str_lower", str.lower, p, "str")
                x = one_value_call("contains", lambda v: needle in v, arg, "bool", f", '{needle}'")
        elif rule in ("not in", "in"):
            if self.chance(0.3):  # at statement level, in the values of a path from every object
                p = self.path(None, [kind], many=True)
                if p is not None:
                    if kind == "str" and self.chance(0.5):
                        p = one_value_call("str_upper", str.upper, p, "str")
                    return self.free_check(member(self.literal(kind), p, rule == "not in"), "set_rules")
            p = self.path_like(t, (kind,), many)
            x = p and member(self.literal(kind), p, rule == "not in")
        elif rule == "!=":
            p = self.path_like(t, (kind,), r"link\.(multi|back)|(multi|back)")
            lit_ = self.literal(kind)
            x = p and (some("!=", p, lit_) if self.chance(0.5) else some("!=", lit_, p))
        elif rule == "calls":  # a one-value function over a multi-valued path, alone or compared
            p = self.path_like(t, ("str",), many)
            if p is not None:
                x = one_value_call("len", len, p, "int") if kind == "int" else one_value_call("str_upper", str.upper, p,
                                                                                             "str")
                if self.chance(0.5):
                    x = some(self.pick(["=", "<", ">="]), x, self.literal(kind))
        elif rule == "aggregate":  # over a one-value function or operator of a multi-valued path
            free = self.chance(0.5)
            p = self.path_like(None, ("str",), r"[\w.]*", root=t) if free else self.path_like(t, ("str",), many)
            if p is not None:
                x = one_value_call("len", len, p, "int")
                if self.chance(0.5):
                    x = binary("+", x, lit(1, "int"))
                x = aggregate(self.pick(["count", "sum", "min", "max"]), x, "int")
                if free:
                    return self.free_check(x, "set_rules")
        elif rule == "operands":  # a multi-valued path with a value (maybe missing), or with another one
            a = self.path_like(t, (kind,), many)
            b = self.pick([lambda: self.path_like(t, (kind,), many), lambda: self.literal(kind),
                           lambda: self.path(t, [kind], many=False)])()
            if a is not None and b is not None and not a.shares(b):
                x = binary("++" if kind == "str" else self.pick(["+", "-", "*"]), a, b)
        elif rule == "empty":
            empty = set_lit([], kind)
            x = member(self.literal(kind), empty, self.chance(0.5)) if self.chance(0.6) else \
                aggregate(self.pick(["sum", "count", "max"]) if kind == "int" else "count", empty, "int")
        elif rule == "detached":
            prop = self.path(t, [kind], many=False, depth=0)
            other = self.path(None, [kind], many=True, root=t, depth=0)
            if prop is not None and other is not None:
                x = member(prop, dataclasses.replace(other, text=f"detached {other.text}"), self.chance(0.4))
        else:  # two roots: absolute paths of two types in one free expression
            a = self.path(None, [kind], many=True, depth=1)
            b = self.path(None, [kind], many=True, depth=1, avoid=a and a.text.split(".")[0])
            if a is not None and b is not None:
                op = "++" if kind == "str" else self.pick(["+", "*"])
                return self.free_check(binary(op, binary(op, a, self.literal(kind)), b), "set_rules")
        if x is None:
            return self.form_shape()
        if as_filter and x.kind == "bool":
            return self.shape_check(t, [], x, "set_rules")
        return self.shape_check(t, [("f", x)], None, "set_rules")

    def form_filtered_path(self) -> Check:
        # A property of the objects a filter keeps, alone or as the left side of `??`.
        t = self.pick(["User", "Post", "Tag"])
        prop = self.pick([p for p, (k, _) in self.w.types[t].props.items() if k in ("int", "str")])
        kind = self.w.types[t].props[prop][0]
        cond = self.cond(t)
        rows = [o.row[prop] for o in self.w.all(t) if any(cond.ev(Env(self.w, o))) and o.row[prop] is not None]
        query = f"select {t}.{prop} filter {cond.text}"
        if self.chance(0.3):
            other = self.literal(kind)
            query = f"select ({query}) ?? {{{other.text}}}"
            rows = rows or other.ev(None)
        return Check(query, [canonical(v) for v in rows], family="filtered_path", parts=[(t, cond, True)],
                     probe=self.probe)

    def fixed(self) -> list[Check]:
        """Checks made once per scan, beside the drawn ones: a group keyed by a tuple of two
        optional properties, which has no value where either has none; a single link's
        element with a filter or a page of its own; array_agg of a sub-select of linked
        objects."""
        checks = []
        for a, b in (("active", "level"), ("age", "level"), ("level", "score")):
            groups: dict = {}
            for o in self.w.all("User"):
                va, vb = o.row.get(a), o.row.get(b)
                groups.setdefault(None if va is None or vb is None else (va, vb), []).append(o)
            rows = [canonical({"k": list(k) if k else [], "n": [len(objs)]}) for k, objs in groups.items()]
            q = f"select (group User using t := (.{a}, .{b}) by t) {{ k := .key.t, n := count(.elements) }}"
            checks.append(Check(q, rows, shape=True, family="group"))
        # A single link's element narrowed by its own filter: no target where it does not hold.
        for age in (20, 30):
            rows = []
            for o in self.w.all("User"):
                bf = [f for f in self.w.follow(o, "best_friend") if f.row["age"] is not None and f.row["age"] > age]
                rows.append(canonical({"name": o.row["name"], "best_friend": [{"name": f.row["name"]} for f in bf]}))
            q = f"select User {{ name, best_friend: {{ name }} filter .age > {age} }}"
            checks.append(Check(q, rows, shape=True, family="shape"))
        # A page of a missing offset and limit leaves the target; of a limit of 0, none.
        for page, keeps in ((f"offset <optional int64>{ABSENT} limit <optional int64>{ABSENT}", True),
                            (f"offset 0 limit <optional int64>{ABSENT}", True), ("limit 0", False)):
            rows = [canonical({"name": o.row["name"],
                               "best_friend": [{"name": f.row["name"]} for f in self.w.follow(o, "best_friend")
                                               if keeps]})
                    for o in self.w.all("User")]
            checks.append(Check(f"select User {{ name, best_friend: {{ name }} {page} }}", rows, shape=True,
                                family="shape"))
        # array_agg of a sub-select of the objects a link reaches: their ids.
        for link, where in (("friends", ""), ("friends", " filter .age > 20"), ("best_friend", "")):
            rows = [canonical({"name": o.row["name"],
                               "a": [f.id for f in self.w.follow(o, link)
                                     if not where or (f.row["age"] is not None and f.row["age"] > 20)]})
                    for o in self.w.all("User")]
            q = f"select User {{ name, a := array_agg((select .{link}{where})) }}"
            checks.append(Check(q, rows, shape=True, family="shape"))
        return checks

    def form_group(self) -> Check:
        # One aggregate over the elements of each group, beside the group's key.
        t = "User" if self.chance(0.7) else "Post"
        key = self.pick({"User": ["active", "age", "level"], "Post": ["status"]}[t])
        groups: dict = {}
        for o in self.w.all(t):
            groups.setdefault(o.row.get(key), []).append(o)
        fn = self.pick(["count", "sum", "min", "max", "array_agg", "mean"])
        if fn == "count" and self.chance(0.5):
            arg, of = ".elements", None
        else:
            of = self.pick([p for p, (k, _) in self.w.types[t].props.items() if k in ("int", "float", "int32")])
            arg = f".elements.{of}"

        def agg(objs):
            vals = objs if of is None else [o.row[of] for o in objs if o.row[of] is not None]
            if fn in ("count", "sum"):
                return [len(vals) if fn == "count" else sum(vals)]
            if fn == "array_agg":
                return vals
            if not vals:
                return []
            return [min(vals) if fn == "min" else max(vals) if fn == "max" else sum(vals) / len(vals)]

        q = f"select (group {t} by .{key}) {{ k := .key.{key}, a := {fn}({arg}) }}"
        rows = [canonical({"k": [k] if k is not None else [], "a": agg(objs)}) for k, objs in groups.items()]
        return Check(q, rows, shape=True, family="group")

    def form_binding_values(self) -> Check:
        # A with-binding of a set of values, read in an expression: the set, not one value.
        values = self.r.sample([1, 7, 19, 25, 30, 41], self.r.randint(0, 3))
        bound = set_lit(values, "int").text
        k = self.pick([1, 7, 25])
        form = self.pick(["arith", "in", "shape"])
        if form == "arith":
            return Check(f"with x := {bound} select x + {k}", [v + k for v in values], family="binding_values")
        if form == "in":
            return Check(f"with x := {bound} select {k} in x", [k in values], family="binding_values")
        rows = [canonical({"name": o.row["name"], "f": [v + o.row["age"] for v in values if o.row["age"] is not None]})
                for o in self.w.all("User")]
        return Check(f"with x := {bound} select User {{ name, f := x + .age }}", rows, shape=True,
                     family="binding_values")

    def form_subselect_field(self) -> Check:
        # A shape field over a sub-select that then crosses a multi-link.
        who = self.pick(NAMES)
        inner = self.pick([("(select .best_friend)", lambda env: self.w.follow(env.subject, "best_friend")),
                           (f"(select User filter .name = '{who}')",
                            lambda env: [self.w.find("User", name=who)])])
        q = f"select User {{ name, ff := {inner[0]}.friends {{ name }} }}"
        rows = []
        for o in self.w.all("User"):
            env = Env(self.w, o)
            ff = [{"name": [f.row["name"]]} for u in inner[1](env) for f in self.w.follow(u, "friends")]
            rows.append(canonical({"name": o.row["name"], "ff": ff}))
        return Check(q, rows, shape=True, family="subselect_field")

    # --- forms drawn from a stream of their own -------------------------------------------
    def side_check(self) -> Check:
        return self.form_object_branches()

    def list_check(self) -> Check:
        """Membership in a set literal whose elements are read off the object: properties that
        may be missing (no element then), walks through a multi-valued step (each of their
        values an element), and literals; as a shape's field, as a filter, or negated there."""
        t = self.pick(["User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        elements = []
        for _ in range(self.r.randint(1, 3)):
            form = self.pick(["opt", "opt", "many", "lit"])
            x = None if form == "lit" else self.path(t, [kind], many=form == "many", depth=self.pick([0, 1, 2]))
            elements.append(x if x is not None else self.literal(kind))
        s = node("{" + ", ".join(e.text for e in elements) + "}", kind, "many",
                 lambda env: [v for e in elements for v in e.ev(env)], "set", *elements)
        a = self.path(t, [kind], many=False, depth=self.pick([0, 1])) if self.chance(0.4) else None
        if a is None or a.shares(s):
            a = self.literal(kind)
        x = member(a, s, self.chance(0.5))
        use = self.pick(["field", "filter", "not"])
        if use == "field":
            return self.shape_check(t, [("f", x)], None, "lists")
        if use == "not":
            x = node(f"(not {x.text})", "bool", x.card, lambda env, x=x: [not v for v in x.ev(env)], "not", x)
        return self.shape_check(t, [], x, "lists")

    def form_object_branches(self) -> Check:
        # The objects of `??`, `union` or a conditional over two links of a user, their field
        # compared, tested or counted; in a filter or as a shape's field.
        t = "User"
        first, second = self.pick([("friends", "best_friend"), ("best_friend", "friends"), ("friends", "friends")])
        form = self.pick(["??", "union", "if"])
        if form == "if":
            c = self.definite(self.cond(t, 1, single=True))
            text = f"(.{first} if {c.text} else .{second})"

            def objects(env, c=c):
                return self.w.follow(env.subject, first if c.ev(env)[0] else second)
        elif form == "??":
            text = f"(.{first} ?? .{second})"

            def objects(env):
                return self.w.follow(env.subject, first) or self.w.follow(env.subject, second)
        else:
            text = f"(.{first} union .{second})"

            def objects(env):
                return self.w.follow(env.subject, first) + self.w.follow(env.subject, second)
        prop = self.pick(["name", "age"])
        kind = self.w.types[t].props[prop][0]
        values = X(f"{text}.{prop}", kind, "many",
                   lambda env: [o.row[prop] for o in objects(env) if o.row.get(prop) is not None], "branches_field")
        objs = X(text, f"obj:{t}", "many", objects, "branches")
        use = self.pick(["compare", "compare", "in", "exists_field", "exists", "count", "all"])
        lit_x = self.literal(kind)
        if use == "compare":
            x = some(self.pick(["=", "!=", "<", ">"]), values, lit_x)
        elif use == "in":
            x = member(lit_x, values, self.chance(0.5))
        elif use == "exists_field":
            x = aggregate("exists", values, "bool")
        elif use == "exists":
            x = aggregate("exists", objs, "bool")
        elif use == "count":
            x = aggregate("count", values if self.chance(0.5) else objs, "int")
        else:
            op = self.pick(["=", "!="])
            x = node(f"all({values.text} {op} {lit_x.text})", "bool", "one",
                     lambda env: [all(compare(op, v, lit_x.ev(env)[0]) for v in values.ev(env))], "all", values, lit_x)
        if x.kind == "bool" and self.chance(0.5):
            return self.shape_check(t, [], x, "object_branches")
        return self.shape_check(t, [("f", x)], None, "object_branches")

    def ordinary_check(self) -> Check:
        """Statements of forms users write at statement level: a conditional or `??` of
        objects with another nested in a branch, `??` between a value (a literal, a set of one,
        a parameter bound to None) and a type's path, a loop over a binding that updates its
        variable read through a shape, an element of an array literal given to a function."""
        form = self.pick(["nested_branches", "nested_branches", "coalesce_path", "loop_update", "array_element"])
        return getattr(self, "ordinary_" + form)()

    def ordinary_nested_branches(self) -> Check:
        t = self.pick(["User", "Post", "Tag"])
        key = KEY[t]

        def chosen(c: X) -> list[Obj]:
            return [o for o in self.w.all(t) if any(c.ev(Env(self.w, o)))]

        def objects(depth: int) -> tuple[str, list[Obj]]:
            if depth == 0 or self.chance(0.35):
                c = self.cond(t)
                return f"(select {t} filter {c.text})", chosen(c)
            a_text, a = objects(depth - 1)
            b_text, b = objects(depth - 1)
            if self.chance(0.3):
                return f"({a_text} ?? {b_text})", a or b
            # The condition is the statement's: a literal, or whether some object passes a filter.
            if self.chance(0.5):
                holds = self.chance(0.5)
                guard = "true" if holds else "false"
            else:
                c = self.cond(t)
                holds, guard = bool(chosen(c)), f"exists (select {t} filter {c.text})"
            return f"({a_text} if {guard} else {b_text})", a if holds else b

        text, objs = objects(2)
        while text.startswith("(select"):
            text, objs = objects(2)
        return Check(f"select {text} {{ {key} }}", [canonical({key: o.row[key]}) for o in objs], shape=True,
                     family="nested_branches")

    def ordinary_coalesce_path(self) -> Check:
        t = self.pick(["User", "Post", "Comment", "Tag"])
        prop, (kind, optional) = self.pick(
            [(p, v) for p, v in self.w.types[t].props.items() if v[0] in ("int", "str") and p != "id"])
        values = [o.row[prop] for o in self.w.all(t) if o.row.get(prop) is not None]
        other = self.literal(kind)
        form = self.pick(["value", "set", "absent"] + ([] if optional else ["path_first"]))
        if form == "value":
            query, rows = f"select {other.text} ?? {t}.{prop}", other.ev(None)
        elif form == "set":
            query, rows = f"select {{{other.text}}} ?? {t}.{prop}", other.ev(None)
        elif form == "absent":
            query, rows = f"select <{'int64' if kind == 'int' else 'str'}>{ABSENT} ?? {t}.{prop}", values
        else:
            query, rows = f"select {t}.{prop} ?? {{{other.text}}}", values or other.ev(None)
        return Check(query, [canonical(v) for v in rows], family="coalesce_path")

    def ordinary_loop_update(self) -> Check:
        w = self.w.copy()
        c = self.cond("User")
        chosen = [o for o in self.w.all("User") if any(c.ev(Env(self.w, o)))]
        age = self.pick([1, 7, 50])
        for o in chosen:
            w.by_id[o.id].row["age"] = age
        q = (f"select (with b := (select User filter {c.text}) for u in b union (update u set {{ age := {age} }})) "
             "{ name, age }")
        return Check(q, [canonical({"name": o.row["name"], "age": age}) for o in chosen], shape=True,
                     after=self.state(w, "User"), family="loop_update")

    def ordinary_array_element(self) -> Check:
        xs = [self.r.randint(-50, 50) for _ in range(self.r.randint(1, 4))]
        i = self.r.randrange(-len(xs), len(xs))
        fn = self.pick(["abs", "math::abs"])
        return Check(f"select {fn}([{', '.join(map(str, xs))}][{i}])", [abs(xs[i])], family="array_element")

    def optional_check(self) -> Check:
        """`?=` and `?!=` of a set that may be empty (a walk through a multi-link or a
        backlink, a field of a union or `??` of two links, an optional property) with a value
        that may be missing (a parameter bound to None), a literal, or another such set; as a
        shape's field or a filter. Two sets are equal by `?=` when both are empty, or when
        neither is and some value of one is a value of the other."""
        t = "User"
        kind = self.pick(["int", "str"])
        a = self.optional_set(t, kind)
        form = self.r.random()
        b = absent(kind) if form < 0.45 else self.literal(kind) if form < 0.75 else self.optional_set(t, kind)
        if a.shares(b):
            b = self.literal(kind)
        op = self.pick(["?=", "?!="])
        if self.chance(0.3):
            a, b = b, a

        def ev(env):
            va, vb = a.ev(env), b.ev(env)
            equal = any(x == y for x in va for y in vb) if va and vb else not va and not vb
            return [equal != (op == "?!=")]

        x = node(f"({a.text} {op} {b.text})", "bool", "one", ev, op, a, b)
        if self.chance(0.5):
            return self.shape_check(t, [], x, "optional")
        return self.shape_check(t, [("f", x)], None, "optional")

    def optional_set(self, t: str, kind: str) -> X:
        """A set of values of an object that may be empty: a walk through a multi-valued
        step, an optional property, or a field of a union or `??` of two links."""
        form = self.pick(["path", "path", "branches", "opt"])
        if form != "branches":
            x = self.path(t, [kind], many=form == "path", depth=self.pick([1, 2]) if form == "path" else 0)
            if x is not None:
                return x
        first, second = self.pick([("friends", "best_friend"), ("best_friend", "friends")])
        prop = "age" if kind == "int" else self.pick(["name", "email"])
        if self.chance(0.5):
            text = f"(.{first} ?? .{second})"

            def objects(env):
                return self.w.follow(env.subject, first) or self.w.follow(env.subject, second)
        else:
            text = f"(.{first} union .{second})"

            def objects(env):
                return self.w.follow(env.subject, first) + self.w.follow(env.subject, second)
        return X(f"{text}.{prop}", kind, "many",
                 lambda env: [o.row[prop] for o in objects(env) if o.row.get(prop) is not None], "branches_field")

    def tuple_read(self, users: list[Obj]) -> Check:
        """A tuple made of one value of each element, per loop value or per object of a binding:
        one tuple per value of an element that is a set, none where an element has none."""
        choices = [("name", lambda u: [u.row["name"]]),
                   ("len", lambda u: [len(u.row["name"])]),
                   ("age", lambda u: [u.row["age"]] if u.row.get("age") is not None else []),
                   ("friends", lambda u: [f.row["name"] for f in self.w.follow(u, "friends")]),
                   ("best", lambda u: [b.row["name"] for b in self.w.follow(u, "best_friend")])]
        over_binding = self.aside.random() < 0.4
        if over_binding:  # a set element is refused there
            choices = [c for c in choices if c[0] != "friends"]
        elements = self.aside.sample(choices, self.aside.randint(2, 3))
        var = "x" if over_binding else "u"
        text = {"name": f"{var}.name", "len": f"len({var}.name)", "age": f"{var}.age",
                "friends": f"{var}.friends.name", "best": f"{var}.best_friend.name"}
        named = self.aside.random() < 0.5
        tuple_text = "(" + ", ".join((f"{n} := " if named else "") + text[n] for n, _ in elements) + ")"
        rows = []
        for u in users:
            for values in cross(lambda *v: v, *(ev(u) for _, ev in elements)):
                rows.append(canonical({n: v for (n, _), v in zip(elements, values)} if named else list(values)))
        if over_binding:
            q = f"with x := User select {tuple_text}"
        else:
            q = f"for u in User union ({tuple_text})"
        return Check(q, rows, family="tuple_read")

    # --- statement-level sets ------------------------------------------------------------
    # Two-step walks from a user: to values, and the objects those values are read off.
    TWO_STEPS = (
        ((Step("link", "best_friend", None, "User"), Step("multi", "friends", None, "User")), "name"),
        ((Step("link", "best_friend", None, "User"), Step("multi", "friends", None, "User")), "age"),
        ((Step("multi", "friends", None, "User"), Step("link", "best_friend", None, "User")), "name"),
        ((Step("link", "best_friend", None, "User"), Step("back", "author", "Post", "Post")), "title"),
        ((Step("multi", "friends", None, "User"), Step("back", "author", "Comment", "Comment")), "title"),
    )
    OBJECT_WALKS = (
        ("User", (Step("multi", "friends", None, "User"),)),
        ("User", (Step("multi", "friends", None, "User"), Step("link", "best_friend", None, "User"))),
        ("User", (Step("link", "best_friend", None, "User"), Step("multi", "friends", None, "User"))),
        ("User", (Step("back", "author", "Comment", "Comment"), Step("link", "post", None, "Post"))),
        ("User", (Step("multi", "friends", None, "User"), Step("back", "author", "Comment", "Comment"))),
        ("Post", (Step("back", "post", "Comment", "Comment"), Step("link", "author", None, "User"))),
    )

    def statement_check(self) -> Check:
        """Sets at statement level and the forms read with them: the empty set of a type (no
        row); a with-binding of values filtered and ordered by its own value; `count(distinct …)`
        of an expression over a type's rows and of the objects a walk reaches; a comparison of
        two unpacked arrays (one answer per pair), negated or not; `not` around `in` over a
        two-step walk in a filter (the whole test negated); a filter over a walk with a union
        or `??` of types as the subject; `exists` of a walk past a backlink; a loop whose update
        or upsert writes one object in two iterations (a failure, nothing written)."""
        form = self.pick(["empty", "binding", "distinct_value", "distinct_objects", "pairs", "negated_in",
                          "union_filter", "exists_walk", "loop_twice"])
        return getattr(self, "statement_" + form)()

    def statement_empty(self) -> Check:
        t = self.pick(["str", "int64", "float64", "bool"])
        q = self.pick([f"select <{t}>{{}}", f"with v := <{t}>{{}} select v",
                       f"with v := (select <{t}>{{}}) select v", f"select <str>{{}} ?? <str>{{}}"])
        return Check(q, [], family="statement_empty")

    def statement_binding(self) -> Check:
        values = self.r.sample([1, 7, 19, 25, 30, 41], self.r.randint(1, 4))
        clauses, kept = self.binding_filter_order(values)
        q = f"with v := {set_lit(values, 'int').text} select v{clauses}"
        return Check(q, kept, ordered=True, family="statement_binding")

    def binding_filter_order(self, values: list[int]) -> tuple[str, list[int]]:
        """A filter half the time and an ordering over a binding `v` of `values`:
        the clauses' text and the values they keep, in their order."""
        text, kept = "", list(values)
        if self.chance(0.5):
            k = self.pick([5, 20, 30])
            text += f" filter v > {k}"
            kept = [v for v in kept if v > k]
        desc = self.chance(0.5)
        text += f" order by v{' desc' if desc else ''}"
        return text, sorted(kept, reverse=desc)

    def statement_distinct_value(self) -> Check:
        prop = self.pick(["age", "level"])
        users = self.w.all("User")
        form = self.pick(["??", ">", "+", "//"])
        if form == "??":
            # `??` beside a type's path: the set of its values over every row, else k.
            k = self.pick([1, 2, 30])
            text, values = f"(User.{prop} ?? {k})", [o.row[prop] for o in users if o.row[prop] is not None] or [k]
        elif form == ">":
            k = self.pick([1, 20, 26])
            text, values = f"(User.{prop} > {k})", [o.row[prop] > k for o in users if o.row[prop] is not None]
        elif form == "+":
            text, values = f"(User.{prop} + 0)", [o.row[prop] for o in users if o.row[prop] is not None]
        else:
            text, values = f"(User.{prop} // 10)", [o.row[prop] // 10 for o in users if o.row[prop] is not None]
        fn = self.pick(["count", "sum"]) if form != ">" else "count"
        answer = len(set(values)) if fn == "count" else sum(set(values))
        return Check(f"select {fn}(distinct {text})", [answer], family="statement_distinct_value")

    def statement_distinct_objects(self) -> Check:
        t, steps = self.pick(self.OBJECT_WALKS)
        walk_text = "".join(s.text() for s in steps)
        key = KEY[t]
        form = self.pick(["shape", "shape", "order", "subselect"])
        if form == "subselect":
            # Every object's walk, at statement level: the objects all of them reach.
            reached = walk(self.w, self.w.all(t), steps)
            return Check(f"select count(distinct (select {t}{walk_text}))", [len(set(reached))],
                         family="statement_distinct_objects")
        counts = {o.id: len(set(walk(self.w, [o], steps))) for o in self.w.all(t)}
        if form == "order":
            objs = sorted(self.w.all(t), key=lambda o: (-counts[o.id], o.row[key]))
            q = f"select {t} {{ {key} }} order by count(distinct {walk_text}) desc then .{key}"
            return Check(q, [canonical({key: o.row[key]}) for o in objs], ordered=True, shape=True,
                         family="statement_distinct_objects")
        rows = [canonical({key: o.row[key], "n": [counts[o.id]]}) for o in self.w.all(t)]
        return Check(f"select {t} {{ {key}, n := count(distinct {walk_text}) }}", rows, shape=True,
                     family="statement_distinct_objects")

    def statement_pairs(self) -> Check:
        a = self.r.sample([1, 2, 3, 5], self.r.randint(0, 3))
        b = self.r.sample([1, 2, 3, 5], self.r.randint(0, 3))
        op = self.pick(["=", "!=", "<", ">=", "+"])
        fn = BINARY.get(op) or (lambda x, y, op=op: compare(op, x, y))
        text = f"array_unpack(<array<int64>>{list(a)}) {op} array_unpack(<array<int64>>{list(b)})"
        rows = cross(fn, a, b)
        if op != "+" and self.chance(0.5):
            text, rows = f"not ({text})", [not v for v in rows]
        return Check(f"select {text}", rows, family="statement_pairs")

    def statement_negated_in(self) -> Check:
        steps, prop = self.pick(self.TWO_STEPS)
        kind = self.w.types[steps[-1].target].props[prop][0]
        values = list({self.literal(kind).ev(None)[0] for _ in range(self.r.randint(1, 3))})
        negated = self.chance(0.5)
        s = set_lit(values, kind)

        def holds(o: Obj) -> bool:
            reached = [x.row[prop] for x in walk(self.w, [o], steps) if x.row.get(prop) is not None]
            return any((v in values) != negated for v in reached)

        path = "".join(st.text() for st in steps) + f".{prop}"
        q = f"select User {{ name }} filter not ({path} {'not in' if negated else 'in'} {s.text})"
        rows = [canonical({"name": o.row["name"]}) for o in self.w.all("User") if not holds(o)]
        return Check(q, rows, shape=True, family="statement_negated_in")

    def statement_union_filter(self) -> Check:
        first, second = self.pick([("Post", "Comment"), ("Post", "Post"), ("Comment", "Post")])
        form = self.pick(["union", "??"])
        kind = self.pick(["int", "str"])
        prop = "age" if kind == "int" else "name"
        values = list({self.literal(kind).ev(None)[0] for _ in range(self.r.randint(1, 3))})
        use = self.pick(["in", "contains"])
        needle = self.pick(["e", "b", "n"])
        cond = (f".author.friends.{prop} in {set_lit(values, kind).text}" if use == "in" or kind == "int"
                else f"contains(.author.friends.name, '{needle}')")

        def keeps(o: Obj) -> bool:
            reached = [f.row[prop] for a in self.w.follow(o, "author") for f in self.w.follow(a, "friends")
                       if f.row.get(prop) is not None]
            if use == "in" or kind == "int":
                return any(v in values for v in reached)
            return any(needle in v for v in reached)

        objs = self.w.all(first) + self.w.all(second) if form == "union" else (self.w.all(first) or self.w.all(second))
        rows = [canonical({"title": o.row["title"]}) for o in objs if keeps(o)]
        return Check(f"select ({first} {form} {second}) {{ title }} filter {cond}", rows, shape=True,
                     family="statement_union_filter")

    def statement_exists_walk(self) -> Check:
        link = self.pick(["tags", "author"])
        rows = []
        for o in self.w.all("User"):
            posts = self.w.back(o, "author", "Post")
            rows.append(canonical({"name": o.row["name"], "x": [any(self.w.follow(p, link) for p in posts)]}))
        return Check(f"select User {{ name, x := exists .<author[is Post].{link} }}", rows, shape=True,
                     family="statement_exists_walk")

    def statement_loop_twice(self) -> Check:
        w = self.w.copy()
        if self.chance(0.5):
            ages = [self.pick([19, 25, 30, 41, 99]) for _ in range(self.r.randint(1, 3))]
            users = [o for a in ages for o in w.all("User") if o.row.get("age") == a]
            q = (f"select (for u in {{{', '.join(map(str, ages))}}} union (update User filter .age = u "
                 f"set {{ age := .age + 1 }})) {{ name }}")
            if len(users) != len(set(users)):
                return Check(q, None, family="statement_loop_twice")  # one object in two iterations
            for o in users:
                o.row["age"] += 1
            return Check(q, [canonical({"name": o.row["name"]}) for o in users], shape=True,
                         after=self.state(w, "User"), family="statement_loop_twice")
        names = [self.pick(["red", "blue", "n1", "n2"]) for _ in range(self.r.randint(1, 3))]
        q = (f"select (for x in {set_lit(names, 'str').text} union (insert Tag {{ name := x }} "
             f"unless conflict on .name else (update Tag set {{ color := 'up' }}))) {{ name }}")
        if len(names) != len(set(names)):
            return Check(q, None, family="statement_loop_twice")  # one key proposed twice
        for n in names:
            tag = next((o for o in w.all("Tag") if o.row["name"] == n), None)
            if tag is None:
                w.add("Tag", {"name": n, "color": None})
            else:
                tag.row["color"] = "up"
        return Check(q, [canonical({"name": n}) for n in names], shape=True, after=self.state(w, "Tag"),
                     family="statement_loop_twice")

    def residual_check(self) -> Check:
        """More statement-level forms: a value that is none only when the statement runs (a
        parameter bound to None, an operator over the empty set of a type, a conditional choosing
        it: no row); array_agg of a sub-select of the objects a walk reaches; an aggregate over a
        sub-select of `??` or `distinct` over a type's paths; an expression over a with-binding of
        values ordered by its own value; any/all over pairs of unpacked arrays and over negated
        comparisons, and/or over the rows of an unpacked array; an element of a with-binding of
        tuples, and the binding counted or tested."""
        form = self.pick(["empty", "array_agg", "subselect_aggregate", "binding_ordered", "quantified", "logic",
                          "tuple_element"])
        return getattr(self, "residual_" + form)()

    def residual_empty(self) -> Check:
        kind = self.pick(["int", "str"])
        t = VEXL_TYPE[kind]
        x = self.literal(kind)
        value = x.ev(None)[0]
        form = self.pick(["param", "param_op", "operand", "branch"])
        if form in ("param", "param_op"):
            bound = self.chance(0.5)
            q, rows = f"select <optional {t}>$p", [value]
            if form == "param_op":
                q, rows = (f"{q} + 1", [value + 1]) if kind == "int" else (f"{q} ++ '!'", [value + "!"])
            return Check(q, rows if bound else [], params=[value if bound else None],
                         family="residual_empty")
        if form == "operand":
            q = f"select {x.text} + <int64>{{}}" if kind == "int" else f"select {x.text} ++ <str>{{}}"
            return Check(q, [], family="residual_empty")
        holds = self.chance(0.5)
        cond = "true" if holds else "false"
        if self.chance(0.5):
            return Check(f"select {x.text} if {cond} else <{t}>{{}}", [value] if holds else [],
                         family="residual_empty")
        return Check(f"select <{t}>{{}} if {cond} else {x.text}", [] if holds else [value],
                     family="residual_empty")

    def residual_array_agg(self) -> Check:
        t, link = self.pick([("User", "best_friend"), ("User", "friends"), ("Post", "author"), ("Comment", "parent"),
                             ("Comment", "post")])
        reached = [target for o in self.w.all(t) for target in self.w.follow(o, link)]
        distinct = self.chance(0.5)
        if distinct:
            reached = list({o.id: o for o in reached}.values())
        q = f"select array_agg((select {'distinct ' if distinct else ''}{t}.{link}))"
        return Check(q, [canonical([{"id": o.id} for o in reached])], family="residual_array_agg")

    def residual_subselect_aggregate(self) -> Check:
        prop = self.pick(["age", "level"])
        k = self.pick([1, 2, 30])
        values = [o.row[prop] for o in self.w.all("User") if o.row[prop] is not None]
        fn = self.pick(["count", "sum"])
        form = self.pick(["distinct_left", "distinct_whole", "plain", "operator"])
        if form == "distinct_left":  # `distinct` binds to its operand: (distinct User.x) ?? k
            text, chosen = f"(select distinct User.{prop} ?? {k})", sorted(set(values)) or [k]
        elif form == "distinct_whole":
            text, chosen = f"(select distinct (User.{prop} ?? {k}))", sorted(set(values)) or [k]
        elif form == "plain":
            text, chosen = f"(select User.{prop} ?? {k})", values or [k]
        else:
            fn = "count"
            text, chosen = "(select distinct (User.active and true))", sorted({o.row["active"] for o in self.w.all("User")})
        answer = len(chosen) if fn == "count" else sum(chosen)
        return Check(f"select {fn}({text})", [answer], family="residual_subselect_aggregate")

    def residual_binding_ordered(self) -> Check:
        values = self.r.sample([1, 7, 19, 25, 30, 41], self.r.randint(1, 5))
        op = self.pick(["+", "-", "*"])
        k = self.pick([1, 2, 10])
        clauses, kept = self.binding_filter_order(values)
        q = f"with v := {set_lit(values, 'int').text} select v {op} {k}{clauses}"
        return Check(q, [BINARY[op](v, k) for v in kept], ordered=True, family="residual_binding_ordered")

    def residual_quantified(self) -> Check:
        a = self.r.sample([1, 2, 3, 5], self.r.randint(0, 3))
        fn = self.pick(["any", "all"])
        quantify = any if fn == "any" else all
        unpack_a = f"array_unpack(<array<int64>>{list(a)})"
        if self.chance(0.5):
            b = self.r.sample([1, 2, 3, 5], self.r.randint(0, 3))
            op = self.pick(["=", "!=", "<", ">="])
            answers = cross(lambda x, y: compare(op, x, y), a, b)
            q = f"select {fn}({unpack_a} {op} array_unpack(<array<int64>>{list(b)}))"
        else:
            k = self.pick([1, 2, 5])
            answers = [v != k for v in a]
            q = f"select {fn}(not ({unpack_a} = {k}))"
        return Check(q, [quantify(answers)], family="residual_quantified")

    def residual_logic(self) -> Check:
        bools = [self.chance(0.5) for _ in range(self.r.randint(0, 3))]
        other = self.chance(0.5)
        op = self.pick(["and", "or"])
        unpacked = f"array_unpack(<array<bool>>[{', '.join('true' if v else 'false' for v in bools)}])"
        other_text = "true" if other else "false"
        text = f"{unpacked} {op} {other_text}" if self.chance(0.5) else f"{other_text} {op} {unpacked}"
        return Check(f"select {text}", [BINARY[op](v, other) for v in bools], family="residual_logic")

    def residual_tuple_element(self) -> Check:
        """An element of a with-binding of tuples, and the binding counted, tested or summed: of
        several tuple literals, or of one written alone or selected."""
        tuples = [(self.pick([1, 7, 19, 25]), self.pick(list(NAMES))) for _ in range(self.r.randint(1, 4))]
        named = self.chance(0.5)
        if named:
            literal = ", ".join(f"(n := {i}, s := '{s}')" for i, s in tuples)
        else:
            literal = ", ".join(f"({i}, '{s}')" for i, s in tuples)
        if len(tuples) > 1 or self.chance(0.3):
            literal = f"{{{literal}}}"
        elif self.chance(0.5):
            literal = f"(select {literal})"
        q = f"with v := {literal} select "
        at = self.pick([0, 1])
        field = ("n", "s")[at] if named else str(at)
        whole = self.pick(["element", "element", "sum", "count", "exists"])
        if whole == "count":
            return Check(q + "count(v)", [len(tuples)], family="residual_tuple_element")
        if whole == "exists":
            return Check(q + "exists v", [True], family="residual_tuple_element")
        if whole == "sum":
            return Check(q + f"sum(v.{('n', 's')[0] if named else '0'})", [sum(i for i, _ in tuples)],
                         family="residual_tuple_element")
        return Check(q + f"v.{field}", [t[at] for t in tuples], family="residual_tuple_element")

    # --- statement values, remainders, parameters of parts the SQL leaves out -------------
    # A statement of one value that a call makes none (a missing argument, an element past an
    # array's end, an aggregate with no value over nothing) gives no row; `%` is PostgreSQL's
    # remainder, of the dividend's sign, beside the floored `//`; a parameter named in a part of
    # the statement its SQL leaves out is bound and typed all the same.
    def value_rule_check(self) -> Check:
        form = self.aside.choice(["empty_call", "empty_call", "empty_access", "empty_aggregate", "remainder",
                                  "remainder", "unread_parameter"])
        return getattr(self, "value_rule_" + form)()

    # (call text around {a}, the argument's kind, its present values, the value for one of them
    # or None for none); the argument is present, the empty set of its type, or a parameter bound
    # to None.
    ONE_VALUE_CALLS = (
        ("len({a})", "str", ["", "ab", "abc"], len),
        ("str_upper({a})", "str", ["ab", ""], str.upper),
        ("find('abcb', {a})", "str", ["b", "c", "x", ""], lambda v: "abcb".find(v)),
        ("str_repeat({a}, 2)", "str", ["ab", ""], lambda v: v * 2),
        ("str_pad_start({a}, 4, '*')", "str", ["ab", "x"], lambda v: v.rjust(4, "*")),
        ("str_split('a,b;c', {a})", "str", [",", ";"], lambda v: "a,b;c".split(v)),
        ("contains([1, 2, 3], {a})", "int", [1, 3, 7], lambda v: v in (1, 2, 3)),
        ("array_get([10, 20], {a})", "int", [0, 1, 2, 5, -1, -2, -3], lambda v: [10, 20][v] if -2 <= v < 2 else None),
        ("array_fill({a}, 2)", "int", [4, 0], lambda v: [v, v]),
        ("str_pad_start('a', {a}, '*')", "int", [1, 3], lambda v: "a".rjust(v, "*")),
    )

    def value_rule_empty_call(self) -> Check:
        text, kind, present, fn = self.aside.choice(self.ONE_VALUE_CALLS)
        form = self.aside.choice(["value", "empty", "absent"])
        if form == "value":
            v = self.aside.choice(present)
            arg, values = lit(v, kind).text, [fn(v)]
        elif form == "empty":
            arg, values = f"<{VEXL_TYPE[kind]}>{{}}", []
        else:
            arg, values = absent(kind).text, []
        values = [v for v in values if v is not None]
        query = "select " + text.format(a=arg)
        # Under an operator the value is none too; `??` gives the other side instead.
        if kind == "int" and text.startswith("array_get") and self.aside.random() < 0.4:
            if self.aside.random() < 0.5:
                query, values = f"{query} + 1", [v + 1 for v in values]
            else:
                query, values = f"{query} ?? 7", values or [7]
        return Check(query, [canonical(v) for v in values], family="empty_call")

    def value_rule_empty_access(self) -> Check:
        """No call makes these none: a key or a position a JSON value does not hold, a JSON null
        read as a number, a field of a tuple, an element or a slice of a value that is not there."""
        form = self.aside.choice(["json_key", "json_position", "tuple_field", "element", "slice"])
        if form == "json_key":
            doc = {"a": 7, "b": None}
            key = self.aside.choice(["a", "b", "d"])
            query, values = f"select <int64>to_json('{json.dumps(doc)}')['{key}']", [doc.get(key)]
        elif form == "json_position":
            doc = [3, None, 5]
            at = self.aside.randint(0, 4)
            query, values = f"select <int64>to_json('{json.dumps(doc)}')[{at}]", [doc[at] if at < 3 else None]
        elif form == "tuple_field":
            query, values = f"select (<optional tuple<a: int64, b: str>>{ABSENT}).a", []
        elif form == "element":
            at = self.aside.choice([0, 1, -1, -2])
            if self.aside.random() < 0.5:
                query, values = f"select (<optional array<int64>>{ABSENT})[{at}]", []
            else:
                query, values = f"select [4, 5][{at}]", [[4, 5][at]]
        else:
            lo, hi = self.aside.choice([(0, 1), (1, 3), (-2, 3), (0, -1)])
            if self.aside.random() < 0.5:
                query, values = f"select (<optional str>{ABSENT})[{lo}:{hi}]", []
            else:
                query, values = f"select 'abc'[{lo}:{hi}]", ["abc"[lo:hi]]
        values = [v for v in values if v is not None]
        # Under an operator the value is none too; `??` gives the other side instead.
        if form in ("json_key", "json_position", "element") and self.aside.random() < 0.4:
            if self.aside.random() < 0.5:
                query, values = f"{query} + 1", [v + 1 for v in values]
            else:
                query, values = f"{query} ?? 9", values or [9]
        return Check(query, [canonical(v) for v in values], family="empty_access")

    def value_rule_empty_aggregate(self) -> Check:
        fn = self.aside.choice(["min", "max", "math::mean", "count", "sum"])
        ages = [o.row["age"] for o in self.w.all("User") if o.row["age"] is not None]
        k = self.aside.choice([0, 20, 30, 45])
        form = self.aside.choice(["empty", "literal", "subselect", "path", "unreached"])
        if form == "empty":
            text, values = "<int64>{}", []
        elif form == "literal":
            values = self.aside.sample([1, 2, 5, 9], self.aside.randint(1, 3))
            text = "{" + ", ".join(map(str, values)) + "}"
        elif form == "subselect":
            text, values = f"(select User.age filter .age > {k})", [a for a in ages if a > k]
        elif form == "path":
            text, values = "User.age", ages
        else:  # no comment has a parent's parent in the fixture
            fn = self.aside.choice(["min", "max", "count"])
            titles = [p.row["title"] for o in self.w.all("Comment") for q in self.w.follow(o, "parent")
                      for p in self.w.follow(q, "parent")]
            return Check(f"select {fn}(Comment.parent.parent.title)",
                         [len(titles)] if fn == "count" else ([min(titles) if fn == "min" else max(titles)]
                                                              if titles else []), family="empty_aggregate")
        if fn == "count":
            answer = [len(values)]
        elif fn == "sum":
            answer = [sum(values)]
        elif not values:
            answer = []
        else:
            answer = [min(values) if fn == "min" else max(values) if fn == "max" else sum(values) / len(values)]
        return Check(f"select {fn}({text})", [canonical(v) for v in answer],
                     family="empty_aggregate")

    def value_rule_remainder(self) -> Check:
        k = self.aside.choice([2, 3, 7, -2, -3, -7])
        form = self.aside.choice(["constants", "identity", "float", "shape", "filter", "statement", "int32",
                                  "by_property"])
        if form in ("constants", "identity"):
            a = self.aside.randint(-12, 12)
            if form == "identity":  # `a` less the divisor where the signs differ and it does not divide `a`
                return Check(f"select ({a} // {k}) * {k} + {a} % {k}", [(a // k) * k + remainder(a, k)],
                             family="remainder")
            return Check(f"select {a} % {k}", [remainder(a, k)], family="remainder")
        if form == "float":
            a = self.aside.choice([-7.5, -2.5, -0.25, 2.5, 7.75])
            return Check(f"select {a} % {k}", [canonical(remainder(a, k))], family="remainder")
        users = self.w.all("User")
        if form == "statement":
            return Check(f"select User.age % {k}",
                         [remainder(o.row["age"], k) for o in users if o.row["age"] is not None], family="remainder")
        if form == "filter":
            r = self.aside.choice(sorted({remainder(o.row["age"], k) for o in users if o.row["age"] is not None}))
            rows = [canonical({"name": o.row["name"]}) for o in users
                    if o.row["age"] is not None and remainder(o.row["age"], k) == r]
            return Check(f"select User {{ name }} filter .age % {k} = {r}", rows, shape=True, family="remainder")
        if form == "by_property":  # a divisor the statement reads
            a = self.aside.choice([-100, -7, 13])
            rows = [canonical({"name": o.row["name"], "r": [remainder(a, o.row["age"])] if o.row["age"] else []})
                    for o in users]
            return Check(f"select User {{ name, r := {a} % .age }}", rows, shape=True, family="remainder")
        prop = "level" if form == "int32" else "age"
        rows = [canonical({"name": o.row["name"], "r": [remainder(o.row[prop], k)] if o.row[prop] is not None else []})
                for o in users]
        return Check(f"select User {{ name, r := .{prop} % {k} }}", rows, shape=True, family="remainder")

    def value_rule_unread_parameter(self) -> Check:
        users = self.w.all("User")
        value = self.aside.choice(["x", ""])
        form = self.aside.choice(["projection_shape", "elements_order", "elements_shape", "exists", "using",
                                  "binding_shape", "field_off_shaped", "reshaped", "tuple_element"])
        by_active: dict = {}
        for o in users:
            by_active.setdefault(o.row["active"], []).append(o)
        if form == "projection_shape":
            q = "select (group User { x := <str>$p } by .active) { k := .key.active, n := count(.elements) }"
        elif form == "using":
            q = "select (group User using e := <str>$p, a := .active by a) { k := .key.a, n := count(.elements) }"
        if form in ("projection_shape", "using"):
            rows = [canonical({"k": [k], "n": [len(objs)]}) for k, objs in by_active.items()]
            return Check(q, rows, params=[value], shape=True, family="unread_parameter")
        if form in ("elements_order", "elements_shape"):
            q = ("for g in (group User by .active) union ((select g.elements order by <int64>$p desc) { name })"
                 if form == "elements_order" else
                 "for g in (group User { x := <str>$p } by .active) union ((select g.elements) { name })")
            return Check(q, [canonical({"name": o.row["name"]}) for o in users],
                         params=[3 if form == "elements_order" else value], shape=True, family="unread_parameter")
        if form == "exists":
            who = self.aside.choice(list(NAMES) + ["zz"])
            q = f"select exists (select User {{ x := <str>$p }} filter .name = '{who}' order by <str>$p)"
            return Check(q, [who in NAMES], params=[value], family="unread_parameter")
        k = self.aside.choice([0, 20, 30])
        if form == "field_off_shaped":  # the shape of a sub-select a field is read off
            older = [o for o in users if o.row["age"] is not None and o.row["age"] > k]
            if self.aside.random() < 0.5:
                q = f"select (select User {{ x := <str>$p }} filter .age > {k}).name"
                return Check(q, [o.row["name"] for o in older], params=[value], family="unread_parameter")
            q = f"select sum((select User {{ x := <str>$p }} filter .age > {k}).age)"
            return Check(q, [sum(o.row["age"] for o in older)], params=[value], family="unread_parameter")
        if form == "reshaped":  # an inner shape the outer one replaces
            q = "select (select User { x := <str>$p }) { name }"
            return Check(q, [canonical({"name": o.row["name"]}) for o in users], params=[value], shape=True,
                         family="unread_parameter")
        if form == "tuple_element":  # the elements of a tuple literal other than the one read
            q = self.aside.choice([f"select (<str>$p, {k}).1", f"select (a := {k}, b := <str>$p).a"])
            return Check(q, [k], params=[value], family="unread_parameter")
        q = f"with u := (select User {{ x := <str>$p }} filter .age > {k}) select count(u)"
        return Check(q, [sum(1 for o in users if o.row["age"] is not None and o.row["age"] > k)], params=[value],
                     family="unread_parameter")
    # --- one rule for tests over multi-valued walks and for a statement's sets --------------
    # Walks from an object that may reach several values: through a multi-link or backlink,
    # one step or more, or a single link then one; and walks through two multi-valued steps
    # or a single link then one (which `all` must quantify over every value they reach).
    MANY_WALK = r"(link\.)?(multi|back)(\.(link|multi|back))?"
    DEEP_WALK = r"(multi|back)\.(link\.)?(multi|back)|link\.(multi|back)(\.(link|multi|back))?|(multi|back)\.(multi|back)\.\w+"
    TEST_TEXTS = ("ann", "bob", "cy", "dee", "eve", "hello", "news", "re", "red", "ann@x", "bob@x", "nice")

    def rule_check(self) -> Check:
        """A boolean test over a multi-valued walk standing as a condition is one answer for
        the object, whether some value passes it, and `not` negates that answer (a call, `in`
        a set of one value or of several, a comparison, `!=`, `not in`, `?=`), while a call in
        a shape's value keeps one answer per value; `all` and `any` over walks through several
        multi-valued steps quantify every value the whole walk reaches; at statement level,
        `array_agg` of an expression over a type's paths gathers only values, `??` beside a
        type's path is the set of its values over every row in every form, what is built on it
        answering for each value (as is the branch a conditional chooses by a condition that reads
        no object one by one), two types' paths
        combine pair by pair, and a test over a type's path through a multi-valued step answers once
        per value it reaches."""
        form = self.pick(["negated", "negated", "negated", "quantified", "quantified", "array_agg", "coalesced",
                          "coalesced", "pairs", "walk_values", "walk_values"])
        return getattr(self, "rule_" + form)()

    def multi_test(self, p: X, quantified: bool = False) -> tuple[str, Callable[[list], bool], Callable | None]:
        """A boolean test over the values of `p`: its text, the one answer it gives for a set of
        values (some value passes; `!=` none is equal; `?=` some is equal, none where there are
        none), and the answer for one value where it is one value's test (a call, a comparison,
        `in`, `not in`), for a shape's value and for `all`."""
        r = self.r
        if not quantified and self.chance(0.15):
            # No value to test against: the empty set of the path's type, or a parameter bound to
            # None; `in` it holds of no value, `not in` it of each.
            negated = self.chance(0.6)
            empty = f"<{VEXL_TYPE[p.kind]}>{{}}" if self.chance(0.5) else f"<optional {VEXL_TYPE[p.kind]}>{ABSENT}"
            return (f"{p.text} {'not in' if negated else 'in'} {empty}", lambda vs: negated and bool(vs),
                    lambda v: negated)
        if p.kind == "str":
            form = self.pick(["contains", "starts", "lower_eq", "upper_in", "lower_ne", "upper_not_in", "lower_is",
                              "lt"] if not quantified else ["contains", "eq", "ne", "in", "not_in", "lt"])
            word = self.pick(self.TEST_TEXTS)
            words = sorted({self.pick(self.TEST_TEXTS) for _ in range(r.randint(1, 3))})
            listed = "{" + ", ".join(f"'{w}'" for w in words) + "}"
            upper_listed = "{" + ", ".join(f"'{w.upper()}'" for w in words) + "}"
            needle = self.pick(["e", "b", "y", "re", "n", "@"])
            each = {
                "contains": (f"contains({p.text}, '{needle}')", lambda v: needle in v),
                "starts": (f"str_starts_with({p.text}, '{needle}')", lambda v: v.startswith(needle)),
                "lower_eq": (f"str_lower({p.text}) = '{word}'", lambda v: v.lower() == word),
                "upper_in": (f"str_upper({p.text}) in {upper_listed}", lambda v: v.upper() in [w.upper() for w in words]),
                "upper_not_in": (f"str_upper({p.text}) not in {upper_listed}",
                                 lambda v: v.upper() not in [w.upper() for w in words]),
                "lt": (f"{p.text} < '{word}'", lambda v: v < word),
                "eq": (f"{p.text} = '{word}'", lambda v: v == word),
                "ne": (f"{p.text} != '{word}'", lambda v: v != word),
                "in": (f"{p.text} in {listed}", lambda v: v in words),
                "not_in": (f"{p.text} not in {listed}", lambda v: v not in words),
            }
            if form == "lower_ne":
                return f"str_lower({p.text}) != '{word}'", lambda vs: not any(v.lower() == word for v in vs), None
            if form == "lower_is":
                return f"str_lower({p.text}) ?= '{word}'", lambda vs: any(v.lower() == word for v in vs), None
        else:
            form = self.pick(["gt", "eq", "in", "not_in", "ne"])
            k = self.pick([0, 1, 3, 19, 25, 26, 30, 41, 7, 10])
            ks = sorted({self.pick([1, 3, 19, 25, 30, 41, 7, 10]) for _ in range(r.randint(1, 3))})
            listed = "{" + ", ".join(map(str, ks)) + "}"
            each = {
                "gt": (f"{p.text} + 1 > {k}", lambda v: v + 1 > k),
                "eq": (f"{p.text} = {k}", lambda v: v == k),
                "in": (f"{p.text} in {listed}", lambda v: v in ks),
                "not_in": (f"{p.text} not in {listed}", lambda v: v not in ks),
                "ne": (f"{p.text} != {k}", lambda v: v != k),
            }
            if form == "ne" and not quantified:
                return f"{p.text} != {k}", lambda vs: not any(v == k for v in vs), None
        text, one = each[form]
        return text, (lambda vs: any(one(v) for v in vs)), one

    def rule_negated(self) -> Check:
        t = self.pick(["User", "User", "Post", "Comment", "Tag"])
        p = self.path_like(t, ("str", "int", "int32"), self.MANY_WALK)
        if p is None or p.card != "many":
            return self.rule_negated()
        text, whole, one = self.multi_test(p)
        use = self.pick(["filter", "filter", "twice", "beside", "condition", "value"])
        key = KEY[t]
        if use == "value" and text.startswith(("contains(", "str_starts_with(")):  # a call: an answer per value
            x = X(f"(not {text})", "bool", "many", lambda env: [not one(v) for v in p.ev(env)], "not", (p,))
            return self.shape_check(t, [("f", x)], None, "rule_negated")
        if use == "condition":
            x = X(f"('y' if not ({text}) else 'n')", "str", "one",
                  lambda env: ["n" if whole(p.ev(env)) else "y"], "if", (p,))
            return self.shape_check(t, [("f", x)], None, "rule_negated")
        if use == "twice":
            cond = X(f"not (not ({text}))", "bool", "one", lambda env: [whole(p.ev(env))], "not", (p,))
        elif use == "beside":
            word = self.pick([o.row[key] for o in self.w.all(t)])
            joiner = self.pick(["and", "or"])
            same = (lambda o: o.row[key] != word) if joiner == "and" else (lambda o: o.row[key] == word)
            cond = X(f"not ({text}) {joiner} .{key} {'!=' if joiner == 'and' else '='} '{word}'", "bool", "one",
                     lambda env: [(not whole(p.ev(env)) and same(env.subject)) if joiner == "and"
                                  else (not whole(p.ev(env)) or same(env.subject))], joiner, (p,))
        else:
            cond = X(f"not ({text})", "bool", "one", lambda env: [not whole(p.ev(env))], "not", (p,))
        return self.shape_check(t, [], cond, "rule_negated")

    def rule_quantified(self) -> Check:
        """`all` and `any` over a walk through several multi-valued steps, or one, or over a value
        that may be missing (all of none holds, any of none does not), in a shape or a filter."""
        t = self.pick(["User", "User", "Post", "Comment", "Tag"])
        walk = self.pick(["deep", "deep", "deep", "deep", "one", "optional"])
        steps = {"deep": self.DEEP_WALK, "one": r"(multi|back)", "optional": r"(link(\.link)?)?"}[walk]
        p = self.path_like(t, ("str", "int", "int32"), steps)
        if p is None or p.card != ("opt" if walk == "optional" else "many"):
            return self.rule_quantified()
        fn = self.pick(["all", "all", "all", "any"])
        text, _, one = self.multi_test(p, quantified=True)
        if fn == "any" and f"{p.text} != " in text:  # `!=` of a set is "none is equal", not "some differs"
            return self.rule_quantified()
        quantify = all if fn == "all" else any
        x = X(f"{fn}({text})", "bool", "one", lambda env: [quantify(one(v) for v in p.ev(env))], fn, (p,))
        if walk == "optional" and self.chance(0.3):
            x = X(f"not {x.text}", "bool", "one", lambda env, x=x: [not x.ev(env)[0]], "not", (x,))
        if self.chance(0.5):
            return self.shape_check(t, [], x, "rule_quantified")
        return self.shape_check(t, [("b", x)], None, "rule_quantified")

    def rule_root_path(self, kinds, t: str | None = None, avoid: str | None = None) -> X | None:
        """A path from every object of a type (of `t`, else of one other than `avoid`) to values
        of one of `kinds`: a property, through a single link, or through a multi-valued step."""
        root = t or self.pick(r for r in ("User", "Post", "Comment", "Tag") if r != avoid)
        return self.path(None, kinds, root=root, depth=self.pick([0, 0, 1, 1, 2]))

    def rule_array_agg(self) -> Check:
        kind = self.pick(["int", "str"])
        x = self.rule_root_path([kind] if kind == "str" else ["int", "int32"])
        if x is None:
            return self.rule_array_agg()
        if kind == "str":
            text, fn = self.pick([(f"str_upper({x.text})", str.upper), (f"len({x.text})", len),
                                  (f"{x.text} ++ '!'", lambda v: v + "!")])
        else:
            k = self.pick([1, 2, 20, 30])
            text, fn = self.pick([(f"{x.text} + {k}", lambda v: v + k), (f"-{x.text}", lambda v: -v),
                                  (f"{x.text} > {k}", lambda v: v > k), (f"<str>{x.text}", str),
                                  (f"{x.text} * 2", lambda v: v * 2)])
        values = [fn(v) for v in x.ev(self.env())]
        if self.chance(0.3):
            text, values = f"distinct ({text})", list(set(values))
        agg = self.pick(["array_agg", "array_agg", "array_agg", "count"])
        answer = values if agg == "array_agg" else len(values)
        return Check(f"select {agg}({text})", [canonical(answer)], family="rule_array_agg")

    def rule_coalesced(self) -> Check:
        kind = self.pick(["int", "int", "str"])
        x = self.rule_root_path([kind] if kind == "str" else ["int", "int32"])
        if x is None:
            return self.rule_coalesced()
        other = self.literal(kind if kind == "str" else "int")
        values = x.ev(self.env()) or other.ev(None)
        coalesced = f"({x.text} ?? {other.text})"
        form = self.pick(["alone", "op", "op", "negated", "distinct", "count_distinct", "count", "sum", "array_agg",
                          "compared", "condition", "two_types", "two_paths", "chosen"] if kind == "int" else
                         ["alone", "upper", "concat", "distinct", "count_distinct", "array_agg", "compared"])
        if form == "alone":
            return Check(f"select {coalesced[1:-1]}", [canonical(v) for v in values], family="rule_coalesced")
        if form in ("op", "upper", "concat", "negated"):
            k = self.pick([1, 2, 10])
            text, fn = {"op": (f"{coalesced} + {k}", lambda v: v + k), "negated": (f"-{coalesced}", lambda v: -v),
                        "upper": (f"str_upper({coalesced})", str.upper),
                        "concat": (f"{coalesced} ++ '!'", lambda v: v + "!")}[form]
            return Check(f"select {text}", [canonical(fn(v)) for v in values], family="rule_coalesced")
        if form == "distinct":
            return Check(f"select distinct {coalesced}", [canonical(v) for v in set(values)], family="rule_coalesced")
        if form in ("count_distinct", "count", "sum", "array_agg"):
            arg = f"distinct {coalesced}" if form == "count_distinct" else coalesced
            answer = {"count_distinct": lambda: len(set(values)), "count": lambda: len(values),
                      "sum": lambda: sum(values), "array_agg": lambda: values}[form]()
            name = "count" if form == "count_distinct" else form
            return Check(f"select {name}({arg})", [canonical(answer)], family="rule_coalesced")
        if form in ("compared", "condition"):
            # What is built on the set answers for each of its values, one row each.
            k = self.literal(kind if kind == "str" else "int")
            op = self.pick(["=", ">", "<="])
            holds = [compare(op, v, k.ev(None)[0]) for v in values]
            if form == "compared":
                return Check(f"select {coalesced} {op} {k.text}", holds, family="rule_coalesced")
            return Check(f"select 'y' if {coalesced} {op} {k.text} else 'n'", ["y" if h else "n" for h in holds],
                         family="rule_coalesced")
        if form == "chosen":  # a conditional whose condition reads no object one by one: a branch's set whole
            # (The statement reads no type the condition tests one by one elsewhere: it would test
            # that object's values then.)
            y = self.rule_root_path(["int", "int32"])
            others = [r for r in ("User", "Post", "Tag") if y and r not in (x.text.split(".")[0], y.text.split(".")[0])]
            z = others and self.rule_root_path(["int", "int32"], t=self.pick(others))
            if not z:
                return self.rule_coalesced()
            guard = self.pick(["true", "false", "exists Comment.parent", "exists Comment.parent.parent"])
            holds = {"true": True, "false": False, "exists Comment.parent": True,
                     "exists Comment.parent.parent": False}[guard]
            chosen = x.ev(self.env()) if holds else y.ev(self.env())
            return Check(f"select ({x.text} if {guard} else {y.text}) - {z.text}",
                         cross(lambda a, b: a - b, chosen, z.ev(self.env())), family="rule_coalesced")
        y = self.rule_root_path(["int", "int32"], t=x.text.split(".")[0] if form == "two_paths" else None,
                                avoid=x.text.split(".")[0])
        if y is None:
            return self.rule_coalesced()
        if form == "two_paths":  # `??` of two paths: the first's values over every row, else the second's
            return Check(f"select {x.text} ?? {y.text}", [canonical(v) for v in x.ev(self.env()) or y.ev(self.env())],
                         family="rule_coalesced")
        j = self.literal("int")
        other_values = y.ev(self.env()) or j.ev(None)
        return Check(f"select {coalesced} + ({y.text} ?? {j.text})", cross(lambda a, b: a + b, values, other_values),
                     family="rule_coalesced")

    def rule_pairs(self) -> Check:
        kind = self.pick(["int", "int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        x = self.rule_root_path(kinds)
        y = x and self.rule_root_path(kinds, avoid=x.text.split(".")[0])
        if x is None or y is None:
            return self.rule_pairs()
        op = self.pick(["=", "!=", "<", ">=", "in"] + (["++"] if kind == "str" else ["+", "-"]))
        sx, sy = x.ev(self.env()), y.ev(self.env())
        if op == "in":  # the set `in` tests against is read whole: one answer per left value
            return Check(f"select {x.text} in {y.text}", [v in sy for v in sx], family="rule_pairs")
        fn = BINARY.get(op) or (lambda a, b, op=op: compare(op, a, b))
        text, rows = f"{x.text} {op} {y.text}", cross(fn, sx, sy)
        if op in ("=", "!=", "<", ">=") and self.chance(0.3):
            text, rows = f"not ({text})", [not v for v in rows]
        return Check(f"select {text}", [canonical(v) for v in rows], family="rule_pairs")

    def rule_walk_values(self) -> Check:
        """At statement level a call or an operator over a type's path through a multi-valued step,
        compared with a value, gives one answer per value the path reaches (negated, beside a
        written truth value under `and`/`or`, quantified or counted too), and two reads of one
        multi-link or backlink step read the same element."""
        kind = self.pick(["int", "str"])
        p = self.rule_root_path([kind] if kind == "str" else ["int", "int32"])
        if p is None or not p.root_many:
            return self.rule_walk_values()
        if kind == "str":
            w = self.pick(self.TEST_TEXTS)
            k = self.pick([2, 3])
            text, one = self.pick([(f"str_upper({p.text}) = '{w.upper()}'", lambda v: v.upper() == w.upper()),
                                   (f"len({p.text}) > {k}", lambda v: len(v) > k),
                                   (f"{p.text} ++ '!' != '{w}!'", lambda v: v != w)])
        else:
            k = self.pick([1, 3, 19, 25, 30, 41])
            text, one = self.pick([(f"{p.text} + 1 > {k}", lambda v: v + 1 > k), (f"-{p.text} < -{k}", lambda v: v > k),
                                   (f"{p.text} * 2 = {2 * k}", lambda v: v == k)])
        values = p.ev(self.env())
        answers = [one(v) for v in values]
        form = self.pick(["alone", "not", "and", "or", "same", "all", "any", "count"])
        if form == "same" and p.op in ("path:root.multi.prop", "path:root.back.prop"):
            k2 = self.pick([3, 4]) if kind == "str" else self.pick([20, 30, 40])
            second, two = ((f"len({p.text}) < {k2}", lambda v: len(v) < k2) if kind == "str" else
                           (f"{p.text} < {k2}", lambda v: v < k2))
            joiner = self.pick(["and", "or"])
            rows = [(one(v) and two(v)) if joiner == "and" else (one(v) or two(v)) for v in values]
            return Check(f"select {text} {joiner} {second}", rows, family="rule_walk_values")
        if form == "not":
            return Check(f"select not ({text})", [not a for a in answers], family="rule_walk_values")
        if form in ("and", "or"):
            b = self.chance(0.5)
            rows = [(a and b) if form == "and" else (a or b) for a in answers]
            return Check(f"select ({text}) {form} {'true' if b else 'false'}", rows, family="rule_walk_values")
        if form in ("all", "any"):
            quantify = all if form == "all" else any
            return Check(f"select {form}({text})", [quantify(answers)], family="rule_walk_values")
        if form == "count":
            return Check(f"select count({text})", [len(answers)], family="rule_walk_values")
        return Check(f"select {text}", answers, family="rule_walk_values")

    # --- a statement's rows over `??` beside a type's path, and over a call's rows --------
    # `??` beside a type's path is that path's values over every row (the other side where
    # there is none), and what is built on it answers for each value, one row each, unless a
    # filter or ordering reads that type's objects one by one: each object's own then. A type's
    # path compared with the rows of a call compares every pair; `in` the rows is per value.
    def row_check(self) -> Check:
        form = self.pick(["coalesced_values", "coalesced_values", "coalesced_per_object", "unpacked_pairs"])
        return getattr(self, "row_" + form)()

    def row_coalesced_values(self) -> Check:
        kind = self.pick(["int", "int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        x = self.rule_root_path(kinds)
        if x is None:
            return self.row_coalesced_values()
        root = x.text.split(".")[0]
        other = self.literal(kind if kind == "str" else "int")
        values = x.ev(self.env()) or other.ev(None)
        coalesced = f"({x.text} ?? {other.text})"
        k = self.literal(kind if kind == "str" else "int")
        op = self.pick(["=", "!=", ">", "<="])
        answers = [compare(op, v, k.ev(None)[0]) for v in values]
        test = f"{coalesced} {op} {k.text}"
        form = self.pick(["compared", "negated", "condition", "logic", "clauses", "two_types"])
        if form == "compared":
            return Check(f"select {test}", answers, family="row_coalesced_values")
        if form == "negated":
            return Check(f"select not ({test})", [not a for a in answers], family="row_coalesced_values")
        if form == "condition":
            return Check(f"select 'y' if {test} else 'n'", ["y" if a else "n" for a in answers],
                         family="row_coalesced_values")
        if form == "logic":
            b = self.chance(0.5)
            joiner = self.pick(["and", "or"])
            rows = [(a and b) if joiner == "and" else (a or b) for a in answers]
            return Check(f"select ({test}) {joiner} {'true' if b else 'false'}", rows, family="row_coalesced_values")
        if form == "clauses":
            # A filter that reads no object of the path's type one by one: `true`, or one over
            # another type, which holds when some object of it passes.
            other_type = self.pick([t for t in ("User", "Post", "Tag") if t != root])
            key = KEY[other_type]
            wanted = self.pick([o.row[key] for o in self.w.all(other_type)] + ["zz"])
            clause, keeps = self.pick([("true", True),
                                       (f"{other_type}.{key} = '{wanted}'",
                                        any(o.row[key] == wanted for o in self.w.all(other_type)))])
            return Check(f"select {test} filter {clause}", answers if keeps else [], family="row_coalesced_values")
        y = self.rule_root_path(kinds, avoid=root)
        if y is None:
            return self.row_coalesced_values()
        j = self.literal(kind if kind == "str" else "int")
        other_values = y.ev(self.env()) or j.ev(None)
        return Check(f"select {coalesced} {op} ({y.text} ?? {j.text})",
                     cross(lambda a, c: compare(op, a, c), values, other_values), family="row_coalesced_values")

    def row_coalesced_per_object(self) -> Check:
        t = self.pick(["User", "User", "Post", "Comment", "Tag"])
        kind = self.pick(["int", "str"])
        x = self.path(t, ["int", "int32"] if kind == "int" else ["str"], depth=self.pick([0, 0, 1, 2]))
        if x is None:
            return self.row_coalesced_per_object()
        other = self.literal(kind if kind == "str" else "int")
        key = KEY[t]
        objs = self.w.all(t)

        def own(o: Obj) -> list:
            return x.ev(Env(self.w, o)) or other.ev(None)

        value = f"{t}{x.text} ?? {other.text}"
        fn = lambda v: v  # noqa: E731
        if kind == "int" and self.chance(0.4):
            value, fn = f"({value}) + 1", (lambda v: v + 1)
        if self.chance(0.5):
            o = self.pick(objs)
            return Check(f"select {value} filter {t}.{key} = '{o.row[key]}'", [canonical(fn(v)) for v in own(o)],
                         family="row_coalesced_per_object")
        desc = self.chance(0.5)
        objs = sorted(objs, key=lambda o: o.row[key], reverse=desc)
        rows = [canonical(fn(v)) for o in objs for v in own(o)]
        # The values one object reaches through a multi-valued step come in no order of their own.
        return Check(f"select {value} order by {t}.{key}{' desc' if desc else ''}", rows, ordered=x.card != "many",
                     family="row_coalesced_per_object")

    def row_unpacked_pairs(self) -> Check:
        kind = self.pick(["int", "int", "str"])
        x = self.rule_root_path([kind] if kind == "str" else ["int", "int32"])
        if x is None:
            return self.row_unpacked_pairs()
        pool = [1, 7, 10, 19, 25, 30, 41] if kind == "int" else list(NAMES) + ["Hello", "red", "x"]
        items = self.r.sample(pool, self.r.randint(0, 3))
        array = f"array_unpack(<array<{VEXL_TYPE[kind]}>>[{', '.join(lit(v, kind).text for v in items)}])"
        values = x.ev(self.env())
        op = self.pick(["=", "!=", "<", ">=", "in", "not in"])
        if op in ("in", "not in"):  # the rows `in` tests against are whole for each value
            return Check(f"select {x.text} {op} {array}", [(v in items) != (op == "not in") for v in values],
                         family="row_unpacked_pairs")
        if self.chance(0.5):
            text, rows = f"{x.text} {op} {array}", cross(lambda a, b: compare(op, a, b), values, items)
        else:
            text, rows = f"{array} {op} {x.text}", cross(lambda a, b: compare(op, a, b), items, values)
        if self.chance(0.3):
            text, rows = f"not ({text})", [not v for v in rows]
        return Check(f"select {text}", rows, family="row_unpacked_pairs")

    # --- arrays and tuples with an element that has no value ------------------------------
    # An array or tuple with an element that has no value (a parameter bound to None, the empty
    # set, a binding of it, a sub-select that finds none, a property that is missing) has no
    # value: a statement of it gives no row, a call of it or an element read off it has none,
    # `??` gives the other side; a list bound whole as one parameter keeps its missing element.
    def collection_element(self, kind: str, form: str) -> tuple[str, object]:
        """An element of an array or tuple literal (`lit`, `absent`, `empty` or
        `subselect`) and its value, None where it has none."""
        if form == "lit":
            x = self.literal(kind)
            return x.text, x.ev(None)[0]
        if form == "absent":
            return absent(kind).text, None
        if form == "empty":
            return f"<{VEXL_TYPE[kind]}>{{}}", None
        who = self.pick(list(NAMES) + ["zz"])
        prop = "age" if kind == "int" else "email"
        found = [o.row[prop] for o in self.w.all("User") if o.row["name"] == who]
        return f"(select User filter .name = '{who}').{prop}", found[0] if found else None

    def collection_check(self) -> Check:
        kind = self.pick(["int", "str"])
        t = VEXL_TYPE[kind]
        bindings = []

        def element():
            form = self.pick(["lit", "lit", "absent", "empty", "subselect", "binding"])
            if form != "binding":
                return self.collection_element(kind, form)
            name = f"b{len(bindings)}"
            bound = self.pick([f"<{t}>{{}}", self.literal(kind).text])
            bindings.append(f"{name} := {bound}")
            return name, None if bound.endswith("{}") else (int(bound) if kind == "int" else bound[1:-1])

        tuple_form = self.chance(0.35)
        # A tuple has two elements at least: `(x)` is x itself.
        elements = [element() for _ in range(self.r.randint(2 if tuple_form else 1, 3))]
        texts = [e[0] for e in elements]
        values = [e[1] for e in elements]
        whole = None if any(v is None for v in values) else values
        prefix = f"with {', '.join(bindings)} " if bindings else ""
        built = f"({', '.join(texts)})" if tuple_form else f"[{', '.join(texts)}]"
        uses = ["value", "element", "length"] if tuple_form else ["value", "element", "length", "coalesce", "unpack"]
        use = self.pick(uses)
        if use == "value":
            return Check(f"{prefix}select {built}", [canonical(whole)] if whole is not None else [], family="collection_value")
        if use == "element":
            at = self.r.randrange(len(values))
            q = f"{prefix}select {built}.{at}" if tuple_form else f"{prefix}select {built}[{at}]"
            return Check(q, [canonical(whole[at])] if whole is not None else [],
                         family="collection_element")
        if use == "length":
            if tuple_form:  # a tuple's length is the count of one tuple
                return Check(f"{prefix}select count({built})", [1 if whole is not None else 0],
                             family="collection_length")
            return Check(f"{prefix}select len({built})", [len(whole)] if whole is not None else [],
                         family="collection_length")
        if use == "coalesce":
            k = self.literal(kind)
            chosen = whole if whole is not None else [k.ev(None)[0]]
            return Check(f"{prefix}select {built} ?? [{k.text}]", [canonical(chosen)], family="collection_coalesce")
        return Check(f"{prefix}select array_unpack({built})", [canonical(v) for v in whole or []],
                     family="collection_unpack")

    # --- arrays and tuples over sets -------------------------------------------------------
    # At statement level an array over a set (a with-binding of none, one or several values, a
    # sub-select, a set-returning call) is one array per value, read alone, element by element,
    # counted, tested, measured and compared per array, beside a literal, in a tuple and in a
    # loop's body; a tuple holding such a set is one tuple per value (none for an empty set),
    # counted, tested and compared per tuple, nested or named; in a shape an array's element is
    # one value (a binding or sub-select of one value, or none: no array), and a tuple of a
    # set-returning call under `count` or `exists` reads its rows once.
    def collection_set(self, at_most_one: bool = False, forms=None) -> tuple[str, str, list[int]]:
        """A set of integers: (the `with` clause it needs, the set as written, its values)."""
        users = self.w.all("User")
        if at_most_one or self.chance(0.5):
            who = self.pick(list(NAMES) + ["zz"])
            cond, chosen = f".name = '{who}'", [u for u in users if u.row["name"] == who]
        else:
            k = self.pick([18, 26, 35, 50])
            cond, chosen = f".age > {k}", [u for u in users if u.row["age"] is not None and u.row["age"] > k]
        values = [u.row["age"] for u in chosen if u.row["age"] is not None]
        form = self.pick(forms or (["binding", "subselect"] if at_most_one else ["binding", "subselect", "unpack"]))
        if form == "binding":
            return f"with a := (select User filter {cond}).age ", "a", values
        if form == "subselect":
            return "", f"(select User filter {cond}).age", values
        items = self.r.sample([1, 25, 30, 41], self.r.randint(0, 3))
        return "", f"array_unpack(<array<int64>>[{', '.join(map(str, items))}])", items

    def set_collection_check(self) -> Check:
        form = self.pick(["array", "array", "tuple", "tuple", "shape"])
        return getattr(self, "set_collection_" + form)()

    def set_collection_array(self) -> Check:
        prefix, s, values = self.collection_set()
        k = self.pick([1, 30, 41])
        use = self.pick(["alone", "beside", "element", "count", "exists", "length", "compare", "tuple", "loop",
                         "coalesce"])
        family = "set_collection_array"
        if use == "alone":
            return Check(f"{prefix}select [{s}]", [canonical([v]) for v in values], family=family)
        if use == "beside":
            return Check(f"{prefix}select [{k}, {s}]", [canonical([k, v]) for v in values], family=family)
        if use == "element":
            if self.chance(0.5):
                return Check(f"{prefix}select [{s}][0]", [canonical(v) for v in values], family=family)
            return Check(f"{prefix}select [{k}, {s}][1] - {k}", [v - k for v in values], family=family)
        if use == "count":
            return Check(f"{prefix}select count([{s}])", [len(values)], family=family)
        if use == "exists":
            return Check(f"{prefix}select exists [{s}]", [bool(values)], family=family)
        if use == "length":
            return Check(f"{prefix}select len([{s}, {k}])", [2 for _ in values], family=family)
        if use == "compare":
            op = self.pick(["=", "!="])
            return Check(f"{prefix}select [{s}] {op} [{k}]", [compare(op, v, k) for v in values], family=family)
        if use == "tuple":
            return Check(f"{prefix}select ([{s}], 'x')", [canonical([[v], "x"]) for v in values], family=family)
        if use == "loop":
            return Check(f"{prefix}for x in {{1, 2}} union (select [{s}, x])",
                         [canonical([v, x]) for x in (1, 2) for v in values], family=family)
        return Check(f"{prefix}select [{s}] ?? [{k}]", [canonical([v]) for v in values] or [canonical([k])],
                     family=family)

    def set_collection_tuple(self) -> Check:
        prefix, s, values = self.collection_set()
        k = self.pick([1, 30, 41])
        named = self.chance(0.3)
        inner = f"(a := -3, b := {s})" if named else f"(-3, {s})"
        use = self.pick(["count", "exists", "compare", "compare_nested", "compare_two"])
        family = "set_collection_tuple"
        if use == "count":
            return Check(f"{prefix}select count(({inner}, 'x'))", [len(values)], family=family)
        if use == "exists":
            return Check(f"{prefix}select exists ({inner}, 'x')", [bool(values)], family=family)
        if use == "compare":
            op = self.pick(["=", "!="])
            return Check(f"{prefix}select ({s}, 1) {op} ({k}, 1)", [compare(op, v, k) for v in values],
                         family=family)
        if use == "compare_nested":
            return Check(f"{prefix}select ((-3, {s}), 'x') = ((-3, {k}), 'x')", [v == k for v in values],
                         family=family)
        # Two such tuples: one answer per pair of their values.
        _, s2, values2 = self.collection_set(forms=["subselect", "unpack"])
        return Check(f"{prefix}select ({s}, 1) = ({s2}, 1)", cross(lambda a, b: a == b, values, values2),
                     family=family)

    def set_collection_shape(self) -> Check:
        who = self.pick(NAMES)
        family = "set_collection_shape"
        if self.chance(0.3):  # a set-returning call's rows, read once
            items = self.r.sample([1, 2, 3], self.r.randint(0, 3))
            s = f"array_unpack(<array<int64>>[{', '.join(map(str, items))}])"
            return Check(f"select User {{ name, c := count(({s}, 'x')), e := exists ({s}, 1) }} filter .name = '{who}'",
                         [canonical({"name": who, "c": len(items), "e": bool(items)})], shape=True, family=family)
        prefix, s, values = self.collection_set(at_most_one=True)
        one = values[0] if values else None
        use = self.pick(["array", "element", "length"])
        if use == "array":
            field, value = f"[{s}, 1]", None if one is None else [one, 1]
        elif use == "element":
            field, value = f"[{s}][0]", one
        else:
            field, value = f"len([{s}])", None if one is None else 1
        return Check(f"{prefix}select User {{ name, t := {field} }} filter .name = '{who}'",
                     [canonical({"name": who, "t": value})], shape=True, family=family)

    # --- what a value's type and a missing value decide ------------------------------------
    # `//` of two integers is an integer, floored, however each operand is written (an element
    # of an array, a bound of a range, a call's declared integer, `??`, a conditional, a
    # sub-select, a cast, an element of a tuple binding); `??` beside a type's path where
    # neither side has a value, read per object for a filter or an ordering, gives no row for
    # that object; an array or tuple nested in another with an element that has no value (or a
    # sub-select of several values' place) has no value, also under `exists` and read off a
    # `with` binding.
    def loop_link_check(self) -> Check:
        """Nested inserts and selects in a loop body's link values (scan_loop_links.py)."""
        from scan_loop_links import content_check

        return content_check(self)

    def typed_check(self) -> Check:
        form = self.pick(["integer_division", "integer_division", "integer_division_in_shape",
                          "coalesced_nothing", "coalesced_nothing", "nested_collection", "nested_collection"])
        return getattr(self, "typed_" + form)()

    # (text over {v}, an integer; its value for v), each an integer the language types as one.
    INTEGER_FORMS = (
        ("array_get([{v}], 0)", lambda v: v),
        ("array_get([<int32>{v}, 1], 0)", lambda v: v),
        ("[1, {v}][-1]", lambda v: v),
        ("[{v}, 1][0:1][0]", lambda v: v),
        ("array_agg({{{v}, 1}})[0]", lambda v: v),
        ("array_get(array_agg({{{v}, 1}}), 0)", lambda v: v),
        ("array_reverse([{v}, 1])[1]", lambda v: v),
        ("range_get_lower(range({v}, {v} + 50))", lambda v: v),
        ("range_get_upper(range({v} - 50, {v}))", lambda v: v),
        ("range_get_lower(multirange([range({v}, {v} + 5)]))", lambda v: v),
        ("max(array_unpack([{v}, -100]))", lambda v: v),
        ("min({{{v}, 100}})", lambda v: v),
        ("(array_get([{v}], 3) ?? array_get([{v}], 0))", lambda v: v),
        ("(array_get([{v}], 0) if {v} > -1000 else 0)", lambda v: v),
        ("(select array_get([{v}], 0))", lambda v: v),
        ("<int32>'{v}'", lambda v: v),
        ("<int16>({v})", lambda v: v),
        ("math::abs(array_get([{v}], 0))", abs),
        ("(-array_get([{v}], 0))", lambda v: -v),
        ("(array_get([{v}], 0), 'x').0", lambda v: v),
        ("(a := array_get([{v}], 0)).a", lambda v: v),
        ("len(str_repeat('ab', math::abs({v})))", lambda v: 2 * abs(v)),
    )

    def integer_operand(self, v: int) -> tuple[str, int]:
        text, fn = self.pick(self.INTEGER_FORMS)
        return text.format(v=v), fn(v)

    def typed_integer_division(self) -> Check:
        v = self.pick([-29, -20, -7, 13, 20, 29])
        a, av = self.integer_operand(v)
        k = self.pick([2, 3, 7, -2, -3, -7])
        if self.chance(0.3):
            d, kv = self.integer_operand(k)
            if kv == 0:
                d, kv = str(k), k
        else:
            d, kv = str(k), k
        form = self.pick(["value", "value", "binding", "tuple_binding"])
        if form == "binding":
            return Check(f"with a := {a} select a // {d}", [av // kv], integers=True, family="integer_division")
        if form == "tuple_binding":
            return Check(f"with t := ({a} + 0, 'x') select t.0 // {d}", [av // kv], integers=True,
                         family="integer_division")
        return Check(f"select {a} // {d}", [av // kv], integers=True, family="integer_division")

    def typed_integer_division_in_shape(self) -> Check:
        prop = self.pick(["age", "level"])
        k = self.pick([2, 3, 7, -2, -3, -7])
        text, fn = self.pick([("array_get([.{p}], 0)", lambda v: v), ("[.{p}, 1][0]", lambda v: v),
                              ("(.{p} ?? 0)", lambda v: 0 if v is None else v),
                              ("(array_get([.{p}], 0) if true else 0)", lambda v: v),
                              ("<int32>array_get([.{p}], 0)", lambda v: v)])
        users = self.w.all("User")
        rows = []
        for o in users:
            value = fn(o.row[prop])
            rows.append(canonical({"name": o.row["name"], "q": [] if value is None else [value // k]}))
        return Check(f"select User {{ name, q := {text.format(p=prop)} // {k} }}", rows, shape=True,
                     integers=True, family="integer_division")

    def typed_coalesced_nothing(self) -> Check:
        t = self.pick(["User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        x = self.path(t, ["int", "int32"] if kind == "int" else ["str"], many=False, depth=self.pick([0, 0, 1]))
        if x is None:
            return self.typed_coalesced_nothing()
        key = KEY[t]
        vexl_type = VEXL_TYPE[x.kind]
        default = self.pick([absent(x.kind).text, f"<{vexl_type}>{{}}", f"{t}{x.text}"])
        value = f"{t}{x.text} ?? {default}"
        fn = lambda v: v  # noqa: E731
        wrap = self.pick(["none", "operator", "compared", "negated"])
        if wrap == "operator":
            value, fn = ((f"({value}) + 1", lambda v: v + 1) if kind == "int" else
                         (f"({value}) ++ '!'", lambda v: v + "!"))
        elif wrap in ("compared", "negated"):
            k = self.literal(x.kind if kind == "str" else "int").ev(None)[0]
            op = self.pick(["=", "!=", ">", "<="])
            value, fn = f"({value}) {op} {lit(k, 'str' if kind == 'str' else 'int').text}", (lambda v: compare(op, v, k))
            if wrap == "negated":
                value, fn = f"not ({value})", (lambda v, f=fn: not f(v))
        objs = self.w.all(t)
        own = {o.id: x.ev(Env(self.w, o)) for o in objs}
        if self.chance(0.5):
            chosen = self.r.sample(objs, self.r.randint(1, 2))
            names = ", ".join(lit(o.row[key], "str").text for o in chosen)
            return Check(f"select {value} filter {t}.{key} in {{{names}}}",
                         [canonical(fn(v)) for o in chosen for v in own[o.id]], family="coalesced_nothing")
        desc = self.chance(0.5)
        objs = sorted(objs, key=lambda o: o.row[key], reverse=desc)
        return Check(f"select {value} order by {t}.{key}{' desc' if desc else ''}",
                     [canonical(fn(v)) for o in objs for v in own[o.id]], ordered=True, family="coalesced_nothing")

    def typed_nested_collection(self) -> Check:
        kind = self.pick(["int", "str"])

        def element():
            return self.collection_element(kind, self.pick(["lit", "lit", "absent", "empty", "subselect"]))

        def whole(values):
            return None if any(v is None for v in values) else list(values)

        # An array inside a tuple, or tuples (of an element and a literal) inside an array.
        if self.chance(0.5):
            inner = [element() for _ in range(self.r.randint(1, 2))]
            outer = element()
            built = f"([{', '.join(e[0] for e in inner)}], {outer[0]})"
            parts = [whole([e[1] for e in inner]), outer[1]]
            value = whole(parts)
            tuple_form = True
        else:
            inner = [(element(), self.r.randint(1, 3)) for _ in range(self.r.randint(1, 2))]
            built = "[" + ", ".join(f"({e[0]}, {n})" for e, n in inner) + "]"
            value = whole([whole([e[1], n]) for e, n in inner])
            tuple_form = False
        use = self.pick(["value", "exists", "binding_element"] if tuple_form else ["value", "exists", "length"])
        if use == "value":
            return Check(f"select {built}", [canonical(value)] if value is not None else [],
                         family="nested_collection")
        if use == "exists":
            return Check(f"select exists {built}", [value is not None], family="nested_collection")
        if use == "length":
            return Check(f"select len({built})", [len(value)] if value is not None else [],
                         family="nested_collection")
        # An array read off a binding of tuples over sets would be a set of arrays, refused.
        at = 1 if "select" in built else self.r.randrange(2)
        return Check(f"with b := {built} select b.{at}", [canonical(value[at])] if value is not None else [],
                     family="nested_collection")

    # --- orderings by `??` with a sub-select; aggregates of one value -------------------------
    # An ordering by a `??` chain (or a conditional) over a user's paths, its link's, a parameter
    # bound to None and sub-selects that find a value or none, under each direction and placement
    # of empty keys: an empty key sorts last unless `empty first` is written, whatever the
    # direction. An aggregate in a shape, a nested shape or a filter over one value read from the
    # object (a `??` chain, an array, a link property's `??`) aggregates a set of at most one
    # element: none is the empty set, an array one element.
    def order_aggregate_check(self) -> Check:
        form = self.pick(["order", "order", "order", "order_conditional", "aggregate_shape", "aggregate_shape",
                          "aggregate_filter", "aggregate_filter", "aggregate_nested"])
        return getattr(self, "one_value_" + form)()

    ONE_VALUE_PROPS = {"int": ("age", "age", "level"), "str": ("email",), "float": ("score",)}

    def one_value_operand(self, kind: str, subselect: bool) -> tuple[str, Callable[[Obj], object]]:
        """A value read from a user, none where it has none: its text, and its value for a user."""
        prop = self.pick(self.ONE_VALUE_PROPS[kind])
        if subselect:
            who = self.pick(list(NAMES) + ["zz", "zz"])
            found = [o.row[prop] for o in self.w.all("User") if o.row["name"] == who]
            v = found[0] if found else None
            return f"(select User filter .name = '{who}').{prop}", lambda o, v=v: v
        form = self.pick(["own", "own", "link", "absent", "literal"])
        if form == "own":
            return f".{prop}", lambda o: o.row[prop]
        if form == "link":
            def via(o):
                reached = self.w.follow(o, "best_friend")
                return reached[0].row[prop] if reached else None
            return f".best_friend.{prop}", via
        if form == "absent":
            return absent(kind).text, lambda o: None
        v = self.literal(kind).ev(None)[0]
        return lit(v, kind).text, lambda o, v=v: v

    def one_value_chain(self, kind: str, subselects: bool | None) -> tuple[str, Callable[[Obj], object]]:
        """`a ?? b [?? c]`: one operand at least a sub-select where `subselects` asks for one,
        none where it is None."""
        n = self.r.randint(2, 3)
        at = self.r.randrange(n) if subselects else -1
        parts = [self.one_value_operand(kind, i == at or (subselects is not None and self.chance(0.2)))
                 for i in range(n)]

        def value(o):
            return next((v for v in (fn(o) for _, fn in parts) if v is not None), None)

        return " ?? ".join(text for text, _ in parts), value

    def one_value_ordering(self, key: str) -> tuple[str, bool, bool]:
        direction = self.pick(["", " asc", " desc"])
        empty = self.pick(["", " empty first", " empty last"])
        return f"{key}{direction}{empty}", direction == " desc", empty == " empty first"

    def one_value_ordered(self, key_text: str, key_of: Callable[[Obj], object], family: str) -> Check:
        item, desc, empty_first = self.one_value_ordering(key_text)
        users = self.w.all("User")
        source = "User"
        prefix = ""
        if self.chance(0.25):
            prefix, source = "with u := (select User) ", "u"
        cond = ""
        if self.chance(0.3):
            kept = self.r.sample(list(NAMES), self.r.randint(2, 4))
            cond = " filter .name in {" + ", ".join(f"'{n}'" for n in kept) + "}"
            users = [o for o in users if o.row["name"] in kept]
        present = sorted((o for o in users if key_of(o) is not None), key=lambda o: o.row["name"])
        present.sort(key=key_of, reverse=desc)  # stable: equal keys stay in name order
        empty = sorted((o for o in users if key_of(o) is None), key=lambda o: o.row["name"])
        ordered = empty + present if empty_first else present + empty
        query = f"{prefix}select {source} {{ name }}{cond} order by {item} then .name"
        if self.chance(0.3):
            n = self.r.randint(1, 4)
            ordered = ordered[:n]
            query += f" limit {n}"
        return Check(query, [canonical({"name": o.row["name"]}) for o in ordered], ordered=True, shape=True,
                     family=family)

    def one_value_order(self) -> Check:
        kind = self.pick(["int", "int", "str", "str", "float"])
        text, value = self.one_value_chain(kind, True)
        return self.one_value_ordered(text, value, "order_by_coalesce")

    def one_value_order_conditional(self) -> Check:
        kind = self.pick(["int", "str"])
        a, av = self.one_value_operand(kind, self.chance(0.5))
        b, bv = self.one_value_operand(kind, True)
        if self.chance(0.5):
            a, av, b, bv = b, bv, a, av
        k = self.pick([20, 26, 35])

        # A condition of one value: where it has none the branch taken is not settled here.
        def value(o):
            return av(o) if (o.row["age"] or 0) > k else bv(o)

        return self.one_value_ordered(f"{a} if (.age ?? 0) > {k} else {b}", value, "order_by_conditional")

    # (text over {p}, a property of `kind`, or none; the array's value from that property's)
    ONE_VALUE_ARRAYS = (
        ("[.age]", lambda o: None if o.row["age"] is None else [o.row["age"]]),
        ("[.age, 7]", lambda o: None if o.row["age"] is None else [o.row["age"], 7]),
        ("[1, 1]", lambda o: [1, 1]),
        ("str_split(.name, 'n')", lambda o: o.row["name"].split("n")),
        ("[.email ?? .name]", lambda o: [o.row["email"] or o.row["name"]]),
    )

    def one_value_argument(self) -> tuple[str, str, Callable[[Obj], object]]:
        """An aggregate's argument of one value read from a user: its text, kind and value."""
        kind = self.pick(["int", "int", "int", "str", "bool", "array", "array"])
        if kind == "array":
            text, fn = self.pick(self.ONE_VALUE_ARRAYS)
            return text, kind, fn
        if kind == "bool":
            # Without a sub-select: a comparison with a set is no value of one object's.
            a, av = self.one_value_chain("int", None)
            k = self.pick([20, 26, 35])
            b = self.chance(0.5)
            return (f"(({a}) > {k}) ?? {lit(b, 'bool').text}", kind,
                    lambda o: b if av(o) is None else av(o) > k)
        if kind == "str" and self.chance(0.5):
            return ".email ?? .name", kind, lambda o: o.row["email"] or o.row["name"]
        text, fn = self.one_value_chain(kind, self.chance(0.4))
        return text, kind, fn

    AGGREGATES_OF = {"int": ("count", "sum", "sum", "min", "max", "math::mean", "array_agg"),
                     "str": ("count", "min", "max", "array_agg"), "bool": ("all", "any", "count"),
                     "array": ("count", "count", "count", "max")}

    @staticmethod
    def one_value_aggregate(name: str, v):
        """The aggregate `name` over the set of `v` alone, none where v is None."""
        if name == "count":
            return 0 if v is None else 1
        if name == "sum":
            return 0 if v is None else v
        if name == "array_agg":
            return [] if v is None else [v]
        if name == "all":
            return True if v is None else v
        if name == "any":
            return False if v is None else v
        return v

    def one_value_field(self) -> tuple[str, Callable[[Obj], object], str]:
        text, kind, fn = self.one_value_argument()
        name = self.pick(self.AGGREGATES_OF[kind])
        return f"{name}({text})", (lambda o: self.one_value_aggregate(name, fn(o))), kind

    def one_value_aggregate_shape(self) -> Check:
        fields = [self.one_value_field() for _ in range(self.r.randint(1, 2))]
        users = self.w.all("User")
        rows = [canonical({"name": o.row["name"], **{f"v{i}": fn(o) for i, (_, fn, _) in enumerate(fields)}})
                for o in users]
        query = "select User { name" + "".join(f", v{i} := {text}" for i, (text, _, _) in enumerate(fields)) + " }"
        return Check(query, rows, shape=True, family="aggregate_of_one_value")

    def one_value_condition(self) -> tuple[str, Callable[[Obj], bool]]:
        text, fn, kind = self.one_value_field()
        if text.startswith(("all(", "any(")):
            return text, lambda o: fn(o) is True
        if text.startswith("array_agg("):
            return f"count({text[len('array_agg('):-1]}) > 0", lambda o: fn(o) != []
        if kind == "array" and text.startswith("max("):
            return f"exists {text}", lambda o: fn(o) is not None
        if kind == "str" and not text.startswith("count("):
            k = self.pick(["bob@x", "cy", "d"])
            op = self.pick([">", "<="])
            return f"{text} {op} '{k}'", lambda o: fn(o) is not None and compare(op, fn(o), k)
        k = self.pick([0, 1, 20, 26, 35])
        op = self.pick([">", "<=", "="])
        return f"{text} {op} {k}", lambda o: fn(o) is not None and compare(op, fn(o), k)

    def one_value_aggregate_filter(self) -> Check:
        cond, holds = self.one_value_condition()
        if self.chance(0.3):
            other, also = self.one_value_condition()
            cond, holds = f"({cond}) and ({other})", (lambda o, h=holds: h(o) and also(o))
        rows = [canonical({"name": o.row["name"]}) for o in self.w.all("User") if holds(o)]
        return Check(f"select User {{ name }} filter {cond}", rows, shape=True, family="aggregate_of_one_value")

    def one_value_aggregate_nested(self) -> Check:
        """In the shape of a multi-link's objects, or in its filter over a link property's `??`."""
        who = self.pick(["ann", "bob", "dee"])
        owner = self.w.find("User", name=who)
        rows = self.w.link_rows(owner, "friends")
        if self.chance(0.5):
            text, fn, _ = self.one_value_field()
            friends = [{"name": f.row["name"], "v": fn(f)} for f, _ in rows]
            query = f"select User {{ name, friends: {{ name, v := {text} }} }} filter .name = '{who}'"
        else:
            name = self.pick(["sum", "count", "max", "min"])
            k = self.pick([0, 2000, 2021])
            since = f"@since ?? {k}" if self.chance(0.7) else f"@since ?? (select User filter .name = 'zz').age ?? {k}"
            bound = self.pick([0, 1, 2020, 2021])
            op = self.pick([">", "<=", "="])
            kept = []
            for f, props in rows:
                v = self.one_value_aggregate(name, props.get("since") if props.get("since") is not None else k)
                if v is not None and compare(op, v, bound):
                    kept.append({"name": f.row["name"]})
            friends = kept
            query = (f"select User {{ name, friends: {{ name }} filter {name}({since}) {op} {bound} }} "
                     f"filter .name = '{who}'")
        return Check(query, [canonical({"name": who, "friends": friends})], shape=True,
                     family="aggregate_of_one_value_nested")

    # --- quantifiers over walks ------------------------------------------------------------
    def quantifier_check(self) -> Check:
        """`any` and `all` at statement level over a type's path (negated or not) and over two
        types' paths pair by pair; `any`, `all` and conditions over two walks from an object,
        the reads of one multi-valued step sharing its element (walks with the first step in
        common or not, through one or two multi-valued steps); `!=` and `?!=` over every shape
        of walk inside `any`, `all` and `not` and standing alone, with a value and with a
        missing one; `not in` a sub-select that gives nothing; and aggregates of nothing inside
        tuples, arrays and free objects."""
        form = self.pick(["type_path", "type_path", "two_types", "walks", "walks", "walks", "walks_condition",
                          "unequal", "unequal", "unequal", "empty_subselect", "nothing", "nothing"])
        return getattr(self, "quantified_" + form)()

    # The walks of one value each, or several: a relative path from a type, through one step or
    # two, to a property of `kinds`: (its steps, its property, its text, whether it is many).
    def quantified_walk(self, t: str, kinds, pattern: str = r".*") -> tuple[tuple, str, str, bool] | None:
        options = [(steps, prop) for steps, end in self.steps_from(t, 2)
                   if re.fullmatch(pattern, ".".join(s.kind for s in steps))
                   for prop, (kind, _) in self.w.types[end].props.items() if kind in kinds and prop != "id"]
        if not options:
            return None
        steps, prop = self.pick(options)
        text = "".join(s.text() for s in steps) + f".{prop}"
        return steps, prop, text, any(s.kind in ("multi", "back") for s in steps)

    def quantified_type_path(self) -> Check:
        """`select any(T.p op k)` and its neighbours: one row, quantifying the values every
        object of T reaches (an object without one adds no answer)."""
        kind = self.pick(["int", "int", "str"])
        x = self.rule_root_path([kind] if kind == "str" else ["int", "int32"])
        if x is None:
            return self.quantified_type_path()
        k = self.literal("str" if kind == "str" else "int")
        op = self.pick(["=", "!=", "<", ">"])
        answers = [compare(op, v, k.ev(None)[0]) for v in x.ev(self.env())]
        fn = self.pick(["any", "all", "count"])
        value = {"any": any, "all": all, "count": len}[fn](answers)
        text = f"{fn}({x.text} {op} {k.text})"
        if fn != "count" and self.chance(0.4):
            text, value = f"not {text}", not value
        if self.chance(0.25):  # beside a value of its own, as one element of a tuple
            return Check(f"select ({text}, 1)", [canonical([value, 1])], family="quantified_type_path")
        return Check(f"select {text}", [canonical(value)], family="quantified_type_path")

    def quantified_two_types(self) -> Check:
        """An aggregate or quantifier of a comparison of two types' paths: over every pair."""
        kind = self.pick(["int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        x = self.rule_root_path(kinds)
        y = x and self.rule_root_path(kinds, avoid=x.text.split(".")[0])
        if x is None or y is None:
            return self.quantified_two_types()
        op = self.pick(["=", "!=", "<", "?="])
        pairs = cross(lambda a, b: a == b if op == "?=" else compare(op, a, b), x.ev(self.env()), y.ev(self.env()))
        fn = self.pick(["any", "all", "count"])
        value = {"any": any, "all": all, "count": len}[fn](pairs)
        return Check(f"select {fn}({x.text} {op} {y.text})", [canonical(value)], family="quantified_two_types")

    def quantified_pairs(self, subject: Obj, reads: list[tuple[tuple, str]]) -> list[tuple]:
        """Every combination of the elements the walks `reads` (steps, property) pass from
        `subject`, the walks that share a multi-valued step (with the steps before it) sharing
        its element: per combination, each walk's value (None where it leads to none) and
        whether a multi-valued step led to it."""
        fresh = iter(range(1, 1 << 30))

        def one(obj, steps, prop):
            for s in steps:  # single links only, past the last multi-valued step
                targets = self.w.follow(obj, s.name)
                if not targets:
                    return None
                obj = targets[0]
            return obj.row.get(prop)

        def first_many(steps) -> int:
            return next((j + 1 for j, s in enumerate(steps) if s.kind in ("multi", "back")), 0)

        # Each walk as (its element's level, that element, the steps left, its property, whether a
        # multi-valued step led there); level 0 is the subject's.
        def combine(rs):
            at = next((i for i, r in enumerate(rs) if first_many(r[2])), None)
            if at is None:
                return [tuple((one(obj, steps, prop), many) for _, obj, steps, prop, many in rs)]
            level, owner, steps = rs[at][:3]
            prefix = steps[:first_many(steps)]
            out = []
            for element in walk(self.w, [owner], prefix):
                k = next(fresh)
                out += combine([(k, element, r[2][len(prefix):], r[3], True) if r[0] == level and
                                r[2][:len(prefix)] == prefix else r for r in rs])
            return out

        return combine([(0, subject, steps, prop, False) for steps, prop in reads])

    @staticmethod
    def quantified_answer(op: str, a: tuple, b: tuple) -> bool | None:
        """One combination's answer: none where an operand has no value; `?=` and `?!=` take a
        missing written value as one, but a walk through a multi-valued step reaches only values
        that are there."""
        (x, x_many), (y, y_many) = a, b
        if op in ("?=", "?!="):
            if (x_many and x is None) or (y_many and y is None):
                return None
            return (x == y) == (op == "?=")
        if x is None or y is None:
            return None
        return compare(op, x, y)

    def quantified_walks(self) -> Check:
        """`any`/`all` of a comparison of two walks from an object: every combination of the
        elements they pass, paired where they share a step; `all` of none holds."""
        t = self.pick(["User", "User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        a = self.quantified_walk(t, kinds, r"(link\.)?(multi|back)(\.\w+)?")
        if a is None:
            return self.quantified_walks()
        if self.chance(0.5):  # the same first step, or one before a multi-valued one
            first = a[0][0]
            b = self.quantified_walk(t, kinds, rf"{first.kind}(\.\w+)?")
            if b is not None and b[0][0] != first:
                b = None
        else:
            b = self.quantified_walk(t, kinds)
        if b is None or b[2] == a[2]:
            return self.quantified_walks()
        op = self.pick(["=", "!=", "<", ">", "?=", "?!="])
        fn = self.pick(["any", "all"])
        if self.chance(0.5):
            a, b = b, a

        def ev(env):
            answers = [self.quantified_answer(op, x, y)
                       for x, y in self.quantified_pairs(env.subject, [a[:2], b[:2]])]
            return [any(r is True for r in answers) if fn == "any" else all(r is not False for r in answers)]

        x = X(f"{fn}({a[2]} {op} {b[2]})", "bool", "one", ev, fn)
        if self.chance(0.3):
            x = X(f"not {x.text}", "bool", "one", lambda env, x=x: [not x.ev(env)[0]], "not", (x,))
        if self.chance(0.5):
            return self.shape_check(t, [], x, "quantified_walks")
        return self.shape_check(t, [("b", x)], None, "quantified_walks")

    def walk_aggregate_check(self) -> Check:
        """`count`, `any` and `all` of a comparison of two walks from an object (paired where they
        share a step), in a shape or over a type's paths at statement level, one answer per
        combination that has one; and `any`/`all` of a walk's values `in` (or `not in`) another
        walk, whose set is read whole."""
        t = self.pick(["User", "User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        a = self.quantified_walk(t, kinds, r"(link\.)?(multi|back)(\.\w+)?")
        b = self.quantified_walk(t, kinds)
        if a is None or b is None or a[2] == b[2]:
            return self.walk_aggregate_check()
        if self.chance(0.3) and b[3]:  # membership: each value of `a` in the whole set of `b`
            op, fn = self.pick(["in", "not in"]), self.pick(["any", "all"])

            def member(env):
                within = {v for v in (o.row.get(b[1]) for o in walk(self.w, [env.subject], b[0])) if v is not None}
                answers = [(v in within) == (op == "in") for v in
                           (o.row.get(a[1]) for o in walk(self.w, [env.subject], a[0])) if v is not None]
                return [any(answers) if fn == "any" else all(answers)]

            x = X(f"{fn}({a[2]} {op} {b[2]})", "bool", "one", member, fn)
            return self.shape_check(t, [("b", x)], None, "walk_aggregate")
        op = self.pick(["=", "!=", "<", ">", "?="])
        fn = self.pick(["count", "count", "any", "all"])
        if self.chance(0.5):
            a, b = b, a

        def answers(subject):
            return [r for r in (self.quantified_answer(op, x, y)
                                for x, y in self.quantified_pairs(subject, [a[:2], b[:2]])) if r is not None]

        def of(rs):
            return {"count": len, "any": any, "all": all}[fn](rs)

        if self.chance(0.4):  # over every object of the type, at statement level: one row
            every = [r for o in self.w.all(t) for r in answers(o)]
            return Check(f"select {fn}({t}{a[2]} {op} {t}{b[2]})", [canonical(of(every))], family="walk_aggregate")
        x = X(f"{fn}({a[2]} {op} {b[2]})", "int" if fn == "count" else "bool", "one",
              lambda env: [of(answers(env.subject))], fn)
        return self.shape_check(t, [("n", x)], None, "walk_aggregate")

    def quantified_walks_condition(self) -> Check:
        """Two multi-valued walks compared as a filter's condition: paired as `any` pairs them,
        `!=` as `all`; `not` negates that answer."""
        t = self.pick(["User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        a = self.quantified_walk(t, kinds, r"(link\.)?(multi|back)(\.\w+)?")
        b = self.quantified_walk(t, kinds, r"(link\.)?(multi|back)(\.\w+)?")
        if a is None or b is None or a[2] == b[2]:
            return self.quantified_walks_condition()
        op = self.pick(["=", "!=", "<", ">="])
        every = op == "!="
        negated = self.chance(0.3)

        def ev(env):
            answers = [self.quantified_answer(op, x, y)
                       for x, y in self.quantified_pairs(env.subject, [a[:2], b[:2]])]
            holds = all(r is not False for r in answers) if every else any(r is True for r in answers)
            return [holds != negated]

        text = f"{a[2]} {op} {b[2]}"
        cond = X(f"not ({text})" if negated else text, "bool", "one", ev, "not" if negated else op)
        return self.shape_check(t, [], cond, "quantified_walks_condition")

    def quantified_unequal(self) -> Check:
        """`!=` and `?!=` over a walk of every shape (one multi-valued step, a link then one, two,
        a backlink then a multi-link): inside `any` some value differs, inside `all` every one;
        standing alone `P != x` is `not (P = x)` and `P ?!= x` `not (P ?= x)`. A missing x: no
        answer for `!=`, and `?!=` of it holds of each value there is."""
        t = self.pick(["User", "User", "Post", "Comment", "Tag"])
        kind = self.pick(["int", "str"])
        shape = self.pick([r"multi", r"back", r"link\.multi", r"multi\.multi", r"back\.multi", r"multi\.back",
                           r"back\.link", r"multi\.link"])
        p = self.quantified_walk(t, [kind] if kind == "str" else ["int", "int32"], shape)
        if p is None:
            return self.quantified_unequal()
        steps, prop, text, _ = p
        missing = self.chance(0.25)
        k = absent(kind) if missing else self.literal("str" if kind == "str" else "int")
        op = self.pick(["!=", "?!="])
        form = self.pick(["any", "all", "alone", "not", "value"])
        if form == "value" and missing and op == "!=":
            form = "alone"

        def values(env):
            return [o.row[prop] for o in walk(self.w, [env.subject], steps) if o.row.get(prop) is not None]

        def ev(env):
            vs = values(env)
            x = None if missing else k.ev(None)[0]
            differs = [v != x for v in vs]  # a missing x: no answer for `!=`, distinct for `?!=`
            if form in ("any", "all"):
                if x is None and op == "!=":
                    return [form == "all"]
                return [any(differs) if form == "any" else all(differs)]
            if x is None:  # `P != x` has no answer; `P ?!= x` holds where the walk reaches a value
                none_equal = None if op == "!=" else bool(vs)
            else:
                none_equal = not any(v == x for v in vs)
            if none_equal is None:
                return []
            return [not none_equal] if form == "not" else [none_equal]

        written = f"{text} {op} {k.text}"
        x = X({"any": f"any({written})", "all": f"all({written})", "not": f"not ({written})"}.get(form, written),
              "bool", "one", ev, form)
        if form == "value":
            return self.shape_check(t, [("b", x)], None, "quantified_unequal")
        return self.shape_check(t, [], x, "quantified_unequal")

    def quantified_empty_subselect(self) -> Check:
        """`P not in` a sub-select that gives nothing, as `not in <T>{}`: true of each value there
        is, no answer where there is none; standing alone, whether P reaches a value."""
        t = self.pick(["User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        p = self.quantified_walk(t, [kind] if kind == "str" else ["int"])
        if p is None:
            return self.quantified_empty_subselect()
        steps, prop, text, _ = p
        empty = self.pick(["(select User filter .name = 'cy').age", "(select Post filter .title = 'zz').views"]
                          if kind == "int" else ["(select Tag filter .name = 'zz').name",
                                                 "(select User filter .name = 'cy').email"])

        def values(env):
            return [o.row[prop] for o in walk(self.w, [env.subject], steps) if o.row.get(prop) is not None]

        form = self.pick(["filter", "any", "all"])
        ev = {"filter": lambda env: [True] if values(env) else [],
              "any": lambda env: [bool(values(env))], "all": lambda env: [True]}[form]
        written = f"{text} not in {empty}"
        x = X(written if form == "filter" else f"{form}({written})", "bool", "one", ev, "not in")
        return self.shape_check(t, [], x, "quantified_empty_subselect")

    def quantified_nothing(self) -> Check:
        """An aggregate of nothing inside a tuple or an array (one inside the other too), as a
        free object's field, or beside an element read off the tuple: `sum` and `count` of
        nothing are 0 and keep the value; `min`, `max` and `mean` of nothing have none, and so
        has the tuple or array holding it, and an element read off that tuple."""
        sources = {"<int64>{}": [], "(select User filter .name = 'zz').age": [],
                   "(select User filter .name = 'cy').age": [o.row["age"] for o in self.w.all("User")
                                                             if o.row["name"] == "cy" and o.row["age"] is not None],
                   "(select User filter .name = 'ann').age": [o.row["age"] for o in self.w.all("User")
                                                              if o.row["name"] == "ann" and o.row["age"] is not None]}
        source = self.pick(list(sources))
        values = sources[source]
        name = self.pick(["max", "min", "sum", "count", "math::mean"])
        agg = {"max": lambda: max(values) if values else None, "min": lambda: min(values) if values else None,
               "sum": lambda: sum(values), "count": lambda: len(values),
               "math::mean": lambda: sum(values) / len(values) if values else None}[name]()
        text = f"{name}({source})"
        form = self.pick(["tuple", "array", "array_in_tuple", "tuple_in_array", "element", "object"])
        if form == "element":  # the other element of a tuple that has no value
            return Check(f"select (a := {text}, b := 1).b", [] if agg is None else [1], family="quantified_nothing")
        built = {"tuple": (f"({text}, 1)", lambda v: [v, 1]), "array": (f"[{text}]", lambda v: [v]),
                 "array_in_tuple": (f"([{text}], 1)", lambda v: [[v], 1]),
                 "tuple_in_array": (f"[({text}, 1)]", lambda v: [[v, 1]]),
                 "object": (f"({text}, 1)", lambda v: [v, 1])}[form]
        value = None if agg is None else built[1](agg)
        if form == "object":
            return Check(f"select {{ t := {built[0]}, u := 2 }}", [canonical({"t": value, "u": 2})],
                         family="quantified_nothing")
        return Check(f"select {built[0]}", [] if value is None else [canonical(value)], family="quantified_nothing")

    # --- aggregates over the pairs of a type's path and a call's rows ----------------------
    def pair_aggregate_check(self) -> Check:
        """An aggregate, `count(distinct …)` or quantifier at statement level over an operator
        whose operands each give rows: a type's path (through a link or a multi-valued step
        too) or a filtered sub-select's values beside one or two unpacked arrays, either side
        first. It reads every pair the expression gives standing alone, once (one row): alone,
        under an operator, or as a free object's field."""
        pool = [1, 2, 7, 10, 25, 31]

        def unpacked() -> tuple[str, list[int]]:
            items = self.r.sample(pool, self.r.randint(0, 3))
            return f"array_unpack(<array<int64>>[{', '.join(map(str, items))}])", items

        if self.chance(0.7):
            x = self.rule_root_path(["int", "int32"])
            if x is None:
                return self.pair_aggregate_check()
            text, values, whole = x.text, x.ev(self.env()), False
        else:  # a sub-select's values are a set tested whole by a comparison
            prop, k = self.pick(["age", "level"]), self.pick([1, 2, 20, 30])
            text = f"(select User filter .{prop} > {k}).{prop}"
            values = [o.row[prop] for o in self.w.all("User") if o.row[prop] is not None and o.row[prop] > k]
            whole = True
        array, items = unpacked()
        op = self.pick(["+", "-", "*", "=", "!=", "<", ">"])
        first = self.chance(0.5)  # the path on the left
        if op in BINARY:
            if self.chance(0.3):  # a second call's rows: every combination of three
                array2, items2 = unpacked()
                expr = f"{text} {op} {array} {op} {array2}" if first else f"{array} {op} {text} {op} {array2}"
                sets = (values, items, items2) if first else (items, values, items2)
                pairs = cross(lambda a, b, c: BINARY[op](BINARY[op](a, b), c), *sets)
            else:
                expr = f"{text} {op} {array}" if first else f"{array} {op} {text}"
                pairs = cross(BINARY[op], *((values, items) if first else (items, values)))
            fns = ["count", "sum", "min", "max", "array_agg", "distinct"]
        else:
            expr = f"{text} {op} {array}" if first else f"{array} {op} {text}"
            if whole:  # one answer per row of the call, the sub-select tested whole: `!=` when
                # no value of it is equal, any other operator when some value compares so
                def holds(v, w):
                    return compare(op, w, v) if first else compare(op, v, w)

                pairs = [all(w != v for w in values) if op == "!=" else any(holds(v, w) for w in values)
                         for v in items]
            else:
                pairs = cross(lambda a, b: compare(op, a, b), *((values, items) if first else (items, values)))
            negated = self.chance(0.3)
            if negated:
                expr, pairs = f"not ({expr})", [not v for v in pairs]
            fns = ["count", "any", "all", "array_agg", "distinct"]
        fn = self.pick(fns)
        if whole and fn in ("any", "all") and op not in BINARY and not negated:
            # `any` and `all` right over a comparison with a sub-select quantify each pair
            pairs = cross(lambda a, b: compare(op, a, b), *((values, items) if first else (items, values)))
        if fn == "distinct":
            call, value = f"count(distinct ({expr}))", len(set(pairs))
        else:
            call = f"{fn}({expr})"
            value = {"count": len, "sum": sum, "array_agg": list, "any": any, "all": all,
                     "min": lambda v: min(v) if v else None, "max": lambda v: max(v) if v else None}[fn](pairs)
        where = self.pick(["alone", "alone", "operator", "object"])
        if where == "operator" and fn in ("count", "sum", "min", "max", "distinct"):
            call, value = f"{call} + 1", None if value is None else value + 1
        elif where == "operator" and fn in ("any", "all"):
            call, value = f"not {call}", not value
        elif where == "object":
            return Check(f"select {{ v := {call}, w := 1 }}", [canonical({"v": value, "w": 1})],
                         family="pair_aggregate")
        return Check(f"select {call}", [] if value is None else [canonical(value)], family="pair_aggregate")

    def row_call_check(self) -> Check:
        """Set-returning calls where they give rows: unpacked arrays, `??` over one and
        conditionals over them (a condition that gives rows chooses for each of its values, a
        branch that does gives its rows), read alone, side by side in a tuple (every
        combination), under an operator (every pair), counted, and as a free filter's
        comparison (some row equal; `!=`: no row equal); a with-bound tuple of them read element by
        element."""

        def ints() -> tuple[str, list[int]]:
            items = self.r.sample([1, 2, 5, 7], self.r.randint(0, 3))
            return f"array_unpack(<array<int64>>[{', '.join(map(str, items))}])", items

        def operand() -> tuple[str, list[int]]:
            kind = self.pick(["unpack", "unpack", "value", "coalesce", "choice", "sets", "branch"])
            if kind == "unpack":
                return ints()
            if kind == "value":
                k = self.pick([0, 3, 9])
                return str(k), [k]
            if kind == "coalesce":
                text, items = ints()
                k = self.pick([0, 9])
                return f"({text} ?? {k})", items or [k]
            if kind == "branch":  # one condition, a branch that gives rows
                text, items = ints()
                k, chosen = self.pick([0, 9]), self.chance(0.5)
                return (f"({text} if {'true' if chosen else 'false'} else {k})" if self.chance(0.5)
                        else f"({k} if {'false' if chosen else 'true'} else {text})"), items if chosen else [k]
            bools = [self.chance(0.5) for _ in range(self.r.randint(0, 3))]
            cond = f"array_unpack(<array<bool>>[{', '.join('true' if b else 'false' for b in bools)}])"
            if kind == "choice":
                a, b = self.pick([1, 3]), self.pick([4, 8])
                return f"({a} if {cond} else {b})", [a if c else b for c in bools]
            (ta, ia), (tb, ib) = ints(), ints()
            return f"({ta} if {cond} else {tb})", [v for c in bools for v in (ia if c else ib)]

        form = self.pick(["alone", "tuple", "operator", "count", "filter", "binding"])
        first, values = operand()
        if form == "binding":  # a with-bound tuple's elements, read off each of its rows
            second, values2 = operand()
            pairs = cross(lambda a, b: (a, b), values, values2)
            at, k = self.pick([0, 1]), self.pick([0, 3, 6])
            if self.chance(0.5):
                return Check(f"with t := ({first}, {second}) select t.{at}", [canonical(p[at]) for p in pairs],
                             family="row_calls")
            return Check(f"with t := (a := {first}, b := {second}) select t.{'ab'[at]} filter t.{'ba'[at]} > {k}",
                         [canonical(p[at]) for p in pairs if p[1 - at] > k], family="row_calls")
        if form == "alone":
            return Check(f"select {first}", [canonical(v) for v in values], family="row_calls")
        if form == "tuple":
            parts = [(first, values)] + [operand() for _ in range(self.r.randint(1, 2))]
            text = f"({', '.join(t for t, _ in parts)})"
            return Check(f"select {text}", cross(lambda *v: canonical(list(v)), *(vs for _, vs in parts)),
                         family="row_calls")
        if form == "operator":
            second, values2 = operand()
            op = self.pick(["+", "*"])
            return Check(f"select {first} {op} {second}", cross(lambda a, b: BINARY[op](a, b), values, values2),
                         family="row_calls")
        if form == "count":
            return Check(f"select count({first})", [len(values)], family="row_calls")
        k = self.pick([1, 3, 5, 9])
        op = self.pick(["=", "!=", "not", "in", "and"])
        if op == "=":
            text, passes = f"{first} = {k}", k in values
        elif op == "!=":
            text, passes = f"{first} != {k}", k not in values
        elif op == "not":  # the negation of the one test
            text, passes = f"not ({first} = {k})", k not in values
        elif op == "in":
            text, passes = f"{first} in {{{k}, 0}}", k in values or 0 in values
        else:  # each side its own test
            second, values2 = operand()
            text, passes = f"{first} = {k} or {second} > {k}", k in values or any(v > k for v in values2)
        return Check(f"select 1 filter {text}", [1] if passes else [], family="row_calls")

    # --- quantifiers over the choice an object makes; `?=` of two walks --------------------
    # Walks of every shape that reach several values: a multi-link (one through a junction
    # type too), a backlink, a link or a backlink before either, two in a row.
    CHOICE_WALKS = (r"multi", r"back", r"link\.multi", r"link\.back", r"multi\.multi", r"back\.multi",
                    r"multi\.back", r"back\.back", r"back\.link", r"multi\.link")
    # Conditions of exactly one value for an object of each type: (text, its answer).
    CHOICE_CONDITIONS = {
        "User": [(".active", lambda w, o: o.row["active"]), ("not .active", lambda w, o: not o.row["active"]),
                 ("exists .best_friend", lambda w, o: bool(w.follow(o, "best_friend"))),
                 ("(.age ?? 0) > 25", lambda w, o: (o.row.get("age") or 0) > 25),
                 ("count(.friends) > 1", lambda w, o: len(w.follow(o, "friends")) > 1)],
        "Post": [(".views > 5", lambda w, o: o.row["views"] > 5), ("exists .rating", lambda w, o: o.row.get("rating") is not None),
                 (".author.active", lambda w, o: w.follow(o, "author")[0].row["active"])],
        "Comment": [("exists .parent", lambda w, o: bool(w.follow(o, "parent"))),
                    (".author.active", lambda w, o: w.follow(o, "author")[0].row["active"])],
        "Tag": [("exists .color", lambda w, o: o.row.get("color") is not None)],
    }

    def choice_check(self) -> Check:
        """`any` and `all` over a conditional whose condition is one value for the object, or
        over `??`, an operand of which walks several values (every shape of multi-link and
        backlink): the object chooses, by its condition or by whether the left operand has a
        value, and only the chosen operand's values are read; the same choices nested in each
        other, standing as a filter's condition (some value passes), beside `any(…)` of them
        in one statement, as a shape's value, and as the filter of an update or a delete; and
        `?=`/`?!=` of two walks standing as a condition: some pair of values, paired as `=`
        pairs them, is equal, or neither walk reaches a value."""
        form = self.pick(["quantified", "quantified", "quantified", "condition", "beside", "value", "write",
                          "optional_pair", "optional_pair"])
        return getattr(self, "choice_" + form)()

    def choice_subject(self) -> str:
        return self.pick(["User", "User", "User", "Post", "Comment", "Tag"])

    def chooses_by(self, t: str):
        """A condition of exactly one value, written or the object's own."""
        if self.chance(0.2):
            v = self.chance(0.5)
            return ("true" if v else "false"), (lambda w, o, v=v: v)
        return self.pick(self.CHOICE_CONDITIONS[t])

    def choice_walk_values(self, t: str, kinds):
        """A walk through several values to a property of `kinds`: its text and its values."""
        p = self.quantified_walk(t, kinds, self.pick(self.CHOICE_WALKS))
        if p is None:
            return None
        steps, prop, text, _ = p
        return text, lambda w, o: [x.row[prop] for x in walk(w, [o], steps) if x.row.get(prop) is not None]

    # A choice is (its text, its values over (world, object), whether it reads a walk).
    def choice_operand(self, t: str, depth: int = 0, ops=("=", "!=", "<", ">")):
        """A set of truth values over the object: a test of each value of a walk, a walk's
        truth values, a written one, or a choice between two such. (`!=` of a walk standing
        as a condition is `not` of `=`, no value equal: `ops` leaves it out there.)"""
        form = self.pick(["test", "test", "test", "bool", "written"] + ["choose", "coalesce"] * (depth < 2))
        if form in ("test", "bool"):
            kind = "bool" if form == "bool" else self.pick(["int", "str"])
            kinds = {"int": ["int", "int32"], "str": ["str"], "bool": ["bool"]}[kind]
            walked = self.choice_walk_values(t, kinds)
            if walked is not None:
                text, values = walked
                if kind == "bool":
                    return text, values, True
                k = self.literal(kind).ev(None)[0]
                op = self.pick(ops)
                return f"({text} {op} {lit(k, kind).text})", \
                    lambda w, o: [compare(op, v, k) for v in values(w, o)], True
        if form in ("choose", "coalesce"):
            a, b = self.choice_operand(t, depth + 1, ops), self.choice_operand(t, depth + 1, ops)
            return self.choice_of(t, form, a, b)
        v = self.chance(0.5)
        return ("true" if v else "false"), (lambda w, o, v=v: [v]), False

    def choice_of(self, t: str, form: str, a, b):
        """`a ?? b`, or `a if c else b` with a condition of one value for the object."""
        if form == "coalesce":
            return f"({a[0]} ?? {b[0]})", lambda w, o: a[1](w, o) or b[1](w, o), a[2] or b[2]
        c, holds = self.chooses_by(t)
        return f"({a[0]} if {c} else {b[0]})", lambda w, o: a[1](w, o) if holds(w, o) else b[1](w, o), a[2] or b[2]

    def choice_values(self, t: str, depth: int = 0):
        """A set of numbers over the object: a walk's values, a written one, or a choice
        between two such."""
        form = self.pick(["walk", "walk", "written"] + ["choose", "coalesce"] * (depth < 2))
        if form == "walk":
            walked = self.choice_walk_values(t, ["int", "int32"])
            if walked is not None:
                return walked + (True,)
        if form in ("choose", "coalesce"):
            return self.choice_of(t, form, self.choice_values(t, depth + 1), self.choice_values(t, depth + 1))
        k = self.pick([0, 19, 25, 30, 41])
        return str(k), (lambda w, o, k=k: [k]), False

    @staticmethod
    def is_choice(x) -> bool:
        return x[2] and (" if " in x[0] or " ?? " in x[0])

    def choice_made(self, t: str, standing: bool = False):
        """A conditional or `??` an operand of which walks several values (a choice), over
        truth values or compared after the choice: its text and its values."""
        ops = ("=", "<", ">") if standing else ("=", "!=", "<", ">")
        while True:
            if self.chance(0.35):
                x = self.choice_values(t, 1)
                if self.is_choice(x):
                    n = self.pick([10, 20, 30])
                    op = self.pick(ops)
                    return f"({x[0]} {op} {n})", lambda w, o, x=x: [compare(op, v, n) for v in x[1](w, o)]
            x = self.choice_operand(t, 1, ops)
            if self.is_choice(x):
                return x[:2]

    def choice_quantified(self) -> Check:
        t = self.choice_subject()
        text, values = self.choice_made(t)
        fn = self.pick(["any", "all"])
        negated = self.chance(0.3)

        def ev(env):
            vs = values(env.world, env.subject)
            return [(any(vs) if fn == "any" else all(vs)) != negated]

        x = X(f"{'not ' if negated else ''}{fn}({text})", "bool", "one", ev, fn)
        if self.chance(0.5):
            return self.shape_check(t, [], x, "choice_quantified")
        return self.shape_check(t, [("q", x)], None, "choice_quantified")

    def choice_condition_check(self, t: str):
        text, values = self.choice_made(t, standing=True)
        negated = self.chance(0.3)
        return (f"not {text}" if negated else text), lambda w, o: any(values(w, o)) != negated

    def choice_condition(self) -> Check:
        """The choice standing as a filter's condition: some value passes; `not` negates that."""
        t = self.choice_subject()
        text, holds = self.choice_condition_check(t)
        x = X(text, "bool", "one", lambda env: [holds(env.world, env.subject)], "choice")
        return self.shape_check(t, [], x, "choice_condition")

    def choice_beside(self) -> Check:
        """The bare condition and `any(…)` of it in one statement answer alike."""
        t = self.choice_subject()
        text, values = self.choice_made(t, standing=True)
        key = KEY[t]
        objs = [o for o in self.w.all(t) if any(values(self.w, o))]
        rows = [canonical({key: o.row[key], "a": [True]}) for o in objs]
        return Check(f"select {t} {{ {key}, a := any({text}) }} filter {text}", rows, shape=True,
                     family="choice_beside")

    def choice_value(self) -> Check:
        """A shape's value: the chosen operand's values, counted, tested for one; a choice of
        tests of walks counted or tested, one answer per value the chosen test reads."""
        t = self.choice_subject()
        if self.chance(0.4):
            text, values = self.choice_made(t, standing=True)
            form = self.pick(["count", "exists"])
        else:
            x = self.choice_values(t, 1)
            while not self.is_choice(x):
                x = self.choice_values(t, 1)
            text, values = x[:2]
            form = self.pick(["values", "count", "exists", "sum"])
        ev = {"values": lambda env: values(env.world, env.subject),
              "count": lambda env: [len(values(env.world, env.subject))],
              "sum": lambda env: [sum(values(env.world, env.subject))],
              "exists": lambda env: [bool(values(env.world, env.subject))]}[form]
        written = {"values": text, "count": f"count({text})", "sum": f"sum({text})", "exists": f"exists {text}"}[form]
        return self.shape_check(t, [("v", X(written, "int", "many", ev, form))], None, "choice_value")

    WRITTEN_AS_IS = {"User": "name", "Post": "views", "Comment": "body", "Tag": "name"}

    def choice_write(self) -> Check:
        """An update (or a delete of comments) whose filter quantifies a choice: the objects it
        touches, and the rows it leaves."""
        t = self.pick(["User", "Post", "Comment", "Comment", "Tag"])
        text, values = self.choice_made(t)
        fn = self.pick(["any", "all"])
        touched = [o for o in self.w.all(t) if (any if fn == "any" else all)(values(self.w, o))]
        key = KEY[t]
        rows = [canonical({key: [o.row[key]]}) for o in touched]
        if t == "Comment" and self.chance(0.5):
            # Comments left: those not deleted, read back by their titles.
            gone = {o.id for o in touched}
            left = [o.row["title"] for o in self.w.all("Comment") if o.id not in gone]
            # A comment whose reply stays is kept by the reply's link: the delete fails.
            kept = any(self.w.follow(o, "parent")[0].id in gone for o in self.w.all("Comment")
                       if o.id not in gone and self.w.follow(o, "parent"))
            return Check(f"select (delete Comment filter {fn}({text})) {{ title }}", None if kept else rows,
                         shape=True, after=[] if kept else [("""SELECT title FROM "public"."Comment\"""", left)],
                         family="choice_write")
        p = self.WRITTEN_AS_IS[t]
        return Check(f"select (update {t} filter {fn}({text}) set {{ {p} := .{p} }}) {{ {key} }}", rows,
                     shape=True, family="choice_write")

    def choice_optional_pair(self) -> Check:
        """`?=` and `?!=` of two walks, one at least through several values, standing as a
        condition (or under `not`, or quantified): some pair of values, paired as `=` pairs them
        (the reads of one multi-valued step sharing its element), is equal, or neither walk
        reaches a value; `?!=` is `not` of that."""
        t = self.pick(["User", "User", "User", "Post", "Comment"])
        kind = self.pick(["int", "str"])
        kinds = [kind] if kind == "str" else ["int", "int32"]
        a = self.quantified_walk(t, kinds, self.pick(self.CHOICE_WALKS))
        if a is None:
            return self.choice_optional_pair()
        if self.chance(0.6):  # the same first step
            first = a[0][0]
            b = self.quantified_walk(t, kinds, rf"{first.kind}(\.\w+)?")
            if b is not None and b[0][0] != first:
                b = None
        else:
            b = self.quantified_walk(t, kinds, self.pick(self.CHOICE_WALKS + (r"", r"link")))
        if b is None or b[2] == a[2]:
            return self.choice_optional_pair()
        if self.chance(0.5):
            a, b = b, a
        op = self.pick(["?=", "?!="])
        form = self.pick(["alone", "alone", "not", "any", "all"])

        def reached(o, w):
            steps, prop = w[:2]
            return any(x.row.get(prop) is not None for x in walk(self.w, [o], steps))

        def ev(env):
            pairs = self.quantified_pairs(env.subject, [a[:2], b[:2]])
            if form in ("any", "all"):
                answers = [self.quantified_answer(op, x, y) for x, y in pairs]
                return [any(r is True for r in answers) if form == "any" else all(r is not False for r in answers)]
            equal = any(x is not None and x == y for (x, _), (y, _) in pairs) or \
                (not reached(env.subject, a) and not reached(env.subject, b))
            holds = equal == (op == "?=")
            return [holds != (form == "not")]

        written = f"{a[2]} {op} {b[2]}"
        text = {"alone": written, "not": f"not ({written})", "any": f"any({written})", "all": f"all({written})"}[form]
        x = X(text, "bool", "one", ev, op)
        if form in ("any", "all") and self.chance(0.5):
            return self.shape_check(t, [("b", x)], None, "choice_optional_pair")
        return self.shape_check(t, [], x, "choice_optional_pair")

    # --- writes ---------------------------------------------------------------------------
    TAGS_SQL = """SELECT format('%s|%s', name, color) FROM "public"."Tag\""""
    USERS_SQL = """SELECT format('%s|%s|%s|%s', u.name, u.age, u.active, b.name) FROM "public"."User" u
        LEFT JOIN "public"."User" b ON b.id = u.best_friend_id"""
    FRIENDS_SQL = """SELECT format('%s>%s', s.name, t.name) FROM "public"."User.friends" f
        JOIN "public"."User" s ON s.id = f.source JOIN "public"."User" t ON t.id = f.target"""
    POSTS_SQL = """SELECT format('%s|%s|%s', p.title, p.views, a.name) FROM "public"."Post" p
        JOIN "public"."User" a ON a.id = p.author_id"""
    TAGGING_SQL = """SELECT format('%s>%s|%s', p.title, t.name, g.weight) FROM "public"."Tagging" g
        JOIN "public"."Post" p ON p.id = g.post_id JOIN "public"."Tag" t ON t.id = g.tag_id"""

    def state(self, w: World, *tables: str) -> list[tuple[str, list[str]]]:
        """The read-back checks of `tables` with the rows `w` holds."""
        out = []
        for table in tables:
            if table == "Tag":
                rows = [f"{o.row['name']}|{o.row.get('color') or ''}" for o in w.all("Tag")]
                out.append((self.TAGS_SQL, rows))
            elif table == "User":
                rows = []
                for o in w.all("User"):
                    bf = w.follow(o, "best_friend")
                    age = "" if o.row.get("age") is None else o.row["age"]
                    rows.append(f"{o.row['name']}|{age}|{'t' if o.row.get('active', True) else 'f'}|"
                                f"{bf[0].row['name'] if bf else ''}")
                out.append((self.USERS_SQL, rows))
            elif table == "friends":
                rows = [f"{o.row['name']}>{f.row['name']}" for o in w.all("User") for f in w.follow(o, "friends")]
                out.append((self.FRIENDS_SQL, rows))
            elif table == "Post":
                rows = [f"{o.row['title']}|{o.row.get('views', 0)}|{w.follow(o, 'author')[0].row['name']}"
                        for o in w.all("Post")]
                out.append((self.POSTS_SQL, rows))
            elif table == "Tagging":
                rows = [f"{o.row['title']}>{t.row['name']}|{p.get('weight', '')}"
                        for o in w.all("Post") for t, p in w.link_rows(o, "tags")]
                out.append((self.TAGGING_SQL, rows))
        return out

    def users_where(self) -> tuple[str, Callable[[Obj], bool]]:
        """A filter over users for a link value, with its test."""
        form = self.pick(["name", "active", "age", "names"])
        if form == "name":
            n = self.pick(NAMES)
            return f".name = '{n}'", lambda o: o.row["name"] == n
        if form == "active":
            return ".active", lambda o: o.row["active"]
        if form == "age":
            a = self.pick([20, 26, 35])
            return f".age > {a}", lambda o: o.row.get("age") is not None and o.row["age"] > a
        ns = self.r.sample(NAMES, 2)
        return f".name in {{'{ns[0]}', '{ns[1]}'}}", lambda o: o.row["name"] in ns

    def form_insert_tag(self) -> Check:
        w = self.w.copy()
        name = self.fresh("t")
        color = self.value(None, "str") if self.chance(0.5) else None
        if color is not None and color.card == "many":
            color = None
        text = f"insert Tag {{ name := '{name}'" + (f", color := {color.text}" if color else "") + " }"
        cv = color.ev(self.env()) if color else []
        w.add("Tag", {"name": name, "color": cv[0] if cv else None})
        return Check(f"select ({text}) {{ name }}", [canonical({"name": [name]})], shape=True,
                     after=self.state(w, "Tag"), family="insert_tag", parts=[(None, color, False)] if color else [],
                     probe=self.probe)

    def form_insert_user(self) -> Check:
        w = self.w.copy()
        name = self.fresh("u")
        where, test = self.users_where()
        friends = [o for o in self.w.all("User") if test(o)]
        u = w.add("User", {"name": name, "age": 7, "active": True})
        for f in friends:
            w.link_add(u, "friends", w.by_id[f.id])
        read = self.pick(["friends: { name }", "fr := .friends.name", "n := count(.friends)"])
        q = (f"select (insert User {{ name := '{name}', age := 7, friends := (select User filter {where}) }}) "
             f"{{ name, {read} }}")
        field = read.split(":")[0].strip()
        value = {"friends": [{"name": [f.row["name"]]} for f in friends],
                 "fr": [f.row["name"] for f in friends], "n": [len(friends)]}[field]
        return Check(q, [canonical({"name": [name], field: value})], shape=True,
                     after=self.state(w, "User", "friends"), family="insert_user")

    def form_with_insert(self) -> Check:
        # The links a with-bound insert wrote, read back through the binding.
        w = self.w.copy()
        name = self.fresh("w")
        where, test = self.users_where()
        friends = [o for o in self.w.all("User") if test(o)]
        u = w.add("User", {"name": name, "active": True})
        for f in friends:
            w.link_add(u, "friends", w.by_id[f.id])
        insert = f"with x := (insert User {{ name := '{name}', friends := (select User filter {where}) }}) "
        if self.aside.random() < 0.4:
            # Read in an expression over the binding's path, not a shape.
            return Check(insert + "select x.name ++ '/' ++ <str>count(x.friends)", [f"{name}/{len(friends)}"],
                         after=self.state(w, "friends"), family="with_insert")
        q = insert + "select x { name, friends: { name } }"
        return Check(q, [canonical({"name": [name], "friends": [{"name": [f.row["name"]]} for f in friends]})],
                     shape=True, after=self.state(w, "friends"), family="with_insert")

    def users_value(self) -> tuple[str, list[Obj]]:
        """A link value naming users, with the users it names: maybe ordered and paged, which
        chooses among those its filter lets through."""
        where, test = self.users_where()
        chosen = [o for o in self.w.all("User") if test(o)]
        if self.pages.random() < 0.3:
            desc = self.pages.random() < 0.5
            k = self.pages.randint(1, 2)
            chosen = sorted(chosen, key=lambda o: o.row["name"], reverse=desc)[:k]
            return f"(select User filter {where} order by .name{' desc' if desc else ''} limit {k})", chosen
        return f"(select User filter {where})", chosen

    def form_with_update(self) -> Check:
        w = self.w.copy()
        who = self.pick(NAMES)
        value, added = self.users_value()
        op = self.pick(["+=", ":=", "-="])
        u = w.find("User", name=who)
        self.apply_link(w, u, "friends", op, [w.by_id[a.id] for a in added])
        read = self.pick(["friends: { name }", "fr := .friends.name"])
        if self.aside.random() < 0.3:
            read = "expression"
        update = f"with x := (update User filter .name = '{who}' set {{ friends {op} {value} }}) "
        now = w.follow(u, "friends")
        if read == "expression":
            return Check(update + "select <str>count(x.friends) ++ '/' ++ x.name", [f"{len(now)}/{who}"],
                         after=self.state(w, "friends"), family="with_update")
        q = update + f"select x {{ name, {read} }}"
        field = read.split(":")[0].strip()
        value = [{"name": [f.row["name"]]} for f in now] if field == "friends" else [f.row["name"] for f in now]
        return Check(q, [canonical({"name": [who], field: value})], shape=True,
                     after=self.state(w, "friends"), family="with_update")

    @staticmethod
    def apply_link(w: World, o: Obj, link: str, op: str, values: list[Obj], props=None) -> None:
        if op == ":=":
            w.targets[(o.id, link)] = []
        for v in values:
            if op == "-=":
                w.link_remove(o, link, v)
            else:
                w.link_add(o, link, v, props)

    def form_update_read_back(self) -> Check:
        w = self.w.copy()
        value, added = self.users_value()
        who_where, who_test = self.users_where()
        op = self.pick(["+=", ":=", "-="])
        subjects = [w.by_id[o.id] for o in self.w.all("User") if who_test(o)]
        for s in subjects:
            self.apply_link(w, s, "friends", op, [w.by_id[a.id] for a in added])
        tail = self.pick([".friends { name }", ".friends.name", " { name, fr := .friends.name }"])
        q = f"select (update User filter {who_where} set {{ friends {op} {value} }}){tail}"
        if tail == ".friends { name }":
            rows = [canonical({"name": [f.row["name"]]}) for s in subjects for f in w.follow(s, "friends")]
        elif tail == ".friends.name":
            rows = [f.row["name"] for s in subjects for f in w.follow(s, "friends")]
        else:
            rows = [canonical({"name": [s.row["name"]], "fr": [f.row["name"] for f in w.follow(s, "friends")]})
                    for s in subjects]
        return Check(q, rows, shape=tail != ".friends.name", after=self.state(w, "friends"),
                     family="update_read_back")

    def form_insert_post_author(self) -> Check:
        # A nested insert with a conflict clause as the value of a required link.
        w = self.w.copy()
        title = self.fresh("p")
        conflicting = self.chance(0.6)
        who = self.pick([o for o in self.w.all("User") if o.row.get("email")]) if conflicting else None
        email = who.row["email"] if who else self.fresh("m") + "@x"
        name = self.fresh("a")
        tail = self.pick(["", " else (select User)", " else (update User set { age := 99 })"])
        q = (f"insert Post {{ title := '{title}', author := (insert User {{ name := '{name}', email := '{email}' }} "
             f"unless conflict on .email{tail}) }}")
        if who is None:
            author = w.add("User", {"name": name, "email": email, "active": True})
        elif tail:
            author = w.by_id[who.id]
            if "99" in tail:
                author.row["age"] = 99
        else:
            return Check(q, None, family="insert_post_author")  # the required link gets no value
        w.add("Post", {"title": title, "views": 0, "author": author.id})
        return Check(f"select ({q}) {{ title, a := .author.name }}",
                     [canonical({"title": [title], "a": [author.row["name"]]})], shape=True,
                     after=self.state(w, "Post", "User"), family="insert_post_author")

    def form_for_values(self) -> Check:
        # A loop over a set literal, maybe empty: the loop variable keeps the set's type.
        w = self.w.copy()
        if self.chance(0.3):
            ages = self.r.sample(range(100, 200), self.r.randint(0, 3))
            for a in ages:
                w.add("User", {"name": f"i{a}", "age": a, "active": True})
            q = f"for x in {set_lit(ages, 'int').text} union (insert User {{ name := 'i' ++ <str>x, age := x }})"
            return Check(f"select ({q}) {{ name, age }}", [canonical({"name": [f"i{a}"], "age": [a]}) for a in ages],
                         shape=True, after=self.state(w, "User"), family="for_values")
        values = [self.fresh("v") for _ in range(self.r.randint(0, 3))]
        prefix = self.pick(["", "fz"])
        body = f"insert Tag {{ name := '{prefix}' ++ x }}" if prefix else "insert Tag { name := x }"
        for v in values:
            w.add("Tag", {"name": prefix + v})
        q = f"for x in {set_lit(values, 'str').text} union ({body})"
        return Check(f"select ({q}) {{ name }}", [canonical({"name": [prefix + v]}) for v in values], shape=True,
                     after=self.state(w, "Tag"), family="for_values")

    def form_for_array(self) -> Check:
        # A loop over an array parameter whose body writes a link from the loop variable.
        w = self.w.copy()
        names = self.r.sample(["red", "blue", "green", "nope"], self.r.randint(0, 3))
        weight = self.r.randint(1, 9)
        form = self.pick(["tag", "friend"])
        if form == "tag":
            # The title is the loop value and a mark; the link goes to the tag of that name.
            for n in names:
                p = w.add("Post", {"title": n + "!", "views": 0, "author": w.find("User", name="ann").id})
                for tg in w.all("Tag"):
                    if tg.row["name"] == n:
                        w.link_add(p, "tags", tg, {"weight": weight})
            q = (f"for x in array_unpack(<array<str>>$names) union (insert Post {{ title := x ++ '!', "
                 f"author := (select User filter .name = 'ann' limit 1), "
                 f"tags := (select Tag filter .name = x) {{ @weight := {weight} }} }})")
            return Check(f"select ({q}) {{ title, t := .tags.name }}",
                         [canonical({"title": [n + "!"], "t": [n] if n != "nope" else []}) for n in names],
                         params=[names], shape=True, after=self.state(w, "Post", "Tagging"), family="for_array")
        people = self.r.sample(NAMES, self.r.randint(0, 3))
        for n in people:
            u = w.add("User", {"name": n + "+", "active": True})
            w.link_add(u, "friends", w.find("User", name=n))
        q = ("for x in array_unpack(<array<str>>$names) union (insert User { name := x ++ '+', "
             "friends := (select User filter .name = x) })")
        return Check(f"select ({q}) {{ name, f := .friends.name }}",
                     [canonical({"name": [n + "+"], "f": [n]}) for n in people],
                     params=[people], shape=True, after=self.state(w, "User", "friends"), family="for_array")

    def form_for_json(self) -> Check:
        # A loop over a JSON array whose body writes links named in each element.
        w = self.w.copy()
        items = []
        for _ in range(self.r.randint(0, 3)):
            items.append({"title": self.fresh("j"), "views": self.r.randint(0, 50),
                          "author": self.pick(NAMES), "tags": self.r.sample(["red", "blue", "green", "nope"],
                                                                           self.r.randint(0, 2))})
        weight = self.r.randint(1, 9)
        for it in items:
            p = w.add("Post", {"title": it["title"], "views": it["views"],
                               "author": w.find("User", name=it["author"]).id})
            for tg in w.all("Tag"):
                if tg.row["name"] in it["tags"]:
                    w.link_add(p, "tags", tg, {"weight": weight})
        q = ("for b in json_array_unpack(<json>$rows) union (insert Post { title := <str>b['title'], "
             "views := <int64>b['views'], author := (select User filter .name = <str>b['author'] limit 1), "
             f"tags := (select Tag filter .name in <str>json_array_unpack(b['tags'])) {{ @weight := {weight} }} }})")
        return Check(f"select ({q}) {{ title, n := count(.tags) }}",
                     [canonical({"title": [it["title"]], "n": [len([t for t in it["tags"] if t != "nope"])]})
                      for it in items],
                     params=[json.dumps(items)], shape=True, after=self.state(w, "Post", "Tagging"),
                     family="for_json")

    def form_for_upsert(self) -> Check:
        # A loop of inserts that fall back to an update of the row they collide with, also as the
        # value of a link in a loop body.
        w = self.w.copy()
        names = self.r.sample(["red", "blue", "green", "n1", "n2"], self.r.randint(0, 3))
        color = self.pick(["up", "z"])
        nested = self.chance(0.5)
        for n in names:
            tag = next((t for t in w.all("Tag") if t.row["name"] == n), None)
            if tag is None:
                tag = w.add("Tag", {"name": n, "color": None})
            else:
                tag.row["color"] = color
            if nested:
                p = w.add("Post", {"title": n + "?", "views": 0, "author": w.find("User", name="bob").id})
                w.link_add(p, "tags", tag, {"weight": 5})
        upsert = f"(insert Tag {{ name := x }} unless conflict on .name else (update Tag set {{ color := '{color}' }}))"
        if nested:
            q = (f"for x in array_unpack(<array<str>>$names) union (insert Post {{ title := x ++ '?', "
                 f"author := (select User filter .name = 'bob' limit 1), tags := {upsert} {{ @weight := 5 }} }})")
            return Check(f"select ({q}) {{ title, t := .tags.name }}",
                         [canonical({"title": [n + "?"], "t": [n]}) for n in names], params=[names], shape=True,
                         after=self.state(w, "Tag", "Post", "Tagging"), family="for_upsert")
        q = f"for x in array_unpack(<array<str>>$names) union {upsert}"
        return Check(f"select ({q}) {{ name, color }}",
                     [canonical({"name": [n], "color": [w.find("Tag", name=n).row["color"]]
                                 if w.find("Tag", name=n).row["color"] else []}) for n in names],
                     params=[names], shape=True, after=self.state(w, "Tag"), family="for_upsert")

    def form_for_read(self) -> Check:
        # A loop whose body reads the loop variable's links.
        form = self.pick(["count", "names", "object"])
        users = self.w.all("User")
        if self.aside.random() < 0.3:
            return self.tuple_read(users)
        if form == "count":
            q = "for u in User union (select count(u.friends))"
            rows = [len(self.w.follow(u, "friends")) for u in users]
            return Check(q, rows, family="for_read")
        if form == "names":
            q = "for u in User union (select u.friends.name)"
            rows = [f.row["name"] for u in users for f in self.w.follow(u, "friends")]
            return Check(q, rows, family="for_read")
        q = "for u in User union (select { n := u.name, c := count(u.friends) })"
        rows = [canonical({"n": [u.row["name"]], "c": [len(self.w.follow(u, "friends"))]}) for u in users]
        return Check(q, rows, shape=True, family="for_read")

    # --- records and tuples at statement level ----------------------------------------------
    def record_check(self) -> Check:
        """Statement-level forms that read objects or tuples row by row: a tuple whose element is
        a type's or a binding's objects, shaped or not (one tuple per object, per combination
        for two); clauses over a with-binding of tuple literals (each row's own elements); an
        assertion over the abstract type's sub-select (each record naming its object's own type)."""
        form = self.aside.choice(["objects", "objects", "tuples", "tuples", "assertion"])
        return getattr(self, "record_" + form)()

    def record_objects(self) -> Check:
        k = self.aside.choice([1, 7, "'x'"])
        value = k if isinstance(k, int) else k.strip("'")

        def shaped(t: str) -> tuple[str, Callable[[Obj], dict]]:
            key = KEY.get(t, "title")
            if t in ("Post", "Comment", "Content") and self.aside.random() < 0.4:
                return (f"{t} {{ {key}, author: {{ name }} }}",
                        lambda o: {key: o.row[key], "author": {"name": self.w.follow(o, "author")[0].row["name"]}})
            return f"{t} {{ {key} }}", lambda o: {key: o.row[key]}

        form = self.aside.choice(["type", "named", "pair", "binding", "bare"])
        t = self.aside.choice(["User", "Post", "Comment", "Tag", "Content"])
        text, read = shaped(t)
        if form == "pair":
            t2 = self.aside.choice(["Post", "Tag", "Comment"])
            text2, read2 = shaped(t2)
            rows = [canonical([read(a), read2(b)]) for a in self.w.all(t) for b in self.w.all(t2)]
            return Check(f"select ({text}, {text2})", rows, family="record_objects")
        if form in ("binding", "bare"):
            key = KEY.get(t, "title")
            names = self.aside.sample(sorted(o.row[key] for o in self.w.all(t)), self.aside.randint(0, 2))
            chosen = [o for o in self.w.all(t) if o.row[key] in names]
            literal = "{" + ", ".join(f"'{n}'" for n in names) + "}" if names else "<str>{}"
            binding = f"with b := (select {t} filter .{key} in {literal}) select "
            if form == "bare":
                return Check(binding + f"(b, {k})", [canonical([o.id, value]) for o in chosen], family="record_objects")
            text, read = shaped(t)
            text = "b" + text[len(t):]
            return Check(binding + f"({text}, {k})", [canonical([read(o), value]) for o in chosen],
                         family="record_objects")
        if form == "named":
            return Check(f"select (o := {text}, k := {k})",
                         [canonical({"o": read(o), "k": value}) for o in self.w.all(t)], family="record_objects")
        return Check(f"select ({text}, {k})", [canonical([read(o), value]) for o in self.w.all(t)],
                     family="record_objects")

    def record_tuples(self) -> Check:
        ints = self.aside.sample([1, 2, 3, 5, 8], self.aside.randint(1, 4))
        tuples = [(i, self.aside.choice(NAMES)) for i in ints]
        named = self.aside.random() < 0.5
        key, val = ("n", "s") if named else ("0", "1")
        literal = ", ".join(f"(n := {i}, s := '{t}')" if named else f"({i}, '{t}')" for i, t in tuples)
        form = self.aside.choice(["value", "key", "pair", "whole", "sum"])
        if form == "value":
            text, rows = f"v.{val}", [t for _, t in tuples]
        elif form == "key":
            text, rows = f"v.{key}", [i for i, _ in tuples]
        elif form == "pair":
            text, rows = f"(v.{val}, v.{key})", [[t, i] for i, t in tuples]
        elif form == "sum":
            text, rows = f"v.{key} * 10 + 1", [i * 10 + 1 for i, _ in tuples]
        else:
            text, rows = "v", [({"n": i, "s": t} if named else [i, t]) for i, t in tuples]
        keep = list(range(len(tuples)))
        clauses = ""
        if self.aside.random() < 0.6 or form in ("pair", "whole"):
            op, k = self.aside.choice([(">", 2), ("<", 5), ("=", 3), ("!=", 1)])
            clauses += f" filter v.{key} {op} {k}"
            keep = [j for j in keep if compare(op, tuples[j][0], k)]
        ordered = self.aside.random() < 0.6 or not clauses
        if ordered:
            desc = self.aside.random() < 0.5
            clauses += f" order by v.{key}{' desc' if desc else ''}"
            keep.sort(key=lambda j: tuples[j][0], reverse=desc)
            if self.aside.random() < 0.3:
                limit = self.aside.randint(0, 3)
                clauses += f" limit {limit}"
                keep = keep[:limit]
        return Check(f"with v := {{{literal}}} select {text}{clauses}", [canonical(rows[j]) for j in keep],
                     ordered=ordered, family="record_tuples")

    def record_assertion(self) -> Check:
        fn = self.aside.choice(["assert_distinct", "assert_exists"])
        objs = self.w.all("Content")
        inner = "select Content"
        if self.aside.random() < 0.6:
            who = self.aside.choice(NAMES)
            inner += f" filter .author.name = '{who}'"
            objs = [o for o in objs if self.w.follow(o, "author")[0].row["name"] == who]
        objs = sorted(objs, key=lambda o: o.row["title"])
        rows = [canonical({"__type__": "default::" + o.type, "id": o.id}) for o in objs]
        q = f"select {fn}(({inner})) order by .title"
        return Check(q, None if fn == "assert_exists" and not objs else rows, ordered=True, shape=True,
                     family="record_assertion")


# ------------------------------------------------------------------------------------
# Checked statements over the shop fixture's folder with a subtype (`Admin` extends `User`).

class SubtypeOracle:
    """Unions of a type with its subtypes, type names of their rows, and links written on a
    type with subtypes, read back."""

    USERS = ("ann", "bob", "cy", "dee")  # dee is an Admin

    def __init__(self, world: World, rng: random.Random):
        self.w = world
        self.r = rng
        self.aside = random.Random(repr(rng.getstate()))  # as ContentOracle's

    def pick(self, seq):
        return self.r.choice(list(seq))

    FRIENDS_SQL = """SELECT format('%s>%s', s.name, t.name) FROM (
        SELECT source, target FROM "public"."User.friends" UNION ALL
        SELECT source, target FROM "public"."Admin.friends") f
        JOIN (SELECT id, name FROM "public"."User" UNION ALL SELECT id, name FROM "public"."Admin") s
          ON s.id = f.source
        JOIN (SELECT id, name FROM "public"."User" UNION ALL SELECT id, name FROM "public"."Admin") t
          ON t.id = f.target"""

    def friends_state(self, w: World) -> list[tuple[str, list[str]]]:
        return [(self.FRIENDS_SQL, [f"{o.row['name']}>{f.row['name']}" for o in w.all("User")
                                    for f in w.follow(o, "friends")])]

    def typed(self, o: Obj, **fields) -> dict:
        return canonical({"__type__": "default::" + o.type, **fields})

    def fixed(self) -> list[Check]:
        """Checks made once per scan: a subtype's pointers read through `[is Admin].**` over
        User (only an Admin's row has them), and each object read through a cast of its id,
        with a shape and by a field."""
        users = self.w.all("User")
        rows = []
        for o in users:
            own = o.type == "Admin"
            level = o.row.get("level") if own else None
            rows.append(self.typed(o, name=o.row["name"], level=level, rank=None if level is None else level * 10,
                                   best_friend=o.row.get("best_friend") if own else None))
        checks = [Check("select User { name, [is Admin].** }", rows, shape=True, family="subtype_splat")]
        for o in users:
            checks.append(Check(f"select <default::User><uuid>'{o.id}' {{ name }}",
                                [self.typed(o, name=o.row["name"])], shape=True, family="subtype_cast"))
            checks.append(Check(f"select (<default::User><uuid>'{o.id}').name", [o.row["name"]],
                                family="subtype_cast"))
        return checks

    def address(self, o: Obj) -> dict | None:
        """The named tuple `address` of an object, read from its composite's text form."""
        text = o.row.get("address")
        if text is None:
            return None
        city, street = next(csv.reader([str(text)[1:-1]]))
        return {"city": city, "street": street}

    def assertion(self) -> Check:
        """An assertion over the values of every object: checked as one set, never one object's
        values at a time; over a named tuple's property, its values keep their names."""
        fn = self.aside.choice(["assert_distinct", "assert_exists", "assert_single"])
        ages = [o.row["age"] for o in self.w.all("User") if o.row.get("age") is not None]
        form = self.aside.choice(["address", "age"])
        if form == "address":
            values = [a for a in map(self.address, self.w.all("User")) if a is not None]
            text = "User.address"
        else:
            k, op = self.aside.choice([(1, "+"), (100, "//"), (7, "%"), (0, "*")])
            values = [{"+": a + k, "//": a // k if k else 0, "%": remainder(a, k) if k else 0, "*": a * k}[op] for a in ages]
            text = f"User.age {op} {k}"
        keys = [json.dumps(v, sort_keys=True) for v in values]
        fails = {"assert_distinct": len(set(keys)) != len(keys), "assert_exists": not values,
                 "assert_single": len(values) > 1}[fn]
        rows = None if fails else [canonical(v) for v in values]
        if self.aside.random() < 0.3:  # counted: the check is still of the whole set
            return Check(f"select count({fn}({text}))", None if fails else [len(values)],
                         family="subtype_assertion")
        return Check(f"select {fn}({text})", rows, family="subtype_assertion")

    def check(self) -> Check:
        if self.aside.random() < 0.15:
            return self.assertion()
        form = self.r.randint(0, 5)
        users = self.w.all("User")
        if form == 0:
            a, b = self.pick(["User", "Admin"]), self.pick(["User", "Admin"])
            rows = [self.typed(o, name=o.row["name"]) for t in (a, b) for o in self.w.all(t)]
            return Check(f"select ({a} union {b}) {{ name }}", rows, shape=True, family="subtype_union")
        if form == 1:
            age = self.pick([0, 25, 35])
            chosen = [o for o in users if o.row.get("age") is not None and o.row["age"] > age]
            rows = [self.typed(o, name=o.row["name"]) for o in chosen + chosen]
            return Check(f"with a := (select User filter .age > {age}) select (a union a) {{ name }}", rows,
                         shape=True, family="subtype_union")
        if form == 2:
            rows = [self.typed(o, name=o.row["name"], t="default::" + o.type) for o in users]
            return Check("select User { name, t := .__type__ }", rows, shape=True, family="subtype_union")
        # A link written on User (whose rows include an Admin's), read back.
        w = self.w.copy()
        who = self.pick(self.USERS)
        target_names = self.r.sample(["ann", "bob", "cy"], self.r.randint(1, 2))  # rows of User's own table
        op = self.pick(["+=", ":=", "-="])
        subject = w.find("User", name=who)
        targets = [w.find("User", name=n) for n in target_names]
        ContentOracle.apply_link(w, subject, "friends", op, targets)
        value = "(select User filter .name in {" + ", ".join(f"'{n}'" for n in target_names) + "})"
        write = f"update User filter .name = '{who}' set {{ friends {op} {value} }}"
        if form == 3:
            rows = [self.typed(f, name=f.row["name"]) for f in w.follow(subject, "friends")]
            return Check(f"select ({write}).friends {{ name }}", rows, shape=True,
                         after=self.friends_state(w), family="subtype_write_read_back")
        if form == 4:
            rows = [f.row["name"] for f in w.follow(subject, "friends")]
            return Check(f"select ({write}).friends.name", rows, after=self.friends_state(w),
                         family="subtype_write_read_back")
        rows = [self.typed(subject, name=who, n=len(w.follow(subject, "friends")))]
        return Check(f"with x := ({write}) select x {{ name, n := count(.friends) }}", rows, shape=True,
                     after=self.friends_state(w), family="subtype_write_read_back")

    def loop_link_check(self) -> Check:
        """Nested inserts and selects in a loop body's plain link values (scan_loop_links.py)."""
        from scan_loop_links import subtype_check

        return subtype_check(self)

    def record_check(self) -> Check:
        """An assertion over a sub-select of a type with a subtype, with the statement's own
        clauses: each record names its object's own type."""
        fn = self.aside.choice(["assert_distinct", "assert_exists"])
        objs = self.w.all("User")
        inner = "select User"
        cond = self.aside.choice([None, ("age", 25), ("name", "dee"), ("name", "zz"), ("name", "ann")])
        if cond is not None and cond[0] == "age":
            inner += f" filter .age > {cond[1]}"
            objs = [o for o in objs if o.row.get("age") is not None and o.row["age"] > cond[1]]
        elif cond is not None:
            inner += f" filter .name = '{cond[1]}'"
            objs = [o for o in objs if o.row["name"] == cond[1]]
        fails = fn == "assert_exists" and not objs
        kept = ""
        if self.aside.random() < 0.4:
            other = self.aside.choice(self.USERS)
            kept = f" filter .name != '{other}'"
            objs = [o for o in objs if o.row["name"] != other]
        desc = self.aside.random() < 0.5
        order = f" order by .name{' desc' if desc else ''}"
        objs = sorted(objs, key=lambda o: o.row["name"], reverse=desc)
        if self.aside.random() < 0.3:
            limit = self.aside.randint(1, 3)
            order += f" limit {limit}"
            objs = objs[:limit]
        if self.aside.random() < 0.5:
            q = f"select {fn}(({inner})){kept}{order}"
            rows = [self.typed(o, id=o.id) for o in objs]
        else:
            # The record holds the id alone: a shape over the asserted statement reads more.
            q = f"select (select {fn}(({inner})){kept}) {{ name }}{order}"
            rows = [self.typed(o, name=o.row["name"]) for o in objs]
        return Check(q, None if fails else rows, ordered=True, shape=True, family="subtype_records")
