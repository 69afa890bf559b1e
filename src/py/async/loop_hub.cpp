#include "py/async/loop_hub.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>

#include "py/async/python_access.hpp"
#include "py/async/weak_callable.hpp"

namespace zorva::py::async {

struct HubAccess {
    static void close(const std::shared_ptr<LoopHub>& hub) { hub->close(); }
    static void drain(const std::shared_ptr<LoopHub>& hub) { hub->drain(); }
    static void future_done(const std::shared_ptr<LoopHub>& hub, PyObject* future) { hub->future_done(future); }
};

namespace {

// The most items one loop iteration takes from the queue.
constexpr std::size_t kMaxBatch = 256;

std::atomic<std::size_t> live_hubs{0};

// The hubs by loop, under the interpreter lock. A hub leaves it when its loop
// closes or is collected, before the loop's address can be reused.
std::unordered_map<PyObject*, std::shared_ptr<LoopHub>>& table() {
    static auto* t = new std::unordered_map<PyObject*, std::shared_ptr<LoopHub>>;  // outlives every thread
    return *t;
}

struct Names {
    PyObject* add_reader;
    PyObject* remove_reader;
    PyObject* call_later;
    PyObject* add_done_callback;
    PyObject* remove_done_callback;
};

const Names* names() {
    static Names* cached = nullptr;
    if (cached != nullptr) return cached;
    auto* n = new Names{
        PyUnicode_InternFromString("add_reader"),        PyUnicode_InternFromString("remove_reader"),
        PyUnicode_InternFromString("call_later"),        PyUnicode_InternFromString("add_done_callback"),
        PyUnicode_InternFromString("remove_done_callback"),
    };
    if (!n->add_reader || !n->remove_reader || !n->call_later || !n->add_done_callback || !n->remove_done_callback) {
        return nullptr;  // out of memory; the partial set is leaked with the error
    }
    cached = n;
    return cached;
}

constexpr const char* kCapsule = "zorva.loop_hub";
using WeakHub = std::weak_ptr<LoopHub>;

std::shared_ptr<LoopHub> hub_of(PyObject* capsule) { return weak_target<LoopHub>(capsule, kCapsule); }

PyObject* bound(PyMethodDef* def, const std::shared_ptr<LoopHub>& hub) { return weak_callable(def, kCapsule, hub); }

// The object a far timer of the loop calls (never, in practice): its death
// is the loop's close or collection.
struct Sentinel {
    PyObject_HEAD
    WeakHub* hub;
};

void sentinel_dealloc(PyObject* self) {
    auto* s = reinterpret_cast<Sentinel*>(self);
    WeakHub* weak = s->hub;
    s->hub = nullptr;
    PyTypeObject* type = Py_TYPE(self);
    PyObject_Free(self);
    Py_DECREF(type);
    if (weak != nullptr) {
        if (auto hub = weak->lock()) HubAccess::close(hub);
        delete weak;
    }
}

PyObject* sentinel_call(PyObject*, PyObject*, PyObject*) { Py_RETURN_NONE; }

PyTypeObject* sentinel_type() {
    static PyTypeObject* type = nullptr;
    if (type != nullptr) return type;
    static PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(sentinel_dealloc)},
        {Py_tp_call, reinterpret_cast<void*>(sentinel_call)},
        {0, nullptr},
    };
    static PyType_Spec spec = {"zorva._core._LoopWatch", sizeof(Sentinel), 0, Py_TPFLAGS_DEFAULT, slots};
    type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    return type;
}

PyObject* drain_entry(PyObject* capsule, PyObject*) {
    if (auto hub = hub_of(capsule)) HubAccess::drain(hub);
    Py_RETURN_NONE;
}

PyObject* done_entry(PyObject* capsule, PyObject* future) {
    if (auto hub = hub_of(capsule)) HubAccess::future_done(hub, future);
    Py_RETURN_NONE;
}

PyMethodDef drain_def = {"_zorva_drain", drain_entry, METH_NOARGS, nullptr};
PyMethodDef done_def = {"_zorva_future_done", done_entry, METH_O, nullptr};

}  // namespace

LoopHub::LoopHub(PyObject* loop) : loop_(loop) { live_hubs.fetch_add(1); }

LoopHub::~LoopHub() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
    // The callables hold only weak references; they may be released here on
    // any thread, so through the release list when the lock is not held.
    release_later(drain_callback_);
    release_later(done_callback_);
    live_hubs.fetch_sub(1);
}

std::size_t LoopHub::live() noexcept { return live_hubs.load(); }

std::shared_ptr<LoopHub> LoopHub::of(PyObject* loop) {
    auto& hubs = table();
    if (const auto it = hubs.find(loop); it != hubs.end()) return it->second;
    if (names() == nullptr || sentinel_type() == nullptr) return nullptr;
    std::shared_ptr<LoopHub> hub;
    try {
        hub = std::shared_ptr<LoopHub>(new LoopHub(loop));
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    }
    if (!hub->open_on_loop()) return nullptr;
    hubs.emplace(loop, hub);
    return hub;
}

