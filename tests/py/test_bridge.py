"""The asyncio bridge, the runtime's lifecycle and the compile-result metric,
driven through the test-only module _zorva_bridge_test."""

import asyncio
import contextvars
import gc
import os
import random
import subprocess
import sys
import textwrap
import threading
import time
import weakref

import pytest

try:
    import _zorva_bridge_test as bt
except ImportError:  # pragma: no cover - depends on how the tests are run
    if os.environ.get("CI") == "true":
        raise
    pytest.skip("the test-only native modules are not built (run scripts/test)", allow_module_level=True)

NATIVE_DIR = os.path.dirname(bt.__file__)


class Token:
    """A Python object whose death can be observed."""


async def settle(condition, timeout=10.0):
    """Waits until condition() holds; stats() drains pending releases on each look."""
    deadline = time.monotonic() + timeout
    while not condition(bt.stats()):
        if time.monotonic() > deadline:
            raise AssertionError(f"not settled: {bt.stats()}")
        await asyncio.sleep(0.01)
    gc.collect()
    return bt.stats()


def idle(stats):
    return stats["live_tasks"] == 0 and stats["started"] == stats["completed"] + stats["unwound"]


def run_script(body, timeout=60):
    env = dict(os.environ, PYTHONPATH=NATIVE_DIR + os.pathsep + os.environ.get("PYTHONPATH", ""))
    start = time.monotonic()
    proc = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(body)], env=env, capture_output=True, text=True, timeout=timeout
    )
    return proc, time.monotonic() - start


@pytest.mark.asyncio
async def test_awaitable_resolves_on_the_callers_loop_in_its_context():
    var = contextvars.ContextVar("var")
    loop_thread = threading.get_ident()

    async def probe(value):
        var.set(value)
        return await bt.probe_context(var, random.uniform(0, 0.02))

    results = await asyncio.gather(*(probe(f"caller-{i}") for i in range(20)))
    for i, (seen, converting_thread, task_thread) in enumerate(results):
        assert seen == f"caller-{i}"
        assert converting_thread == loop_thread
        assert task_thread != loop_thread
    assert await bt.sleep_value(results, 0) is results


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "kind, exc_type, message",
    [
        ("task", ValueError, "bad migration"),
        ("cpp", RuntimeError, "lost the connection"),
        ("timeout", TimeoutError, "operation timed out"),
        ("convert", KeyError, "'no such column'"),
    ],
)
async def test_errors_are_raised_by_the_awaitable(kind, exc_type, message):
    text = message.strip("'") if kind != "timeout" else "ignored"
    future = bt.fail(kind, text, 0.005)  # the call itself does not raise
    with pytest.raises(exc_type) as info:
        await future
    assert str(info.value) == message


@pytest.mark.asyncio
async def test_argument_errors_are_raised_by_the_call():
    before = bt.stats()["live_tasks"]
    with pytest.raises(TypeError):
        bt.sleep_value(1, "soon")
    with pytest.raises(ValueError):
        bt.sleep_value(1, -1.0)
    assert bt.stats()["live_tasks"] == before


def test_a_call_outside_a_running_loop_raises():
    with pytest.raises(RuntimeError, match="no running event loop"):
        bt.sleep_value(1, 0)


@pytest.mark.asyncio
async def test_cancelling_runs_the_tasks_cleanup_and_releases_its_references():
    before = await settle(idle)
    token = Token()
    alive = weakref.ref(token)
    future = bt.sleep_value(token, 60)
    del token
    await asyncio.sleep(0.02)  # let the task reach its wait
    future.cancel()
    with pytest.raises(asyncio.CancelledError):
        await future
    after = await settle(lambda s: idle(s) and s["unwound"] > before["unwound"])
    assert after["unwound"] == before["unwound"] + 1
    assert after["completed"] == before["completed"]
    assert alive() is None

    # The usual way: the awaiting asyncio task is cancelled.
    waiter = asyncio.ensure_future(bt.sleep_value(None, 60))
    await asyncio.sleep(0.02)
    waiter.cancel()
    with pytest.raises(asyncio.CancelledError):
        await waiter
    after = await settle(lambda s: idle(s) and s["unwound"] == before["unwound"] + 2)


@pytest.mark.asyncio
async def test_ten_thousand_random_cancellations_leave_nothing_behind():
    before = await settle(idle)
    loop = asyncio.get_running_loop()
    rng = random.Random(12)
    sentinel = Token()
    refs_before = sys.getrefcount(sentinel)
    futures = []
    for _ in range(10_000):
        future = bt.sleep_value(sentinel, rng.uniform(0, 0.02))
        loop.call_later(rng.uniform(0, 0.02), future.cancel)  # some land after completion
        futures.append(future)
    # A cancel timer holds its future, and so the sentinel, until it fires.
    timers_fired_by = loop.time() + 0.02
    results = await asyncio.gather(*futures, return_exceptions=True)
    await asyncio.sleep(max(0.0, timers_fired_by - loop.time()))
    cancelled = sum(isinstance(r, asyncio.CancelledError) for r in results)
    assert all(r is sentinel or isinstance(r, asyncio.CancelledError) for r in results)
    assert 0 < cancelled < 10_000
    del results, futures

    after = await settle(lambda s: idle(s) and s["started"] == before["started"] + 10_000, timeout=30)
    assert after["pending_releases"] == 0
    assert sys.getrefcount(sentinel) == refs_before
    # A cancellation that lost the race to completion unwinds nothing.
    assert after["unwound"] - before["unwound"] <= cancelled


