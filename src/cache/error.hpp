#pragma once
// The one error type of the result cache. Its display text is the text of
// the underlying failure (the file system's, LMDB's, the archive's) with
// nothing added, since that text is what users read in ZorvaCacheError.
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "value/archive.hpp"

namespace zorva::cache {

// The refusal to open one cache directory twice in a process: LMDB must not
// have the same environment open twice in one process (closing either copy
// would drop the other's file locks).
inline constexpr const char* kAlreadyOpenMessage =
    "environment already open in this program; close it to be able to open it again with different options";

class Error {
public:
    enum class Kind : std::uint8_t {
        Io,           // creating or inspecting the directory
        Lmdb,         // an LMDB call failed; lmdb_code() tells which failure
        AlreadyOpen,  // the directory is already open in this process
        Archive,      // an entry could not be archived, or its stored archive is damaged
        Settings,     // an argument the store cannot use
    };

    static Error io(const std::error_code& ec) { return Error(Kind::Io, ec.message()); }
    static Error lmdb(int rc);
    static Error already_open() { return Error(Kind::AlreadyOpen, kAlreadyOpenMessage); }
    static Error archive(value::ArchiveError e) { return Error(Kind::Archive, e.display()); }
    static Error settings(std::string text) { return Error(Kind::Settings, std::move(text)); }

    Kind kind() const noexcept { return kind_; }
    // LMDB's return code for the Lmdb kind (for example MDB_MAP_FULL), else 0.
    int lmdb_code() const noexcept { return code_; }
    const std::string& display() const noexcept { return text_; }

private:
    Error(Kind kind, std::string text, int code = 0) : kind_(kind), code_(code), text_(std::move(text)) {}

    Kind kind_;
    int code_;
    std::string text_;
};

}  // namespace zorva::cache
