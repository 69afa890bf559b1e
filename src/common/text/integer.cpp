#include "common/text/integer.hpp"

#include <system_error>

namespace zorva::text {

std::optional<std::int64_t> parse_int64(std::string_view text) noexcept {
    // from_chars takes a minus but not a plus, and would take "+-1" once the plus is gone.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t out = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return out;
}

}  // namespace zorva::text
