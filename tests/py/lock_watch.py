"""Whether a call lets other Python threads run while it works: the interpreter lock released."""

import threading
import time


def runs_beside_other_threads(call, attempts=3):
    """True when, in one of `attempts` runs of `call()`, a spinning thread ran in its middle half.

    A busy machine may not schedule the other thread in time; it never can while the lock is
    held, so one success in a few attempts is the answer.
    """

    def once():
        stamps = []
        stop = threading.Event()

        def spin():
            while not stop.is_set():
                stamps.append(time.perf_counter())

        worker = threading.Thread(target=spin)
        worker.start()
        try:
            time.sleep(0.01)
            start = time.perf_counter()
            call()
            end = time.perf_counter()
        finally:
            stop.set()
            worker.join()
        quarter = (end - start) / 4
        return any(start + quarter < t < end - quarter for t in stamps)

    return any(once() for _ in range(attempts))
