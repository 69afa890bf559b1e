// The archive reader. A stored archive may have been damaged on disk, so the
// reader trusts nothing: every offset and count is checked against the bytes,
// every variant, flag and presence byte against its few valid values, every
// text for UTF-8. Two limits keep a hostile archive from costing more than
// an honest one of the same size: nesting stops at kMaxArchiveDepth, and the
// records, texts and byte strings visited may add up to no more than the
// archive's own length (in a well-formed archive they never overlap), so
// lists that point at each other or at themselves cannot multiply the work.
#include <bit>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "common/text/utf8.hpp"
#include "value/archive.hpp"
#include "value/archive_bytes.hpp"

namespace zorva::value {

namespace {

using namespace archive_detail;

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : d_(bytes.data()), n_(bytes.size()), budget_(bytes.size()) {}

    std::expected<CachedEntry, ArchiveError> entry() {
        CachedEntry out;
        if (n_ < kRootSize) {
            fail(fmt::format("{} bytes are too few for an archive", n_));
            return error();
        }
        const std::size_t root = n_ - kRootSize;
        charge(kRootSize);
        if (!values(root, out.rows, 0)) return error();
        std::size_t first = 0, count = 0;
        if (!list(root + kListSize, kTextSize, first, count)) return error();
        out.tags.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!text(first + kTextSize * i, out.tags.emplace_back())) return error();
        }
        return out;
    }