bool LoopHub::open_on_loop() {
    wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) {
        PyErr_SetFromErrno(PyExc_OSError);
        return false;
    }
    drain_callback_ = bound(&drain_def, shared_from_this());
    done_callback_ = bound(&done_def, shared_from_this());
    if (drain_callback_ == nullptr || done_callback_ == nullptr) return false;
    PyObject* fd = PyLong_FromLong(wake_fd_);
    if (fd == nullptr) return false;
    PyObject* added = PyObject_CallMethodObjArgs(loop_, names()->add_reader, fd, drain_callback_, nullptr);
    Py_DECREF(fd);
    if (added == nullptr) return false;
    Py_DECREF(added);
    auto* sentinel = PyObject_New(Sentinel, sentinel_type());
    if (sentinel == nullptr) return false;
    sentinel->hub = new (std::nothrow) WeakHub(shared_from_this());
    PyObject* delay = PyFloat_FromDouble(1e9);
    PyObject* timer = delay == nullptr ? nullptr
                                       : PyObject_CallMethodObjArgs(loop_, names()->call_later, delay,
                                                                    reinterpret_cast<PyObject*>(sentinel), nullptr);
    Py_XDECREF(delay);
    Py_DECREF(sentinel);
    if (timer == nullptr) return false;
    Py_DECREF(timer);
    return true;
}

bool LoopHub::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool LoopHub::post(std::unique_ptr<LoopWork> work) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        queue_.push_back(std::move(work));
        if (wake_pending_) return true;
        wake_pending_ = true;
        const std::uint64_t one = 1;
        // An eventfd write fails only when its counter would overflow, which
        // one pending wake-up at a time never comes near.
        [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
    }
    return true;
}

void LoopHub::drain() {
    // The counter is read before the queue is taken: a post that lands in
    // between is in the batch, one after it writes again.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(wake_fd_, &count, sizeof count);
    std::vector<std::unique_ptr<LoopWork>> batch;
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() <= kMaxBatch) {
            batch.swap(queue_);
            wake_pending_ = false;
        } else {
            // A burst is handed over a slice per loop iteration, so the
            // loop's timers and other callbacks run in between; the wake-up
            // stays armed for the rest.
            const auto cut = queue_.begin() + static_cast<std::ptrdiff_t>(kMaxBatch);
            batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(cut));
            queue_.erase(queue_.begin(), cut);
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
        }
    }
    drain_releases();
    for (auto& work : batch) {
        work->run();
        work.reset();
    }
}

void LoopHub::close() {
    auto self = shared_from_this();
    std::vector<std::unique_ptr<LoopWork>> dropped;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        dropped.swap(queue_);
    }
    table().erase(loop_);
    dropped.clear();
    auto watched = std::move(watched_);
    for (auto& [future, target] : watched) {
        target->loop_closed();
        Py_DECREF(future);
    }
    watched.clear();
    auto listeners = std::move(close_listeners_);
    for (auto& listener : listeners) listener();
}

bool LoopHub::watch(PyObject* future, std::shared_ptr<Cancellable> target) {
    PyObject* added = PyObject_CallMethodOneArg(future, names()->add_done_callback, done_callback_);
    if (added == nullptr) return false;
    Py_DECREF(added);
    Py_INCREF(future);
    const auto [it, inserted] = watched_.try_emplace(future, std::move(target));
    if (!inserted) Py_DECREF(future);
    return true;
}

void LoopHub::unwatch(PyObject* future) {
    const auto it = watched_.find(future);
    if (it == watched_.end()) return;
    watched_.erase(it);
    PyObject* removed = PyObject_CallMethodOneArg(future, names()->remove_done_callback, done_callback_);
    if (removed == nullptr) PyErr_Clear();
    Py_XDECREF(removed);
    Py_DECREF(future);
}

void LoopHub::on_close(std::function<void()> listener) {
    if (closed()) {
        listener();
        return;
    }
    close_listeners_.push_back(std::move(listener));
}

bool LoopHub::may_cancel(PyObject* future) {
    const auto it = watched_.find(future);
    if (it == watched_.end()) return true;
    auto target = it->second;  // the call may unwatch it
    return target->may_cancel();
}

std::shared_ptr<LoopHub> LoopHub::find(PyObject* loop) {
    auto& hubs = table();
    const auto it = hubs.find(loop);
    return it == hubs.end() ? nullptr : it->second;
}

void LoopHub::future_done(PyObject* future) {
    const auto it = watched_.find(future);
    if (it == watched_.end()) return;
    auto target = std::move(it->second);
    watched_.erase(it);
    // Its own outcome is set after unwatch(): a future still watched was
    // ended by something else (its cancel(), or a stop left unanswered), and
    // its outcome will never be wanted.
    target->cancelled();
    Py_DECREF(future);
}

}  // namespace zorva::py::async
