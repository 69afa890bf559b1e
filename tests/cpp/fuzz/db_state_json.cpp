// Feeds arbitrary bytes to the database-state JSON reader. Whatever reads must write back to
// valid JSON that reads to the same state and writes the same text again; every failure must
// carry its position.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/diff/db_state_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorva::diff;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = db_state_from_json(text);
    if (!read) {
        if (read.error().find(" at line ") == std::string::npos) std::abort();
        return 0;
    }
    const std::string written = db_state_to_json(*read);
    auto again = db_state_from_json(written);
    if (!again || !(*again == *read) || db_state_to_json(*again) != written) std::abort();
    if (!nlohmann::json::accept(written)) std::abort();

    DbState copy = *read;
    for (const auto& t : read->tables) copy.add_trigger(t.schema, t.name, "fuzz");
    if (read->tables.empty() != (copy == *read)) std::abort();
    return 0;
}
