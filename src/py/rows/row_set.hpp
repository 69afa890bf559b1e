#pragma once
// RowSet: the rows of one result (a query's, or a cache hit's) kept as
// decoded values, one per row, so that hydration, JSON output and the cache
// read them without building Python objects. Python converts a row when it
// indexes or iterates, or all rows with to_list(). Python can neither create
// nor subclass it, and its rows never change.
#include <vector>

#include "py/bind/ref.hpp"
#include "value/decoded_value.hpp"

namespace zorva::py {

// A new RowSet owning `rows` (the class is created on first use). `uncommitted`: the rows
// were read inside a transaction, so they may hold its uncommitted writes, or be older than
// what others committed since it began; the result cache does not store them.
Ref make_row_set(std::vector<value::DecodedValue> rows, bool uncommitted = false);

bool is_row_set(PyObject* obj) noexcept;

// The rows of a RowSet (`obj` must be one), valid while `obj` is alive.
const std::vector<value::DecodedValue>& row_set_rows(PyObject* obj) noexcept;

// Whether the rows of a RowSet (`obj` must be one) were read inside a transaction.
bool row_set_uncommitted(PyObject* obj) noexcept;

// Adds the class RowSet. Throws Raised.
void add_row_set(PyObject* module);

}  // namespace zorva::py
