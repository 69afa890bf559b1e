/*
 * Hashes a query's text and its archived parameters into one hex digest, gathering the bytes in
 * buffers that each thread keeps between calls.
 */
#include <string>
#include <vector>

#include "cache/cache.hpp"
#include "common/sha256.hpp"
#include "value/archive.hpp"

namespace zorva::cache {

std::expected<std::string, Error> cache_key(std::string_view sql, std::span<const value::DecodedValue> params) {
    // The hashed bytes: the SQL, then each parameter's archive, with no
    // separator and no count.
    thread_local std::string hashed;
    thread_local std::vector<std::uint8_t> archive;
    hashed.assign(sql);
    for (const auto& param : params) {
        if (auto ok = value::archive_value(param, archive); !ok) {
            return std::unexpected(Error::archive(std::move(ok.error())));
        }
        hashed.append(reinterpret_cast<const char*>(archive.data()), archive.size());
    }
    std::string key = sha256_hex(hashed);
    // A buffer that grew past 1 MiB is swapped with an empty one, so that one large query does not
    // leave the thread holding its memory.
    if (hashed.capacity() > (std::size_t{1} << 20)) std::string().swap(hashed);
    if (archive.capacity() > (std::size_t{1} << 20)) std::vector<std::uint8_t>().swap(archive);
    return key;
}

}  // namespace zorva::cache
