"""`%` in a schema's own expressions (a Vexl default, a computed pointer, a constraint)
follows `//` as it does in queries: the remainder of the floored quotient, of the divisor's
sign, which Python's `%` gives too. PostgreSQL's remainder takes the dividend's sign, so a
value of -3 failed the constraint `.n % 2 = 1`."""

import psycopg
import pytest

import zorva._core as core


def _schema():
    id_ = core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True)
    n = core.PropertyDescriptor("n", "int8", False)
    d = core.PropertyDescriptor("d", "int8", True, default_vexl="-7 % 2")
    num = core.TypeDescriptor("Num", "default", "Num", [id_, n, d], [], [],
                              [core.ComputedDescriptor("r", ".n % -3", return_type="int8")],
                              expression_constraints=[core.ExpressionConstraint(".n % 2 = 1")])
    return core.SchemaDescriptor(types=[num])


def test_defaults_computed_pointers_and_constraints_take_the_floored_remainder(pg_dsn):
    schema = _schema()
    with psycopg.connect(pg_dsn, autocommit=True) as conn:
        conn.execute(core.export_stdlib())
        conn.execute(core.export_schema(schema))
        for n in (-3, 5, -7):
            conn.execute(core.compile(f"insert Num {{ n := {n} }}", schema).sql)
        rows = conn.execute(core.compile("select Num { n, d, r } order by .n", schema).sql).fetchall()
        assert [tuple(int(v) for v in row[0][2:]) for row in rows] == [(n, -7 % 2, n % -3) for n in (-7, -3, 5)]
        # An even value breaks the constraint, whatever its sign.
        with pytest.raises(psycopg.errors.CheckViolation):
            conn.execute(core.compile("insert Num { n := -4 }", schema).sql)
