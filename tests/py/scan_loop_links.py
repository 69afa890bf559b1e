"""The scan's loop-link stream: a loop whose body writes an object whose multi-link value holds
nested inserts and selects (a set literal, a union, an assertion, link properties on one target
or over the whole set, a nested insert with links of its own), or an update in the body that adds
such values, with the links the statement must leave.

The answer is worked out here over the fixture's rows (`scan_oracle.World`), with no use of the
compiler, by the language's rules for writes in a loop:

- the body runs once per value of the iterator, and a statement nested in it runs once per
  iteration whether or not it reads the loop's variable, making objects of its own;
- each written object is linked to the targets its own iteration names, never to another's;
- a link property set on one target is stored with that target, one set over the whole value
  (`{A, B} { @p := v }`) is stored with every target in place of either's own; a target named
  twice is one link.

What a statement leaves is read back, inside its rolled-back transaction, by SQL written here
against the tables: the link rows with their properties, by the names of both ends.

Over the content fixture the links are `User.friends` (through the junction type Friendship,
whose `since` is the link's table's own column) and `Post.tags` (through Tagging, a type with a
table of its own, whose `weight` every link gives); over the shop folder with a subtype, the
plain `User.friends`, kept in a table per type (User's and Admin's).
"""

from __future__ import annotations

import dataclasses
import json
import random

from scan_oracle import Check, Obj, World, canonical

EXISTING_USERS = ("ann", "bob", "cy", "dee")
EXISTING_TAGS = ("red", "blue", "green")


@dataclasses.dataclass(frozen=True)
class Link:
    """A multi-link the stream writes, and how its objects are made and named."""

    owner: str
    name: str
    target: str
    prop: str | None  # the link property a value may set, None for a link with none
    required: bool  # whether every link gives the property
    owner_fields: str  # the owner's other fields, as an insert writes them
    existing: tuple[str, ...]  # names of the fixture's targets a select may name
    key: str = "name"  # the owner's and the target's field that names them


CONTENT_LINKS = (
    Link("User", "friends", "User", "since", False, "", EXISTING_USERS),
    Link("Post", "tags", "Tag", "weight", True, "author := (select User filter .name = 'ann' limit 1)",
         EXISTING_TAGS),
)
# Over the shop folder the link's table holds targets of User's own table alone (dee is an Admin).
SUBTYPE_LINKS = (Link("User", "friends", "User", None, False, "", ("ann", "bob", "cy")),)

FRIENDS_SQL = """SELECT format('%s>%s|%s', s.name, t.name, coalesce(f.since::text, '')) FROM "public"."User.friends" f
    JOIN "public"."User" s ON s.id = f.source JOIN "public"."User" t ON t.id = f.target"""
TAGS_SQL = """SELECT format('%s>%s|%s', p.title, t.name, g.weight) FROM "public"."Tagging" g
    JOIN "public"."Post" p ON p.id = g.post_id JOIN "public"."Tag" t ON t.id = g.tag_id"""
SUBTYPE_FRIENDS_SQL = """SELECT format('%s>%s|', s.name, t.name) FROM (
    SELECT source, target FROM "public"."User.friends" UNION ALL
    SELECT source, target FROM "public"."Admin.friends") f
    JOIN (SELECT id, name FROM "public"."User" UNION ALL SELECT id, name FROM "public"."Admin") s ON s.id = f.source
    JOIN (SELECT id, name FROM "public"."User" UNION ALL SELECT id, name FROM "public"."Admin") t ON t.id = f.target"""
TARGET_COUNT_SQL = {"User": 'SELECT count(*)::text FROM "public"."User"', "Tag": 'SELECT count(*)::text FROM "public"."Tag"'}
SUBTYPE_COUNT_SQL = 'SELECT ((SELECT count(*) FROM "public"."User") + (SELECT count(*) FROM "public"."Admin"))::text'


