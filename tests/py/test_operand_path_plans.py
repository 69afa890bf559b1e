"""A path of links as an operand of anything but a plain comparison (`?=`, `++`, a cast,
a side of `??`, a function's argument, `exists`, a computed element, an aggregate), a
filter through a link to an abstract type and an object compared through links are read
from the current row's own link columns: the plan PostgreSQL makes of the compiled SQL reads the
statement's own table once, in no sub-plan run per row and in no join (a second copy of
the row, tied to it by its id), and reads the union of an abstract type's implementors in
no sub-plan run per row. Checked
on the plan, not on the SQL's wording. The rows each gives are the golden cases' own
(tests/compile/operand_paths)."""

import json

import psycopg
import pytest
from psycopg import sql

import zorva._core as core
from golden import GOLDEN, folder_setup, schema_text

FOLDER = GOLDEN / "operand_paths"

# (golden case, the table of the statement's own type).
CASES = [
    # A filter through a link to an abstract type, to one of its implementors, and in `not in`.
    ("abstract_link_property_counted", "Ticket"),
    ("abstract_link_property", "Ticket"),
    ("abstract_link_through_a_link", "Ticket"),
    ("abstract_link_narrowed_to_own_property", "Ticket"),
    ("abstract_link_in_not_in", "Seat"),
    # Paths through it as an operand of `??` and as a computed element.
    ("abstract_link_coalesce_operand", "Ticket"),
    ("abstract_link_coalesce_of_walks", "Ticket"),
    ("abstract_link_computed_element", "Ticket"),
    # Object equality through links.
    ("object_equality_through_links", "Seat"),
    ("object_equality_through_links_counted", "Seat"),
    # Paths of links as operands.
    ("coalesce_eq_through_links", "Shipment"),
    ("coalesce_eq_parameter", "Shipment"),
    ("coalesce_eq_parameter_absent", "Shipment"),
    ("concat_through_links", "Shipment"),
    ("cast_through_links", "Shipment"),
    ("coalesce_sides_through_links", "Shipment"),
    ("coalesce_of_a_literal_through_links", "Shipment"),
    ("computed_element_through_links", "Shipment"),
    ("count_of_multi_link_through_a_link", "Shipment"),
    ("not_exists_through_links", "Shipment"),
    ("exists_through_links", "Shipment"),
    ("function_argument_through_links", "Shipment"),
]
IMPLEMENTORS = {"Concert", "Match"}


def nodes(plan):
    yield plan
    for child in plan.get("Plans", []):
        yield from nodes(child)


def per_row_subplans(plan, text):
    """The sub-plans run once per row: every SubPlan but a hashed one, which runs once."""
    for node in nodes(plan):
        if node.get("Parent Relationship") == "SubPlan" and f"hashed {node['Subplan Name']}" not in text:
            yield node


def statement_reads(plan, table):
    """The scans of `table` by the statement itself: its joins and semi-joins, not its sub-plans."""
    count = int(plan.get("Relation Name") == table)
    for child in plan.get("Plans", []):
        if child.get("Parent Relationship") != "SubPlan":
            count += statement_reads(child, table)
    return count


def faults(plan, text, own_table):
    out = []
    # A second copy tied to the row by id, joined as a semi-join or an anti-join.
    if (reads := statement_reads(plan, own_table)) != 1:
        out.append(f"the statement reads {own_table} {reads} times")
    for sub in per_row_subplans(plan, text):
        read = {n.get("Relation Name") for n in nodes(sub)}
        if own_table in read:
            out.append(f"{sub['Subplan Name']} reads {own_table} again for each row")
        if read & IMPLEMENTORS or any(n["Node Type"] == "Append" for n in nodes(sub)):
            out.append(f"{sub['Subplan Name']} reads the implementors' union for each row")
    return out


def test_paths_through_links_read_no_second_copy_of_the_row_per_row(pg_dsn):
    schema = core.SchemaDescriptor.from_json(schema_text(FOLDER))
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(folder_setup(FOLDER))
        conn.execute("ANALYZE")
        found = {}
        for case, own_table in CASES:
            compiled = core.compile((FOLDER / f"{case}.vexl").read_text(), schema)
            params_file = FOLDER / f"{case}.params"
            params = json.loads(params_file.read_text()) if params_file.exists() else []
            conn.execute(sql.SQL("PREPARE form AS {}").format(sql.SQL(compiled.sql)))
            execute = sql.SQL("EXPLAIN (FORMAT JSON) EXECUTE form")
            if params:
                execute += sql.SQL("({})").format(sql.SQL(", ").join(sql.Literal(p) for p in params))
            (document,) = conn.execute(execute).fetchone()
            conn.execute("DEALLOCATE form")
            plan = (document if isinstance(document, list) else json.loads(document))[0]["Plan"]
            if problems := faults(plan, json.dumps(plan), own_table):
                found[case] = problems
    assert not found, found
