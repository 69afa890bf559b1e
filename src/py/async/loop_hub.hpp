#pragma once
// One per asyncio event loop: how other threads hand work to that loop.
//
// Runtime threads never take the interpreter lock to complete an awaitable:
// they post a LoopWork to the loop's hub, which queues it and wakes the loop
// through an eventfd that the loop watches (one write per batch, however
// many items the batch holds); one reader callback on the loop's thread
// drains the queue and runs each item there, holding the lock.
//
// The hub also carries the loop's one done-callback for futures whose
// cancellation must reach work elsewhere (watch/unwatch), so no call makes a
// callable of its own, and it tells its listeners when the loop closes or is
// collected: a far timer whose callback object dies with the loop's timer
// list (cleared by close(), freed with the loop) says so.
#include <Python.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zorva::py::async {

// Work for the loop's thread, run holding the interpreter lock. A hub whose
// loop has gone drops it wherever the poster runs, without the lock.
struct LoopWork {
    virtual ~LoopWork() = default;
    virtual void run() = 0;
};

// Something a future's cancellation must reach.
struct Cancellable {
    virtual ~Cancellable() = default;
    // On the loop's thread, holding the lock, once the future was cancelled
    // (or otherwise ended while watched: its outcome is no longer wanted).
    virtual void cancelled() = 0;
    // Holding the lock, when the loop closes or is collected while the
    // future is pending: nobody will ever see the outcome.
    virtual void loop_closed() {}
    // On the loop's thread, holding the lock, when a future made to ask
    // (new_future's `asks`) is about to be cancelled: false refuses, and the
    // future stays pending until its outcome is set.
    virtual bool may_cancel() { return true; }
};

class LoopHub : public std::enable_shared_from_this<LoopHub> {
public:
    // The hub of `loop`, a running loop, made on first use. On the loop's
    // thread, holding the lock. Null with a Python exception set on failure.
    static std::shared_ptr<LoopHub> of(PyObject* loop);

    ~LoopHub();
    LoopHub(const LoopHub&) = delete;
    LoopHub& operator=(const LoopHub&) = delete;

    // Any thread, no lock needed: queues the work and wakes the loop unless a
    // wake-up is already on its way. False when the loop has closed or gone;
    // the work is then dropped.
    bool post(std::unique_ptr<LoopWork> work);

    // The loop (borrowed); use it only on its thread while the hub is open.
    PyObject* loop() const noexcept { return loop_; }
    bool closed() const;

    // Calls `target.cancelled()` when `future` is cancelled, or ends in any
    // way while still watched: the hub's one
    // done-callback is added to the future. unwatch() takes both back, before
    // the future is given its result. On the loop's thread, under the lock.
    // watch returns false with a Python exception set.
    bool watch(PyObject* future, std::shared_ptr<Cancellable> target);
    void unwatch(PyObject* future);
    // Asks the target watching `future` whether it may be cancelled (true
    // when none watches it). On the loop's thread, under the lock.
    bool may_cancel(PyObject* future);

    // The hub of `loop` when it has one. Holding the lock.
    static std::shared_ptr<LoopHub> find(PyObject* loop);

    // Runs `listener` once, on some thread holding the lock, when the loop
    // closes or is collected (at once when that has already happened).
    void on_close(std::function<void()> listener);

    // Hubs alive now (for tests).
    static std::size_t live() noexcept;

private:
    explicit LoopHub(PyObject* loop);
    bool open_on_loop();
    void drain();
    void close();
    void future_done(PyObject* future);

    friend struct HubAccess;

    PyObject* loop_;  // borrowed: the hub lives no longer than the loop's timer list
    int wake_fd_ = -1;
    PyObject* drain_callback_ = nullptr;
    PyObject* done_callback_ = nullptr;
    std::unordered_map<PyObject*, std::shared_ptr<Cancellable>> watched_;  // under the lock
    std::vector<std::function<void()>> close_listeners_;                   // under the lock

    mutable std::mutex mutex_;  // the queue and the wake state
    std::vector<std::unique_ptr<LoopWork>> queue_;
    bool wake_pending_ = false;
    bool closed_ = false;
};

}  // namespace zorva::py::async
