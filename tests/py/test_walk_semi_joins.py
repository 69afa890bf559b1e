"""A value compared with a walk, as a condition of a filter, is one existence test that
starts from the current row: from its link column (`"t1"."source" = "t0"."route_id"`), or
its id where the walk's first step leaves from it. It never reads the current type a second
time to tie that copy to the row by id (`"t1"."id" = "t0"."id"`), whatever the way the walk's
multi-link is declared (plain, through a junction type whose properties are columns of the
link's table, through a type with a table of its own) and wherever it stands in the walk (its
first step, after a link, after a backlink). The rows each gives are the golden cases' own
(tests/compile/content_reads, tests/compile/link_walks)."""

import re

import pytest

import zorva._core as core
from golden import GOLDEN, schema_text

# The SQL of a row read again and tied to the current row by its id.
SECOND_COPY = re.compile(r'"t\d+"\."id" = "t0"\."id"')
# The start of the existence test: a key of its first rows compared with a column of the row.
STARTS_FROM_ROW = re.compile(r'^WHERE \(*EXISTS\(\(SELECT 1\nFROM [^\n]+\nWHERE \(+"t\d+"\."\w+" = "t0"\."(\w+)"\)', re.M)

# The walks (with the current type's link they start from) for each declaration and position.
CARRIER = {
    "plain": ("hubs", "Route.hubs"),
    "junction type": ("stops", "Route.stops"),
    "own table": ("visits", "Visit"),
}
CONTENT = {
    "junction type": ("friends", "User.friends"),
    "own table": ("tags", "Tagging"),
}


def carrier_cases():
    for declared, (link, table) in CARRIER.items():
        yield declared, "first", f"select Route {{ name }} filter .{link}.code = <str>$d", "id", table
        yield declared, "after a link", f"select Shipment {{ code }} filter .route.{link}.code = <str>$d", "route_id", table
        yield declared, "after a link, in", f"select Shipment {{ code }} filter <str>$d in .route.{link}.code", "route_id", table
        yield declared, "after a backlink", f"select Depot {{ code }} filter .<base[is Route].{link}.code = <str>$d", "id", "Route"
        yield declared, "in exists", f"select Shipment {{ code }} filter exists (select .route.{link} filter .code = <str>$d)", "route_id", table
    yield "junction type", "walked back after a link", "select Customer { email } filter <str>$r in .home_depot.<stops[is Route].name", "home_depot_id", "Route.stops"
    yield "junction type", "after a backlink and a link", "select Parcel { tracking } filter .<parcels[is Shipment].route.stops.code = <str>$d", "id", "Shipment.parcels"


def content_cases():
    friends, tags = CONTENT["junction type"][1], CONTENT["own table"][1]
    yield "junction type", "first", "select User { name } filter .friends.name = <str>$n", "id", friends
    yield "junction type", "after a link", "select Comment { title } filter .author.friends.name = <str>$n", "author_id", friends
    yield "junction type", "after a backlink", "select User { name } filter .<best_friend[is User].friends.name = <str>$n", "id", "User"
    yield "own table", "first", "select Post { title } filter .tags.name = <str>$n", "id", tags
    yield "own table", "after a link", "select Comment { title } filter .post.tags.name = <str>$n", "post_id", tags
    yield "own table", "after a backlink", "select User { name } filter <str>$n in .<author[is Post].tags.name", "id", "Post"
    yield "own table", "in exists", "select Comment { title } filter exists (select .post.tags filter .name = <str>$n)", "post_id", tags


CASES = [("link_walks", *c) for c in carrier_cases()] + [("content_reads", *c) for c in content_cases()]


@pytest.mark.parametrize(
    "folder, declared, position, vexl, column, first_rows",
    CASES,
    ids=[f"{f}: {d}, {p}" for f, d, p, *_ in CASES],
)
def test_a_value_compared_with_a_walk_starts_from_the_current_row(folder, declared, position, vexl, column, first_rows):
    sql = core.compile(vexl, core.SchemaDescriptor.from_json(schema_text(GOLDEN / folder))).sql
    assert not SECOND_COPY.search(sql), sql
    start = STARTS_FROM_ROW.search(sql)
    assert start is not None, sql
    assert start.group(1) == column, sql
    assert f'FROM "public"."{first_rows}" AS' in sql.split("\nWHERE", 2)[1], sql
