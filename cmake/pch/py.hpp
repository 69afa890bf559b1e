// The bindings: Python first, as Python asks of every unit that includes it.
#include <Python.h>

#include "std.hpp"

#include <fmt/format.h>
