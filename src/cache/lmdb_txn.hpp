#pragma once
// Small owners of LMDB's transactions and cursors, and the conversions between LMDB's values
// and byte views, for the store's own files.
#include <lmdb.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::cache {

inline MDB_val as_val(std::string_view s) noexcept { return MDB_val{s.size(), const_cast<char*>(s.data())}; }
inline MDB_val as_val(const std::vector<std::uint8_t>& b) noexcept {
    return MDB_val{b.size(), const_cast<std::uint8_t*>(b.data())};
}
inline std::string_view as_view(const MDB_val& v) noexcept {
    return {static_cast<const char*>(v.mv_data), v.mv_size};
}

// A transaction that is abandoned unless committed.
class Txn {
public:
    Txn() = default;
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;
    ~Txn() {
        if (txn_ != nullptr) mdb_txn_abort(txn_);
    }

    int begin(MDB_env* env, unsigned flags) { return mdb_txn_begin(env, nullptr, flags, &txn_); }
    MDB_txn* get() const noexcept { return txn_; }
    // LMDB frees the transaction whether or not the commit succeeds.
    int commit() noexcept { return mdb_txn_commit(std::exchange(txn_, nullptr)); }

private:
    MDB_txn* txn_ = nullptr;
};

class Cursor {
public:
    Cursor() = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor() {
        if (c_ != nullptr) mdb_cursor_close(c_);
    }

    int open(MDB_txn* txn, MDB_dbi dbi) { return mdb_cursor_open(txn, dbi, &c_); }
    MDB_cursor* get() const noexcept { return c_; }

private:
    MDB_cursor* c_ = nullptr;
};

}  // namespace zorva::cache
