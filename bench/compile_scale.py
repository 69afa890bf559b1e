"""Cold compile from Python as the schema and the query grow.

- Schema size: `compile` of one typical read (a shape with a back-link, a filter,
  an ordering) against the User/Post schema of `bench_compile` and against
  generated schemas of 30, 300 and 1,000 types with interfaces and subtypes, User
  and Post listed last. The time should not depend on the schema (target: 1,000
  types within 1.3 times the 2-type case).
- Query size: a filter written as a chain of `or` comparisons, as generated code
  writes "any of these", of 10, 100 and 1,000 terms, printed as the time per
  term (target: flat from 10 to 1,000 terms).

Each compile is cold: the compiled-query cache is cleared before it. The figure is
the median over repeated compiles for a fixed time per case, the cases of a table
timed in turn over several rounds.

    PYTHON=$PWD/.venv/bin/python scripts/build
    .venv/bin/python bench/compile_scale.py [--seconds 1] [--rounds 5]

No server is needed. See bench/README.md.
"""

from __future__ import annotations

import argparse
import statistics
import time

import zorva._core as core
from zorva.exceptions import QueryCompileError

QUERY = "select User { name, posts := .<author[is Post] { title } } filter .name = $n order by .name"


def _prop(name, pg_type="text", key=False):
    return core.PropertyDescriptor(name, pg_type, False, is_pk=key)


def _type(name, properties=(), links=(), **kwargs):
    return core.TypeDescriptor(name, "default", name, [_prop("id", "uuid", True), *properties], list(links), [], [],
                               **kwargs)


def schema_with(extra):
    """`extra` generated types, then User and Post: every fourth type an abstract
    interface that the next three implement, each of those but the first
    extending the one before it (the schema of bench/compile.cpp)."""
    types = []
    interface = ""
    for i in range(extra):
        name = f"T{i}"
        if i % 4 == 0:
            interface = f"default::{name}"
            types.append(_type(name, [_prop("label")], abstract_=True))
        else:
            bases = [f"default::T{i - 1}"] if i % 4 != 1 else []
            types.append(_type(name, [_prop("label")], [core.LinkDescriptor("owner", "default::User", False)],
                               interfaces=[interface], bases=bases))
    types.append(_type("User", [_prop("name")], [core.LinkDescriptor("best_friend", "default::User", True)]))
    types.append(_type("Post", [_prop("title")], [core.LinkDescriptor("author", "default::User", False)]))
    return core.SchemaDescriptor(types=types)


def or_chain(terms):
    return "select User { name } filter " + " or ".join(f".name = 'user{i}'" for i in range(terms))


def cold_compile_us(cases, seconds, rounds):
    """The median time of a cold compile of each (text, schema) case, in
    microseconds, the cases timed in turn round by round so that drift of the
    machine hits them alike."""
    for text, schema in cases:
        core.clear_query_cache()
        core.compile(text, schema)  # warm: a schema's own indexes are built once
    samples = [[] for _ in cases]
    for _ in range(rounds):
        for times, (text, schema) in zip(samples, cases):
            started = time.perf_counter()
            while True:
                core.clear_query_cache()
                t0 = time.perf_counter()
                core.compile(text, schema)
                times.append((time.perf_counter() - t0) * 1e6)
                if time.perf_counter() - started >= seconds / rounds:
                    break
    return [statistics.median(times) for times in samples]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=1.0, help="time per case")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    schemas = [schema_with(extra) for extra in (0, 28, 298, 998)]
    figures = cold_compile_us([(QUERY, schema) for schema in schemas], args.seconds, args.rounds)
    print(f"{'types':>6} {'us':>9} {'vs 2':>6}")
    for schema, us in zip(schemas, figures):
        print(f"{schema.type_count:>6} {us:>9.1f} {us / figures[0]:>6.2f}")

    print(f"\n{'or terms':>8} {'us':>10} {'us/term':>8}")
    chains = []
    for terms in (10, 100, 1000):
        try:
            core.compile(or_chain(terms), schemas[0])
            chains.append(terms)
        except QueryCompileError as e:  # refused: a figure of its own
            print(f"{terms:>8} refused: {e}")
    figures = cold_compile_us([(or_chain(terms), schemas[0]) for terms in chains], args.seconds, args.rounds)
    for terms, us in zip(chains, figures):
        print(f"{terms:>8} {us:>10.1f} {us / terms:>8.2f}")


if __name__ == "__main__":
    main()
