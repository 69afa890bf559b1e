// Feeds arbitrary bytes to the schema JSON reader. Whatever reads must write back to a text
// that reads to the same schema and whose JSON value a generic reader agrees with; the tuple
// types and index names derived from it must not fail on any content.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/schema/schema_json.hpp"
#include "core/schema/tuple_type.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorva::schema;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = from_json(text);
    if (!read) {
        if (read.error().find(" at line ") == std::string::npos) std::abort();
        return 0;
    }
    const std::string written = to_json(*read);
    auto again = from_json(written);
    if (!again || !(*again == *read) || to_json(*again) != written) std::abort();
    if (to_json_value(*read) != nlohmann::json::parse(written)) std::abort();

    (void)tuple_type::collect(*read);
    for (const auto& type : read->types) {
        for (const auto& p : type.properties) (void)column_ddl_type(p, type.module);
        for (const auto& s : type.search_indexes) (void)s.deferred_index_name(type.module, type.name);
    }
    return 0;
}
