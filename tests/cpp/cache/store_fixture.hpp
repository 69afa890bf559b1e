#pragma once
// What the result-cache tests share: a fresh directory per test, plain LMDB
// access to what the store wrote, and a forked process to share it with.
#include <gtest/gtest.h>

#include <lmdb.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cache/cache.hpp"
#include "value/decoded_value.hpp"

namespace zorva::cache_test {

namespace fs = std::filesystem;
using namespace zorva::cache;
using namespace zorva::value;

inline std::vector<DecodedValue> rows_of(std::vector<std::int64_t> ints) {
    std::vector<DecodedValue> out;
    for (auto i : ints) out.emplace_back(I64{i});
    return out;
}

inline std::string debug_rows(const std::vector<DecodedValue>& rows) {
    std::string out;
    for (const auto& r : rows) out += debug_string(r) + ";";
    return out;
}

// The store's environment opened with plain LMDB (the Cache must be closed),
// to look at or tamper with what the store wrote; with a map of `map_mb` MiB,
// or of LMDB's default size.
class RawStore {
public:
    explicit RawStore(const fs::path& dir, std::size_t map_mb = 0) { open(dir, map_mb); }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;
    ~RawStore() { mdb_env_close(env); }

    MDB_env* env = nullptr;
    MDB_dbi entries = 0;
    MDB_dbi tags = 0;
    MDB_dbi meta = 0;

private:
    void open(const fs::path& dir, std::size_t map_mb) {
        ASSERT_EQ(mdb_env_create(&env), 0);
        ASSERT_EQ(mdb_env_set_maxdbs(env, 3), 0);
        if (map_mb != 0) {
            ASSERT_EQ(mdb_env_set_mapsize(env, map_mb << 20), 0);
        }
        ASSERT_EQ(mdb_env_open(env, dir.c_str(), MDB_NOSYNC | MDB_NOTLS, 0600), 0);
        MDB_txn* txn = nullptr;
        ASSERT_EQ(mdb_txn_begin(env, nullptr, 0, &txn), 0);
        ASSERT_EQ(mdb_dbi_open(txn, "entries", 0, &entries), 0);
        ASSERT_EQ(mdb_dbi_open(txn, "tags", MDB_DUPSORT, &tags), 0);
        ASSERT_EQ(mdb_dbi_open(txn, "meta", 0, &meta), 0);
        ASSERT_EQ(mdb_txn_commit(txn), 0);
    }
};

// Runs `fn` in one write transaction of the raw store.
inline void with_raw(const fs::path& dir, const std::function<void(MDB_txn*, MDB_dbi entries, MDB_dbi tags, MDB_dbi meta)>& fn) {
    const RawStore raw(dir);
    MDB_txn* txn = nullptr;
    ASSERT_EQ(mdb_txn_begin(raw.env, nullptr, 0, &txn), 0);
    fn(txn, raw.entries, raw.tags, raw.meta);
    ASSERT_EQ(mdb_txn_commit(txn), 0);
}

inline std::size_t count(MDB_txn* txn, MDB_dbi dbi) {
    MDB_stat st{};
    EXPECT_EQ(mdb_stat(txn, dbi, &st), 0);
    return st.ms_entries;
}

inline std::optional<std::string> raw_get(MDB_txn* txn, MDB_dbi dbi, std::string_view key) {
    MDB_val k{key.size(), const_cast<char*>(key.data())}, v{};
    if (mdb_get(txn, dbi, &k, &v) != 0) return std::nullopt;
    return std::string(static_cast<const char*>(v.mv_data), v.mv_size);
}

inline void raw_put(MDB_txn* txn, MDB_dbi dbi, std::string_view key, std::string_view value) {
    MDB_val k{key.size(), const_cast<char*>(key.data())}, v{value.size(), const_cast<char*>(value.data())};
    ASSERT_EQ(mdb_put(txn, dbi, &k, &v, 0), 0);
}

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zorva-cache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        dir_ = root_ / "store";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    Cache open(std::size_t mb = 64) {
        auto c = Cache::open(dir_, mb);
        if (!c) {
            ADD_FAILURE() << c.error().display();
            std::abort();
        }
        return std::move(*c);
    }

    // The rows under `key`, or nothing.
    static std::optional<std::string> rows_at(const Cache& c, std::string_view key) {
        auto got = c.get(key);
        EXPECT_TRUE(got.has_value()) << got.error().display();
        if (!got || !*got) return std::nullopt;
        return debug_rows((*got)->rows);
    }

    fs::path root_;
    fs::path dir_;
};

// A forked process that runs `body` and exits with its result; the guard
// makes sure the child is gone whatever the test's outcome.
class Child {
public:
    explicit Child(const std::function<int(int in, int out)>& body) {
        if (::pipe(to_child_) != 0 || ::pipe(to_parent_) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to_child_[1]);
            ::close(to_parent_[0]);
            ::_exit(body(to_child_[0], to_parent_[1]));
        }
        ::close(to_child_[0]);
        ::close(to_parent_[1]);
    }
    ~Child() {
        ::close(to_child_[1]);
        ::close(to_parent_[0]);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool send(char c) { return ::write(to_child_[1], &c, 1) == 1; }
    char receive() {
        char c = 0;
        return ::read(to_parent_[0], &c, 1) == 1 ? c : '\0';
    }
    // The child's exit code, or -1 when it did not exit normally.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int to_child_[2]{-1, -1};
    int to_parent_[2]{-1, -1};
    pid_t pid_ = -1;
};

inline char receive_on(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : '\0';
}

}  // namespace zorva::cache_test
