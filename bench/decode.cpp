// Decoding speed of a realistic result: each row is the record a compiled
// query returns in its `result` column, holding an id, a name, a timestamp, a
// price, five tag ids, a flag, a score and an often-NULL note. Reports rows
// and values (scalars decoded, array elements included) per second.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pgcon/codec.hpp"
#include "pgcon/oids.hpp"

using namespace zorva;
using namespace zorva::pgcon;
using namespace zorva::value;

namespace {

// Also the divisor of the average row size and the step by which decoded_rows grows, so
// make_rows() must return exactly this many rows. It does, because a failed encode ends the
// program instead of skipping a row.
constexpr int kRows = 10000;
// The tag array counts once as a field and its five elements count again, which gives 13. A NULL
// note still counts as a value. Change this figure together with the fields of row_type() or the
// loop that fills the tags.
constexpr int kValuesPerRow = 8 + 5;  // eight fields plus the five elements of the tag array

// Only the encoder gets this type; the timed decode is given just the record's oid. The fields are
// matched by position, so their order must stay that of the Composite in make_rows().
PgTypePtr row_type() {
    auto t = [](std::uint32_t oid) { return builtin_type(oid); };
    return PgType::composite(2249, "row", {{"id", t(oid::kInt8)},
                                           {"name", t(oid::kText)},
                                           {"created", t(oid::kTimestamptz)},
                                           {"price", t(oid::kNumeric)},
                                           {"tags", t(oid::kInt4Array)},
                                           {"active", t(oid::kBool)},
                                           {"score", t(oid::kFloat8)},
                                           {"note", t(oid::kText)}});
}

std::vector<std::string> make_rows() {
    const auto type = row_type();
    std::vector<std::string> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        Array tags;
        // The elements are I64 although the column is an int4 array; the largest, 9999 * 7 + 4 =
        // 69997, fits in four bytes.
        for (int k = 0; k < 5; ++k) tags.items.emplace_back(I64{i * 7 + k});
        Composite c{{I64{1000000 + i}, Str{fmt::format("customer name number {}", i)},
                     Timestamptz{int64_t{780000000000000} + i * 1000003LL}, Decimal{fmt::format("{}.{:02}", i % 5000, i % 100)},
                     std::move(tags), Bool{i % 3 == 0}, F64{i * 0.25},
                     i % 4 == 0 ? DecodedValue{Str{"a short note about this row"}} : DecodedValue{}}};
        std::string wire;
        auto ok = encode_value(c, *type, wire);
        if (!ok) {
            std::fprintf(stderr, "encode failed: %s\n", ok.error().display().c_str());
            std::exit(1);
        }
        rows.push_back(std::move(wire));
    }
    return rows;
}

}  // namespace

int main() {
    const auto rows = make_rows();
    const ExtensionOids registry;
    std::size_t bytes = 0;
    for (const auto& r : rows) bytes += r.size();

    using clock = std::chrono::steady_clock;
    std::size_t checksum = 0;
    long decoded_rows = 0;
    const auto start = clock::now();
    auto elapsed = clock::duration::zero();
    // The clock is read once per full pass, so a run overshoots three seconds by up to one pass,
    // and the elapsed time covers exactly the rows counted. Starting from zero guarantees at least
    // one pass, so the divisions below have a nonzero time.
    while (elapsed < std::chrono::seconds(3)) {
        for (const auto& r : rows) {
            // A view of the string's own bytes, with no copy made, so rows must stay alive and
            // unchanged while it is in use.
            const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(r.data()), r.size());
            auto v = decode_value(oid::kRecord, b, registry);
            if (!v) {
                std::fprintf(stderr, "decode failed: %s\n", v.error().display().c_str());
                return 1;
            }
            // Printing this sum at the end keeps the decoded values in use, so the compiler can't
            // drop the work being timed.
            checksum += v->get<Composite>().items.size();
        }
        decoded_rows += kRows;
        elapsed = clock::now() - start;
    }
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("decode: %d rows of %zu bytes on average, %ld rows in %.2f s\n", kRows, bytes / kRows, decoded_rows,
                seconds);
    std::printf("decode: %.0f rows/s, %.0f values/s (%d values per row; checksum %zu)\n", decoded_rows / seconds,
                decoded_rows * double(kValuesPerRow) / seconds, kValuesPerRow, checksum);
    return 0;
}