@dataclasses.dataclass
class Element:
    """One element of a link's value: a nested insert of a new target named by the iteration's
    name and `suffix` (or by `suffix` alone, reading no loop variable), a select of an existing
    target, or a select of the target an element of a JSON row names; with its own link property.
    A nested insert may link targets of its own (`inner`, by the same link)."""

    kind: str  # "insert", "fixed_insert", "select", "row_select"
    name: str  # the suffix of a new target, or the existing target's name
    prop: int | None = None
    inner: list[Element] | None = None


@dataclasses.dataclass
class Iteration:
    token: str  # the iteration's name part, which the statement writes
    row: dict | None = None  # the JSON row, for a loop over a JSON array


class LoopLinks:
    """Draws one statement of the stream with its answer."""

    def __init__(self, world: World, rng: random.Random, links: tuple[Link, ...], subtype: bool):
        self.w = world
        self.r = rng
        self.links = links
        self.subtype = subtype

    def pick(self, seq):
        return self.r.choice(list(seq))

    # --- the statement ----------------------------------------------------------------------
    def check(self) -> Check:
        link = self.pick(self.links)
        prefix = f"q{self.r.randint(0, 99999)}"
        loop, iterations, params, name_of = self.iterator(prefix)
        if iterations[0].row is not None:
            for it in iterations:
                it.row["k"] = self.pick(link.existing)
            params = [json.dumps([it.row for it in iterations])]
        elements = self.elements(link, json_rows=iterations[0].row is not None)
        whole = None
        if link.prop and (link.required and any(e.prop is None for e in elements) or self.r.random() < 0.25):
            whole = self.r.randint(1, 9)
        value = self.value_text(link, elements, name_of, whole)
        if value is None:
            return self.check()
        w = self.w.copy()
        if self.r.random() < 0.25 and link.owner == "User" and not self.subtype:
            return self.update_check(link, w, prefix, elements, whole)
        owners = []
        for it in iterations:
            owner = w.add(link.owner, self.owner_row(link, prefix + it.token))
            owners.append(owner)
            self.link_all(w, link, owner, elements, prefix + it.token, it, whole)
        fields = f"{link.owner_fields}, " if link.owner_fields else ""
        key = "title" if link.owner == "Post" else "name"
        body = f"insert {link.owner} {{ {key} := {name_of('')}, {fields}{link.name} := {value} }}"
        statement = f"{loop} union ({body})"
        count = f"n := count(.{link.name})"
        read = self.pick([f"f := .{link.name}.name", count])
        made = sum(e.kind in ("insert", "fixed_insert") for e in elements)
        if self.subtype and made and (made > 1 or len(elements) > 1):
            # The names of targets some made beside others, of a type read through its own
            # table and its subtype's, are refused where they are read back.
            read = count
        rows = []
        for owner in owners:
            targets = w.follow(owner, link.name)
            got = [t.row["name"] for t in targets] if read.startswith("f") else [len(targets)]
            rows.append(canonical({key: [owner.row[key]], read.split(" ")[0]: got}))
        return Check(f"select ({statement}) {{ {key}, {read} }}", rows, params=params, shape=True,
                     after=self.state(w, link), family="loop_links")

    def iterator(self, prefix: str):
        """The loop's head, its iterations, the parameters it binds and how a name part of an
        iteration is written (`name_of(suffix)`: the iteration's name followed by `suffix`)."""
        count = self.r.randint(1, 3)
        form = self.pick(["set", "array", "json", "ints", "int_array", "binding"])
        if form in ("ints", "int_array"):
            values = self.r.sample(range(1, 50), count)
            its = [Iteration(str(v)) for v in values]
            source = "{" + ", ".join(map(str, values)) + "}" if form == "ints" else \
                "array_unpack([" + ", ".join(map(str, values)) + "])"
            return (f"for x in {source}", its, [],
                    lambda s: f"'{prefix}' ++ <str>x" + (f" ++ '{s}'" if s else ""))
        tokens = self.r.sample(["a", "b", "c", "d"], count)
        if form == "json":
            rows = [{"n": t, "k": self.pick(EXISTING_USERS)} for t in tokens]
            its = [Iteration(t, row) for t, row in zip(tokens, rows)]
            return ("for x in json_array_unpack(<json>$rows)", its, [json.dumps(rows)],
                    lambda s: f"'{prefix}' ++ <str>x['n']" + (f" ++ '{s}'" if s else ""))
        its = [Iteration(t) for t in tokens]
        name_of = lambda s: f"'{prefix}' ++ x" + (f" ++ '{s}'" if s else "")  # noqa: E731
        if form == "array":
            return "for x in array_unpack(<array<str>>$names)", its, [tokens], name_of
        literal = "{" + ", ".join(f"'{t}'" for t in tokens) + "}"
        if form == "binding":
            return f"with r := {literal} for x in r", its, [], name_of
        return f"for x in {literal}", its, [], name_of

    def elements(self, link: Link, json_rows: bool) -> list[Element]:
        out: list[Element] = []
        names = list(link.existing)
        self.r.shuffle(names)
        for i in range(self.r.randint(1, 3)):
            kinds = ["insert", "insert", "select"]
            if link.target == "User":
                kinds.append("fixed_insert")
            if json_rows and link.target == "User":
                kinds.append("row_select")
            kind = self.pick(kinds)
            if kind == "row_select" and any(e.kind in ("row_select", "select") for e in out):
                kind = "insert"  # one name of the fixture's users at most: a target named twice
            if kind == "select" and any(e.kind == "row_select" for e in out):
                kind = "insert"
            prop = self.r.randint(1, 9) if link.prop and self.r.random() < (0.8 if link.required else 0.5) else None
            if kind == "select":
                e = Element(kind, names.pop(), prop)
            elif kind == "row_select":
                e = Element(kind, "", prop)
            else:
                e = Element(kind, "xyz"[i] if kind == "insert" else f"z{i}", prop)
            if kind == "insert" and link.target == "User" and self.r.random() < 0.2:
                # A nested insert with links of its own, through the same link.
                e.inner = [Element("insert", e.name + "i"), Element("select", self.pick(link.existing))]
            out.append(e)
        return out

    def element_text(self, link: Link, e: Element, name_of) -> str | None:
        key = link.key
        if e.kind == "insert":
            inner = ""
            if e.inner:
                parts = [self.element_text(link, x, name_of) for x in e.inner]
                inner = f", {link.name} := {{ {', '.join(parts)} }}"
            text = f"(insert {link.target} {{ {key} := {name_of(e.name)}{inner} }})"
        elif e.kind == "fixed_insert":
            text = f"(insert {link.target} {{ {key} := '{e.name}' }})"
        elif e.kind == "select":
            text = f"(select {link.target} filter .{key} = '{e.name}')"
        else:
            text = f"(select {link.target} filter .{key} = <str>x['k'])"
        if e.prop is not None:
            text += f" {{ @{link.prop} := {e.prop} }}"
        return text

    def value_text(self, link: Link, elements: list[Element], name_of, whole: int | None) -> str | None:
        parts = [self.element_text(link, e, name_of) for e in elements]
        props = whole is not None or any(e.prop is not None for e in elements)
        form = self.pick(["set", "set", "union", "assert"] if not props else ["set", "set", "union"])
        if len(parts) == 1 and form != "assert":
            text = parts[0]
            if whole is not None:
                text = "{ " + text + " }"
        elif form == "union":
            text = " union ".join(parts)
            if whole is not None:
                text = "(" + text + ")"
        elif form == "assert":
            text = "assert_distinct({ " + ", ".join(parts) + " })"
        else:
            text = "{ " + ", ".join(parts) + " }"
        if whole is not None:
            text += f" {{ @{link.prop} := {whole} }}"
        return text

    # --- the answer -------------------------------------------------------------------------
    def owner_row(self, link: Link, name: str) -> dict:
        if link.owner == "Post":
            return {"title": name, "views": 0, "author": self.w.find("User", name="ann").id}
        return {"name": name, "active": True}

    def link_all(self, w: World, link: Link, owner: Obj, elements: list[Element], name: str, it: Iteration,
                 whole: int | None) -> None:
        # A value that sets a link property anywhere writes it with every target, none where
        # it sets none, also over a link the owner had: that one's property is replaced.
        props = whole is not None or any(e.prop is not None for e in elements)
        for e in elements:
            if e.kind == "insert":
                target = w.add(link.target, {link.key: name + e.name, "active": True})
                if e.inner:
                    self.link_all(w, link, target, e.inner, name, it, None)
            elif e.kind == "fixed_insert":
                target = w.add(link.target, {link.key: e.name, "active": True})
            elif e.kind == "select":
                target = w.find(link.target, **{link.key: e.name})
            else:
                target = w.find(link.target, **{link.key: it.row["k"]})
            prop = whole if whole is not None else e.prop
            w.link_add(owner, link.name, target, {link.prop: prop} if link.prop else {})
            if props:
                w.targets[(owner.id, link.name)] = [(tg, {**p, link.prop: prop} if tg == target.id else p)
                                                    for tg, p in w.targets[(owner.id, link.name)]]

    def state(self, w: World, link: Link) -> list[tuple[str, list[str]]]:
        """The link rows, with their property, and how many targets there are."""
        owners = w.all(link.owner)
        key = "title" if link.owner == "Post" else "name"
        rows = []
        for o in owners:
            for t, p in w.link_rows(o, link.name):
                prop = p.get(link.prop) if link.prop else None
                rows.append(f"{o.row[key]}>{t.row[link.key]}|{'' if prop is None else prop}")
        if self.subtype:
            sql = SUBTYPE_FRIENDS_SQL
        else:
            sql = TAGS_SQL if link.name == "tags" else FRIENDS_SQL
        count = SUBTYPE_COUNT_SQL if self.subtype else TARGET_COUNT_SQL[link.target]
        return [(sql, rows), (count, [str(len(w.all(link.target)))])]

    def update_check(self, link: Link, w: World, prefix: str, elements: list[Element],
                     whole: int | None) -> Check:
        """A loop over existing users whose body updates each, adding the value's targets."""
        elements = [e for e in elements if e.kind != "row_select"] or [Element("insert", "x")]
        subjects = self.r.sample(EXISTING_USERS, self.r.randint(1, 2))
        name_of = lambda s: f"'{prefix}' ++ x" + (f" ++ '{s}'" if s else "")  # noqa: E731
        value = self.value_text(link, elements, name_of, whole)
        for s in subjects:
            owner = w.find("User", name=s)
            self.link_all(w, link, owner, elements, prefix + s, Iteration(s), whole)
        literal = "{" + ", ".join(f"'{s}'" for s in subjects) + "}"
        update = f"update User filter .name = x set {{ friends += {value} }}"
        form = self.pick(["bound", "selected"])
        if form == "bound":
            q = f"for x in {literal} union (with u := ({update}) select u {{ name, n := count(.friends) }})"
        else:
            q = f"for x in {literal} union (select ({update}) {{ name, n := count(.friends) }})"
        rows = [canonical({"name": [s], "n": [len(w.follow(w.find("User", name=s), "friends"))]}) for s in subjects]
        return Check(q, rows, shape=True, after=self.state(w, link), family="loop_links_update")


def content_check(oracle) -> Check:
    return LoopLinks(oracle.w, oracle.aside, CONTENT_LINKS, False).check()


def subtype_check(oracle) -> Check:
    return LoopLinks(oracle.w, oracle.aside, SUBTYPE_LINKS, True).check()
