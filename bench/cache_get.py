"""Result-cache reads from Python: `cache_get` of the same entry of about 1 KB
that bench/cache.cpp reads (three rows of eleven mixed columns), as a RowSet
(no Python values built), then with `to_list()` converting every row, beside
the C++ `Cache::get` of bench_cache when that program is built.

Each figure is the median over several rounds of the mean time per call in a
round. The target for `cache_get` is 5 us or less.

    PYTHON=$PWD/.venv/bin/python scripts/build                     # installs zorva
    cmake -S . -B build/bench -G Ninja -DZORVA_BUILD_BENCH=ON -DZORVA_BUILD_TESTS=OFF -DZORVA_BUILD_PYTHON=OFF
    ninja -C build/bench bench_cache                               # optional: the C++ figure
    .venv/bin/python bench/cache_get.py [--bench-cache build/bench/bench_cache]

See bench/README.md.
"""

from __future__ import annotations

import argparse
import re
import statistics
import subprocess
import tempfile
import time
from datetime import datetime, timedelta, timezone
from decimal import Decimal
from pathlib import Path

from zorva import _core as core

# Timestamptz values count microseconds from 2000-01-01 UTC.
EPOCH_2000 = datetime(2000, 1, 1, tzinfo=timezone.utc)


def make_row(i):
    """The row of bench/cache.cpp's make_row(i), as Python values that convert
    to the same decoded values (a tuple is a record)."""
    return (
        1000000 + i,
        f"customer name number {i}",
        EPOCH_2000 + timedelta(microseconds=780000000000000 + i * 1000003),
        Decimal(f"{i % 5000}.{i % 100:02}"),
        [i * 7 + k for k in range(5)],
        i % 3 == 0,
        i * 0.25,
        "a short note about this row" if i % 4 == 0 else None,
    )


def per_call_us(fn, calls, rounds):
    for _ in range(calls // 10):
        fn()
    means = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        for _ in range(calls):
            fn()
        means.append((time.perf_counter() - t0) / calls * 1e6)
    return statistics.median(means)


def cpp_get_us(program):
    if program is None or not Path(program).exists():
        return None
    out = subprocess.run([program], capture_output=True, text=True, check=True).stdout
    found = re.search(r"get of a (\d+)-byte entry \((\d+) rows\): ([\d.]+) us", out)
    return (float(found[3]), int(found[1])) if found else None


def main():
    default_cpp = Path(__file__).resolve().parent.parent / "build" / "bench" / "bench_cache"
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=20000, help="calls per round")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--bench-cache", default=str(default_cpp), help="the bench_cache program, if built")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="zorva-bench-cache-get-") as tmp:
        core.cache_init(str(Path(tmp) / "store"), 64)
        rows = [make_row(i) for i in range(3)]
        core.cache_put("one", ["public.orders"], rows)
        assert core.cache_get("one").to_list() == rows

        get = per_call_us(lambda: core.cache_get("one"), args.calls, args.rounds)
        get_list = per_call_us(lambda: core.cache_get("one").to_list(), args.calls, args.rounds)
        cpp = cpp_get_us(args.bench_cache)

    print(f"cache_get, a RowSet of 3 rows:   {get:6.2f} us  (target 5 us: {'met' if get <= 5 else 'MISSED'})")
    print(f"cache_get(...).to_list():        {get_list:6.2f} us")
    if cpp is None:
        print("C++ Cache::get:                  not measured (build bench_cache, see --help)")
    else:
        print(f"C++ Cache::get ({cpp[1]}-byte entry): {cpp[0]:6.2f} us  (bench_cache, same rows)")


if __name__ == "__main__":
    main()
