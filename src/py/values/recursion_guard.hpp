#pragma once
// Converting nested containers recurses once per level; a value that nests very deep (JSON read
// from the database) or contains itself (a list appended to itself) ends in RecursionError
// rather than in a stack overflow.
#include "py/bind/ref.hpp"

namespace zorva::py {

class RecursionGuard {
public:
    // `where` completes the interpreter's message: "maximum recursion depth exceeded{where}".
    explicit RecursionGuard(const char* where) {
        if (Py_EnterRecursiveCall(where) != 0) throw Raised{};
    }
    ~RecursionGuard() {
        if (exit_watch::thread_may_touch_python()) Py_LeaveRecursiveCall();
    }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
};

}  // namespace zorva::py
