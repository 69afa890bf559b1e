#pragma once
// The rows of a reply as Python values, built in one pass on the thread that
// completes the awaitable (holding the interpreter lock). Shared by every
// object that runs hand-written SQL: the pool, a transaction, a listener.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "pgcon/codec.hpp"
#include "pgcon/error.hpp"
#include "pgcon/statements.hpp"
#include "pgcon/type_registry.hpp"
#include "py/bind/ref.hpp"

namespace zorva::py {

// A new list with one Python value per row (column 0 of each). Throws Raised.
Ref column0_values(const pgcon::Rows& rows);

// A new list with one dict per row, mapping each column name to its value.
// Throws Raised.
Ref named_row_dicts(const pgcon::Rows& rows);

// The column names of one statement's rows, as the keys of the dicts that
// hold its rows. Throws Raised.
class RowKeys {
public:
    void add(std::string_view name);
    std::size_t size() const noexcept { return keys_.size(); }
    // A new dict holding every key (each value None).
    Ref dict() const;
    // Sets the value of column `column` in `dict`.
    void set(PyObject* dict, std::size_t column, PyObject* value) const;

private:
    std::vector<Ref> keys_;
    Ref layout_;
};

// The same two forms straight from the results of one statement, on the
// loop: each cell is read and converted in turn, so no list of decoded rows
// is built. A result is appended whole, or a row at a time as a streamed
// one arrives; the columns are those of the first result appended.
class RowsBuilder {
public:
    enum class Form { Column0, Named };
    RowsBuilder(Form form, const pgcon::ExtensionOids& types);
    ~RowsBuilder();
    RowsBuilder(const RowsBuilder&) = delete;
    RowsBuilder& operator=(const RowsBuilder&) = delete;

    // Appends the rows of `result`. A cell that cannot be decoded stops it:
    // false, with the error in `failed` and no Python exception set (the
    // caller heals an unknown type, or maps the error); the list keeps the
    // rows before it, and the builder takes no more rows. Throws Raised.
    bool append(const pgcon::ResultView& result, std::optional<pgcon::Error>& failed);
    // The list of the rows appended; the builder is spent. Throws Raised.
    Ref take();

private:
    void start(const pgcon::ResultView& result);
    Ref row(const pgcon::ResultView& result, std::size_t i, std::optional<pgcon::Error>& failed) const;

    Form form_;
    const pgcon::ExtensionOids& types_;
    Ref list_;  // none before the first row
    bool started_ = false;
    std::vector<pgcon::ReadKind> kinds_;  // one per column
    RowKeys keys_;                        // Named only
};

}  // namespace zorva::py
