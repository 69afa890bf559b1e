#pragma once
// One migration file made ready to run: its steps cut into single statements, with the
// index each CREATE INDEX CONCURRENTLY builds. The compile road reads the file into this
// (core/migrate/prepare_run.hpp) and the migration runner carries it out
// (migrate/apply.hpp). Plain data, standard library only: both roads read it, so it lives
// below them.
#include <optional>
#include <string>
#include <vector>

namespace zorva::migrate {

// The index a CREATE [UNIQUE] INDEX CONCURRENTLY statement builds: its name as PostgreSQL
// stores it (a bare name folded to lower case; empty where the statement names none and the
// server chooses it) and its table as the statement names it, each part quoted ("s"."t", or
// "t" to be found through the search path). The index lives in its table's schema.
struct ConcurrentIndex {
    std::string name{};
    std::string table{};
    friend bool operator==(const ConcurrentIndex&, const ConcurrentIndex&) = default;
};

struct RunStatement {
    std::string sql{};
    // The index a CREATE INDEX CONCURRENTLY statement builds, when it can be read.
    std::optional<ConcurrentIndex> concurrent_index{};
    friend bool operator==(const RunStatement&, const RunStatement&) = default;
};

struct RunStep {
    bool transactional = true;
    std::string sql{};  // trimmed of white space; empty for a step that runs nothing
    // The statements one by one, as a session reads them (standard_conforming_strings on,
    // the server's default), for the steps that run that way.
    std::vector<RunStatement> statements{};
    // The same for a session with standard_conforming_strings off, where a plain '…'
    // literal reads backslash escapes and so may end elsewhere; none where the cut is the
    // same.
    std::optional<std::vector<RunStatement>> statements_without_standard_strings{};

    // The statements as a session with that setting reads them.
    const std::vector<RunStatement>& statements_read(bool standard_conforming_strings) const noexcept {
        return standard_conforming_strings || !statements_without_standard_strings ? statements
                                                                                  : *statements_without_standard_strings;
    }
    friend bool operator==(const RunStep&, const RunStep&) = default;
};

struct MigrationRun {
    std::string id{};
    std::string onto{};
    std::string filename{};
    // Every step of the body in order, empty ones included, so that a position here is
    // the step index recorded as progress.
    std::vector<RunStep> steps{};
    friend bool operator==(const MigrationRun&, const MigrationRun&) = default;
};

}  // namespace zorva::migrate
