"""`%` and `//` in a schema's own expressions (a Vexl default, a computed pointer, a
constraint) as in queries: `%` is PostgreSQL's remainder, of the dividend's sign, `//` the
floored quotient; a volatile operand (a sequence) is drawn once per row."""

import psycopg
import pytest

import zorva._core as core


def _schema():
    id_ = core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True)
    n = core.PropertyDescriptor("n", "int8", False)
    d = core.PropertyDescriptor("d", "int8", True, default_vexl="-7 % 2")
    ticket = core.PropertyDescriptor("ticket", "int8", True, default_vexl="sequence_next(Ticket) % 100000")
    half = core.PropertyDescriptor("half", "int8", True, default_vexl="sequence_next(Half) // 2")
    num = core.TypeDescriptor("Num", "default", "Num", [id_, n, d, ticket, half], [], [],
                              [core.ComputedDescriptor("r", ".n % -3", return_type="int8")],
                              expression_constraints=[core.ExpressionConstraint(".n % 2 != 0")])
    sequences = [core.ScalarDescriptor(name, "default", "int64", "int8", is_sequence=True) for name in ("Ticket", "Half")]
    return core.SchemaDescriptor(types=[num], scalars=sequences)


def test_defaults_computed_pointers_and_constraints_take_the_servers_remainder(pg_dsn):
    schema = _schema()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))
        for n in (-3, 5, -7):
            conn.execute(core.compile(f"insert Num {{ n := {n} }}", schema).sql)
        rows = conn.execute(core.compile("select Num { n, d, r, ticket, half } order by .ticket", schema).sql).fetchall()
        # Each row draws each sequence once: tickets 1, 2, 3 and halves 1 // 2, 2 // 2, 3 // 2.
        assert [tuple(int(v) for v in row[0][2:]) for row in rows] == [
            (-3, -1, 0, 1, 0),
            (5, -1, 2, 2, 1),
            (-7, -1, -1, 3, 1),
        ]
        # An odd value of either sign passes; an even one breaks the constraint.
        with pytest.raises(psycopg.errors.CheckViolation):
            conn.execute(core.compile("insert Num { n := -4 }", schema).sql)
