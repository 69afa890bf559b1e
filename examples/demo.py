"""End-to-end demonstration against a running PostgreSQL 18 (ZORVA_DSN).

It runs the main job as far as the native core goes today: declare a schema,
save and reload it as JSON, install the internal schema and helper functions
that generated SQL relies on, export the schema as DDL and record it as a
migration file in its content-addressed form, run real statements on the
server through the core's own async connection pool (`pgcon_connect`), among
them a Vexl query compiled against the schema, and evolve the schema: the live
database diffed into migration steps, shown with their Python declarations and
applied.
"""

import asyncio
import os
from decimal import Decimal

import zorva._core as core

dsn = os.environ["ZORVA_DSN"]
print(f"zorva._core {core.__version__}: {len(core.__all__)} names")

# 1. A schema, declared with the descriptor classes and saved as JSON.
user = core.TypeDescriptor(
    "User", "default", "User",
    [core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True),
     core.PropertyDescriptor("name", "text", False, is_exclusive=True)],
    [], [], [],
)
schema = core.SchemaDescriptor(types=[user], enums=[core.EnumDescriptor("Role", "default", ["admin", "member"])])
saved = schema.to_json()
assert core.SchemaDescriptor.from_json(saved).to_json() == saved
print(f"schema JSON: {len(saved)} bytes, round trip identical")

# 2. The standard library: its catalogue and the internal schema's DDL.
registry = core.stdlib_registry(["std", "enc", "math", "cal", "sys", "pgvector", "crypto", "postgis"])
script = core.export_stdlib()
print(f"standard library: {len(registry)} function overloads; internal schema script {len(script)} bytes")

# 3. The schema's DDL, recorded as a migration file with its content-derived id.
body = core.export_schema(schema)
print(f"schema DDL: {len(body)} bytes, {body.count('CREATE ')} CREATE statements")
text = core.render_migration_file("initial", body)
migration = core.parse_migration(text, "00001.vexl")
print(f"migration {migration.short_id} (id {migration.id})")

# 4. Run it all on the server through the core's own async pool.
async def run():
    pool = await core.pgcon_connect(dsn, 4)
    await pool.batch_execute(script)
    (version,) = await pool.query('SELECT version FROM _zorva."Internal"', [])
    await pool.batch_execute(body)
    added = await pool.execute('INSERT INTO "User" (name) VALUES ($1), ($2)', ["ada", "grace"])
    rows = await pool.query_named('SELECT id, name FROM "User" ORDER BY name', [])
    (single,) = await pool.query("SELECT _zorva.assert_single(ARRAY[42])", [])
    values = await pool.query("SELECT $1::numeric[] || $2::numeric", [[Decimal("1.5"), Decimal("2.25")], Decimal("1e-3")])
    # A Vexl query, compiled (and cached) against the schema: its SQL takes the
    # parameters in the order of `param_names`.
    args = {"prefix": "a%"}
    found = await pool.query(compiled.sql, [args[name] for name in compiled.param_names])
    return version, added, rows, single, values[0], found


# 5. A Vexl query compiled to one PostgreSQL statement.
compiled = core.compile("select User { name } filter .name like $prefix order by .name", schema)
assert core.compile("select User { name } filter .name like $prefix order by .name", schema).shape_id == compiled.shape_id
print(f"compiled query {compiled.shape_id}: tags {compiled.tags}, parameters {compiled.param_names}, "
      f"result {compiled.shape['kind']} of {compiled.shape['type_name']}")

version, added, rows, single, numbers, found = asyncio.run(run())
print(f"internal schema version {version}; {added} users added; _zorva.assert_single(ARRAY[42]) = {single}")
for row in rows:
    print(f"  User {row['name']}: {row['id']!r}")
print(f"numeric array round trip: {numbers}")
print(f"compiled query ran: {found}")

# 6. Evolve the schema: diff the live database into migration steps, show each with its
#    Python declaration, and apply them; the users stay.
evolved = core.SchemaDescriptor(
    types=[
        core.TypeDescriptor(
            "User", "default", "User",
            [core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True),
             core.PropertyDescriptor("name", "text", False, is_exclusive=True),
             core.PropertyDescriptor("email", "text", True)],
            [], [], [],
        ),
        core.TypeDescriptor(
            "Post", "default", "Post",
            [core.PropertyDescriptor("id", "uuid", False, default_sql="uuidv7()", is_pk=True),
             core.PropertyDescriptor("title", "text", False)],
            [core.LinkDescriptor("author", "default::User", False)], [], [],
        ),
    ],
    enums=[core.EnumDescriptor("Role", "default", ["admin", "member"])],
)


async def evolve():
    pool = await core.pgcon_connect(dsn, 2)
    current = await core.introspect_db_state(pool)
    steps = core.diff_schema_steps_with_renames_and_fills(evolved, current, [], [], [])
    for step in steps:
        print(f"  {step.prompt} [{step.kind} {step.qualified_name(evolved)}]")
        snippet = step.python_snippet(evolved)
        if snippet:
            print("    " + snippet.replace("\n", "\n    "))
        # A step's statements run in one transaction, except those that must run outside one.
        batch = []
        for sql, non_transactional in [*step.resolved_ddl({}), ("", True)]:
            if not non_transactional:
                batch.append(sql)
                continue
            if batch:
                await pool.batch_execute("\n".join(["BEGIN;", *batch, "COMMIT;"]))
                batch = []
            if sql:
                await pool.batch_execute(sql)
    after = core.diff_schema_steps_with_renames_and_fills(evolved, await core.introspect_db_state(pool), [], [], [])
    (users,) = await pool.query('SELECT count(*) FROM "User"', [])
    return len(steps), after, users


count, after, users = asyncio.run(evolve())
print(f"schema evolved in {count} steps; {len(after)} steps left to do; {users} users kept")
