#include "core/migration/chain.hpp"

#include <fmt/format.h>

#include <string_view>
#include <unordered_map>

namespace zorva::migration {

std::expected<std::vector<const MigrationFile*>, MigrationError> validate_chain(
    std::span<const MigrationFile> files) {
    std::vector<const MigrationFile*> chain;
    if (files.empty()) return chain;

    // Parent -> index of the one file that follows it.
    std::unordered_map<std::string_view, std::size_t> by_parent;
    by_parent.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [it, inserted] = by_parent.emplace(files[i].onto, i);
        if (!inserted) {
            return std::unexpected(
                MigrationError::fork(files[i].onto, files[it->second].id, files[i].id));
        }
    }

    auto next = by_parent.find(kInitial);
    if (next == by_parent.end()) {
        return std::unexpected(MigrationError::chain_conflict(kNoInitialMigration));
    }

    // Duplicate IDs or a file whose own ID is "initial" can lead the walk back
    // to a file already in the chain; stop there rather than loop, and let the
    // count below decide.
    std::vector<bool> walked(files.size(), false);
    while (next != by_parent.end() && !walked[next->second]) {
        walked[next->second] = true;
        const MigrationFile& file = files[next->second];
        chain.push_back(&file);
        next = by_parent.find(file.id);
    }

    if (chain.size() != files.size()) {
        return std::unexpected(MigrationError::chain_conflict(
            fmt::format("chain has {} entries but {} files exist \u2014 possible cycle or orphan",
                        chain.size(), files.size())));
    }
    return chain;
}

}  // namespace zorva::migration