def test_a_closed_loop_at_completion_drops_the_result():
    before = bt.stats()
    token = Token()
    alive = weakref.ref(token)
    loop = asyncio.new_event_loop()

    async def start():
        bt.sleep_value(token, 0.05)  # never awaited

    loop.run_until_complete(start())
    loop.close()
    del token
    deadline = time.monotonic() + 10
    while not (idle(bt.stats()) and bt.stats()["completed"] > before["completed"]):
        assert time.monotonic() < deadline, bt.stats()
        time.sleep(0.01)
    gc.collect()
    assert alive() is None


@pytest.mark.asyncio
async def test_blocking_work_runs_in_parallel_off_the_loop():
    start = time.monotonic()
    idents = await asyncio.gather(*(bt.blocking_sleep(0.3) for _ in range(4)))
    assert time.monotonic() - start < 1.1  # not one after another
    assert threading.get_ident() not in idents
    assert len(set(idents)) == 4


def test_importing_starts_no_thread_and_the_first_call_starts_the_runtime():
    proc, _ = run_script(
        """
        import asyncio, os
        def threads():
            return len(os.listdir("/proc/self/task"))
        base = threads()
        import zorva._core
        import _zorva_bridge_test as bt
        assert threads() == base, ("import started threads", base, threads())
        assert not bt.stats()["runtime_started"]
        async def main():
            return await bt.sleep_value(5, 0)
        assert asyncio.run(main()) == 5
        s = bt.stats()
        assert s["runtime_started"] and s["worker_threads"] == os.cpu_count(), s
        assert threads() >= base + s["worker_threads"], (base, threads())
        print("ok")
        """
    )
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.strip() == "ok"


EXIT_SCRIPTS = {
    "loop closed with tasks in flight": """
        import asyncio, random
        import _zorva_bridge_test as bt
        async def main():
            for _ in range(200):
                bt.sleep_value(object(), 60)
            for _ in range(2):
                bt.blocking_sleep(30)
            for _ in range(3000):  # finishing while the interpreter shuts down
                bt.sleep_value([1, 2, 3], random.uniform(0, 0.01))
            await asyncio.sleep(0.002)
        asyncio.run(main())
        print("ok")
    """,
    "exit from inside the running loop": """
        import asyncio, sys
        import _zorva_bridge_test as bt
        async def main():
            pending = [bt.sleep_value(i, 0.001 * (i % 7)) for i in range(3000)]
            pending.append(bt.blocking_sleep(30))
            await asyncio.sleep(0.003)
            print("ok", flush=True)
            sys.exit(0)
        asyncio.run(main())
    """,
    "loop never closed": """
        import asyncio
        import _zorva_bridge_test as bt
        loop = asyncio.new_event_loop()
        async def main():
            kept = [bt.sleep_value(str(i), 0.0005 * (i % 20)) for i in range(5000)]
            await asyncio.sleep(0.001)
            return kept
        held = loop.run_until_complete(main())
        print("ok")
    """,
}


@pytest.mark.parametrize("scenario", sorted(EXIT_SCRIPTS))
def test_the_process_exits_cleanly_with_tasks_in_flight(scenario):
    for _ in range(3):  # completions race the shutdown differently each time
        proc, elapsed = run_script(EXIT_SCRIPTS[scenario])
        assert proc.returncode == 0, proc.stderr
        assert proc.stdout.strip() == "ok"
        assert "Fatal" not in proc.stderr and "terminate" not in proc.stderr, proc.stderr
        assert elapsed < 20


@pytest.mark.parametrize(
    "call, succeeded, failed",
    [
        (lambda: bt.record_query_compile_result(False), 0, 1),
        (lambda: bt.record_query_compile_result(True), 1, 0),
        (lambda: bt.record_query_compile_result(success=False), 0, 1),
    ],
)
def test_record_query_compile_result_counts_the_compile_stage(call, succeeded, failed):
    ok0, err0 = bt.compile_results()
    assert call() is None
    assert bt.compile_results() == (ok0 + succeeded, err0 + failed)


@pytest.mark.parametrize(
    "args, kwargs, pattern",
    [
        ((1,), {}, r"argument 'success' must be bool, not int"),
        ((None,), {}, r"argument 'success' must be bool, not NoneType"),
        (("True",), {}, r"argument 'success' must be bool, not str"),
        ((), {}, r"success"),
        ((True, False), {}, r"at most 1 argument"),
        ((), {"succes": True}, r"succes"),
    ],
)
def test_record_query_compile_result_rejects_anything_but_a_bool(args, kwargs, pattern):
    before = bt.compile_results()
    with pytest.raises(TypeError, match=pattern):
        bt.record_query_compile_result(*args, **kwargs)
    assert bt.compile_results() == before


def test_record_query_compile_result_signature_and_doc():
    fn = bt.record_query_compile_result
    assert fn.__text_signature__ == "(success)"
    assert "zorva_queries_total" in fn.__doc__
    assert "record_query_compile_result" in bt.__all__