private:
    // The error paths are kept out of line, so the frames of the recursive
    // path stay small and deep archives cannot exhaust the stack.
    std::unexpected<ArchiveError> error() { return std::unexpected(ArchiveError(std::move(error_))); }

    [[gnu::cold, gnu::noinline]] bool fail(std::string what) {
        if (error_.empty()) error_ = "invalid cache archive: " + what;
        return false;
    }
    [[gnu::cold, gnu::noinline]] bool fail_overlap() { return fail("its records overlap"); }
    [[gnu::cold, gnu::noinline]] bool fail_outside(std::size_t field) {
        return fail(fmt::format("the offset at byte {} points outside the archive", field));
    }
    [[gnu::cold, gnu::noinline]] bool fail_text(const char* what, std::size_t at) {
        return fail(fmt::format("the text of the header at byte {} {}", at, what));
    }
    [[gnu::cold, gnu::noinline]] bool fail_flag(std::size_t at) {
        return fail(fmt::format("byte {} holds {} where 0 or 1 belongs", at, d_[at]));
    }
    [[gnu::cold, gnu::noinline]] bool fail_variant(std::size_t at) {
        return fail(fmt::format("byte {} holds the unknown value variant {}", at, d_[at]));
    }
    [[gnu::cold, gnu::noinline]] bool fail_depth() {
        return fail(fmt::format("values nest more than {} levels deep", kMaxArchiveDepth));
    }

    // Counts `bytes` more of visited data against the archive's length.
    bool charge(std::uint64_t bytes) {
        if (bytes > budget_) return fail_overlap();
        budget_ -= bytes;
        return true;
    }

    // Resolves the relative offset stored at `field` against `base`; the
    // target must have room for `extent` bytes.
    bool target(std::size_t field, std::size_t base, std::uint64_t extent, std::size_t& out) {
        const auto rel = static_cast<std::int32_t>(get_u32(d_ + field));
        const std::int64_t pos = static_cast<std::int64_t>(base) + rel;
        if (pos < 0 || static_cast<std::uint64_t>(pos) > n_ || extent > n_ - static_cast<std::uint64_t>(pos)) {
            return fail_outside(field);
        }
        out = static_cast<std::size_t>(pos);
        return true;
    }

    // The list header at `at` (which lies inside the bytes): its first
    // element and its count.
    bool list(std::size_t at, std::size_t elem_size, std::size_t& first, std::size_t& count) {
        count = get_u32(d_ + at + 4);
        const std::uint64_t extent = static_cast<std::uint64_t>(count) * elem_size;
        return target(at, at, extent, first) && charge(extent);
    }

    // The text header at `at` (which lies inside the bytes).
    bool text(std::size_t at, std::string& out) {
        const std::uint8_t* h = d_ + at;
        const std::uint8_t* s = h;
        std::size_t len = 0;
        if ((h[0] & kOutOfLineMask) == kOutOfLineTag) {
            const std::uint32_t word = get_u32(h);
            len = (word & 0x3F) | (static_cast<std::size_t>(word >> 8) << 6);
            if (len <= kInlineText) return fail_text("is stored out of line", at);
            std::size_t pos = 0;
            if (!target(at + 4, at, len, pos) || !charge(len)) return false;
            s = d_ + pos;
        } else {
            while (len < kInlineText && h[len] != 0xFF) ++len;
            for (std::size_t k = len; k < kInlineText; ++k) {
                if (h[k] != 0xFF) return fail_text("is not padded", at);
            }
        }
        if (!zorva::text::is_utf8(std::span<const std::uint8_t>(s, len))) return fail_text("is not UTF-8", at);
        out.assign(reinterpret_cast<const char*>(s), len);
        return true;
    }

    bool flag(std::size_t at, bool& out) {
        const std::uint8_t b = d_[at];
        if (b > 1) return fail_flag(at);
        out = b == 1;
        return true;
    }

    // The list of value records whose header is at `at`.
    bool values(std::size_t at, std::vector<DecodedValue>& out, std::size_t depth) {
        std::size_t first = 0, count = 0;
        if (!list(at, kValueSize, first, count)) return false;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (!value(first + kValueSize * i, out.emplace_back(), depth)) return false;
        }
        return true;
    }

    // The value record at `at` (whose 24 bytes lie inside the archive). Only
    // the nesting variants recurse; each has its own small function.
    bool value(std::size_t at, DecodedValue& out, std::size_t depth) {
        if (depth > kMaxArchiveDepth) return fail_depth();
        switch (d_[at]) {
            case static_cast<std::uint8_t>(Kind::Array): return sequence<Array>(at, out, depth);
            case static_cast<std::uint8_t>(Kind::Composite): return sequence<Composite>(at, out, depth);
            case static_cast<std::uint8_t>(Kind::Object): return object(at, out, depth);
            case static_cast<std::uint8_t>(Kind::Range): return range(at, out, depth);
            default: return scalar(at, out);
        }
    }

    template <class Seq>
    [[gnu::noinline]] bool sequence(std::size_t at, DecodedValue& out, std::size_t depth) {
        Seq seq;
        if (!values(at + 4, seq.items, depth + 1)) return false;
        out = std::move(seq);
        return true;
    }

    [[gnu::noinline]] bool object(std::size_t at, DecodedValue& out, std::size_t depth) {
        Object o;
        std::size_t first = 0, count = 0;
        if (!list(at + 4, kPairSize, first, count)) return false;
        o.pairs.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t pair_at = first + kPairSize * i;
            auto& pair = o.pairs.emplace_back();
            if (!text(pair_at, pair.first) || !value(pair_at + kTextSize, pair.second, depth + 1)) return false;
        }
        out = std::move(o);
        return true;
    }

    [[gnu::noinline]] bool range(std::size_t at, DecodedValue& out, std::size_t depth) {
        Range r;
        if (!bound(at + 4, at + 8, r.lower, depth + 1) || !bound(at + 12, at + 16, r.upper, depth + 1) ||
            !flag(at + 20, r.inc_lower) || !flag(at + 21, r.inc_upper) || !flag(at + 22, r.empty)) {
            return false;
        }
        out = std::move(r);
        return true;
    }

    // A range bound whose presence byte is at `presence` and offset at `field`.
    bool bound(std::size_t presence, std::size_t field, std::unique_ptr<DecodedValue>& out, std::size_t depth) {
        bool present = false;
        if (!flag(presence, present)) return false;
        if (!present) return true;
        std::size_t pos = 0;
        if (!target(field, field, kValueSize, pos) || !charge(kValueSize)) return false;
        out = std::make_unique<DecodedValue>();
        return value(pos, *out, depth);
    }

    // Every variant that holds no other value.
    [[gnu::noinline]] bool scalar(std::size_t at, DecodedValue& out) {
        const std::uint8_t* rec = d_ + at;
        const auto i64 = [rec] { return static_cast<std::int64_t>(get_u64(rec + 8)); };
        switch (rec[0]) {
            case static_cast<std::uint8_t>(Kind::Null): out = Null{}; return true;
            case static_cast<std::uint8_t>(Kind::Bool): {
                bool b = false;
                if (!flag(at + 1, b)) return false;
                out = Bool{b};
                return true;
            }
            case static_cast<std::uint8_t>(Kind::I64): out = I64{i64()}; return true;
            case static_cast<std::uint8_t>(Kind::F64): out = F64{std::bit_cast<double>(get_u64(rec + 8))}; return true;
            case static_cast<std::uint8_t>(Kind::Time): out = Time{i64()}; return true;
            case static_cast<std::uint8_t>(Kind::Timestamp): out = Timestamp{i64()}; return true;
            case static_cast<std::uint8_t>(Kind::Timestamptz): out = Timestamptz{i64()}; return true;
            case static_cast<std::uint8_t>(Kind::Str): return text_value<Str>(at, out);
            case static_cast<std::uint8_t>(Kind::Decimal): return text_value<Decimal>(at, out);
            case static_cast<std::uint8_t>(Kind::JsonNumber): return text_value<JsonNumber>(at, out);
            case static_cast<std::uint8_t>(Kind::Bytes): {
                std::size_t first = 0, count = 0;
                if (!list(at + 4, 1, first, count)) return false;
                out = Bytes{std::vector<std::uint8_t>(d_ + first, d_ + first + count)};
                return true;
            }
            case static_cast<std::uint8_t>(Kind::Uuid): {
                Uuid u;
                std::memcpy(u.value.data(), rec + 1, 16);
                out = u;
                return true;
            }
            case static_cast<std::uint8_t>(Kind::Interval):
                out = Interval{static_cast<std::int32_t>(get_u32(rec + 4)), static_cast<std::int32_t>(get_u32(rec + 8)),
                               static_cast<std::int64_t>(get_u64(rec + 16))};
                return true;
            case static_cast<std::uint8_t>(Kind::Date):
                out = Date{static_cast<std::int32_t>(get_u32(rec + 4))};
                return true;
            default: return fail_variant(at);
        }
    }

    template <class T>
    bool text_value(std::size_t at, DecodedValue& out) {
        T t;
        if (!text(at + 4, t.value)) return false;
        out = std::move(t);
        return true;
    }

    const std::uint8_t* d_;
    std::size_t n_;
    std::uint64_t budget_;
    std::string error_;
};

}  // namespace

std::expected<CachedEntry, ArchiveError> read_entry(std::span<const std::uint8_t> bytes) {
    return Reader(bytes).entry();
}

}  // namespace zorva::value
