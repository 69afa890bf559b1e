/*
 * Adapts the shared UTF-8 check to this namespace's error type.
 */
#include "pgcon/utf8.hpp"

#include "common/text/utf8.hpp"

namespace zorva::pgcon {

std::optional<Utf8Error> find_utf8_error(std::span<const std::uint8_t> bytes) noexcept {
    const auto fault = text::find_utf8_fault(bytes);
    if (!fault) return std::nullopt;
    return Utf8Error(fault->valid_up_to, fault->error_len);
}

std::expected<std::string_view, Error> as_utf8(std::span<const std::uint8_t> bytes) {
    if (auto err = find_utf8_error(bytes)) return std::unexpected(Error(std::move(*err)));
    // The view points into the caller's bytes without copying, so it is valid only as long as they
    // are.
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace zorva::pgcon
