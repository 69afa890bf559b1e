// The archive writer. Everything goes into the caller's one growing buffer;
// the positions of children that their parents' records still need are kept
// on a per-thread stack that is reused from one archive to the next, so
// writing allocates nothing per item.
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "value/archive.hpp"
#include "value/archive_bytes.hpp"

namespace zorva::value {

namespace {

using namespace archive_detail;

// Where a value's out-of-line data ended up: the text, byte or list position
// in `a`; for a range the lower bound's record in `a` and the upper's in `b`.
struct Pending {
    // Zero is also a real position, the start of the buffer, so it cannot mark an absent child;
    // record() decides from the value itself whether to use it.
    std::size_t a = 0;
    std::size_t b = 0;
};

// Each Writer clears this stack but keeps its capacity, so two Writers must not be in use at once
// on one thread.
thread_local std::vector<Pending> t_scratch;

// Children go into the buffer before the record that refers to them: out_of_line() writes what a
// record cannot hold and returns positions, which record() turns into relative offsets. Positions
// are kept instead of pointers because the buffer may move as it grows. A failure is remembered in
// error_ and reported by finish(), so each use must end there.
class Writer {
public:
    Writer(std::vector<std::uint8_t>& out, std::vector<Pending>& scratch) : out_(out), scratch_(scratch) {
        out_.clear();
        scratch_.clear();
    }

    // Alignment counts from the start of the buffer: at 13 bytes, pad(8) adds three zeros and
    // returns 16.
    std::size_t pad(std::size_t align) {
        const std::size_t rem = out_.size() % align;
        if (rem != 0) out_.resize(out_.size() + (align - rem), 0);
        return out_.size();
    }

    // Appends `n` zero bytes and returns their position.
    std::size_t reserve(std::size_t n) {
        const std::size_t at = out_.size();
        // record() writes only the fields its variant uses, so these zeros settle the rest of the
        // record, absent range bounds included.
        out_.resize(at + n, 0);
        return at;
    }

    // The bytes of a text that does not fit inline; their position.
    [[gnu::noinline]] std::size_t text_data(std::string_view text) {
        if (text.size() >= kMaxArchivedText) {
            fail_text_size(text.size());
            return 0;
        }
        // The 0 is only a placeholder; text_header() applies the same length test and ignores
        // `data` for such a text.
        if (text.size() <= kInlineText) return 0;
        const std::size_t at = out_.size();
        out_.insert(out_.end(), text.begin(), text.end());
        return at;
    }

    // The reader tells the two forms apart by the first byte's top two bits. Binary 10 there marks
    // a UTF-8 continuation byte, which cannot begin a text, so it is free to mark the out-of-line
    // form. 0xFF does not occur in UTF-8 and so ends a short text; an empty text is eight 0xFF
    // bytes.
    void text_header(std::size_t at, std::string_view text, std::size_t data) {
        std::uint8_t* p = out_.data() + at;
        if (text.size() <= kInlineText) {
            // An empty view may have a null data pointer, which memcpy must not be given.
            if (!text.empty()) std::memcpy(p, text.data(), text.size());
            std::memset(p + text.size(), 0xFF, kInlineText - text.size());
            return;
        }
        const auto len = static_cast<std::uint32_t>(text.size());
        // The low six bits of the length share the first byte with the tag, and the upper bits
        // fill the next three. A length of 300 is 4 * 64 + 44, giving the word 0x4AC, stored as AC
        // 04 00 00.
        put_u32(p, ((len >> 6) << 8) | kOutOfLineTag | (len & 0x3F));
        put_rel(at + 4, data, at);
    }

    void list_header(std::size_t at, std::size_t first, std::size_t count) {
        put_rel(at, first, at);
        // Cutting the count to 32 bits loses nothing in an accepted archive: a counted element
        // takes at least one byte, and finish() refuses larger buffers.
        put_u32(out_.data() + at + 4, static_cast<std::uint32_t>(count));
    }

    // Out-of-line data of the elements, then their records; the list's position.
    [[gnu::noinline]] std::size_t values(const std::vector<DecodedValue>& items, std::size_t depth) {
        // The slots from `mark` up belong to this call. Nested calls shrink the stack back before
        // they return, so the positions of item i end up at mark + i.
        const std::size_t mark = scratch_.size();
        for (const auto& item : items) {
            const Pending p = out_of_line(item, depth);
            scratch_.push_back(p);
        }
        // For a 10-byte Str and an I64 in an empty buffer, the text takes bytes 0 to 9 and the
        // records start at 16 and 40.
        const std::size_t first = pad(8);
        if (!error_) {
            const std::size_t at = reserve(kValueSize * items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                record(at + kValueSize * i, items[i], scratch_[mark + i]);
            }
        }
        scratch_.resize(mark);
        return first;
    }

    // The texts' out-of-line bytes, then their headers; the list's position.
    std::size_t texts(const std::vector<std::string>& items) {
        const std::size_t mark = scratch_.size();
        for (const auto& item : items) scratch_.push_back({text_data(item), 0});
        const std::size_t first = pad(4);
        if (!error_) {
            const std::size_t at = reserve(kTextSize * items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                text_header(at + kTextSize * i, items[i], scratch_[mark + i].a);
            }
        }
        scratch_.resize(mark);
        return first;
    }

    // A value's out-of-line data. Only the nesting variants recurse; each has
    // its own function, so the frames of the recursive path stay small.
    Pending out_of_line(const DecodedValue& v, std::size_t depth) {
        // After a failure the callers' loops still run to their end, but each remaining value
        // returns here without writing.
        if (error_) return {};
        // Depth is counted as the reader counts it, a row at 0 and its children at 1, scalars
        // included, so the reader accepts whatever depth passes here.
        if (depth > kMaxArchiveDepth) {
            fail_depth();
            return {};
        }
        switch (v.kind()) {
            case Kind::Array: return {values(v.get<Array>().items, depth + 1), 0};
            case Kind::Composite: return {values(v.get<Composite>().items, depth + 1), 0};
            case Kind::Object: return {pairs(v.get<Object>().pairs, depth + 1), 0};
            case Kind::Range: return range_data(v.get<Range>(), depth + 1);
            default: return {leaf_data(v), 0};
        }
    }

    // The value's 24-byte record at `at`, which is already zeroed.
    [[gnu::noinline]] void record(std::size_t at, const DecodedValue& v, const Pending& p) {
        // This pointer holds only while the buffer does not grow, so nothing in this function may
        // append.
        std::uint8_t* rec = out_.data() + at;
        rec[0] = static_cast<std::uint8_t>(v.kind());
        switch (v.kind()) {
            case Kind::Null: break;
            case Kind::Bool: rec[1] = v.get<Bool>().value ? 1 : 0; break;
            case Kind::I64: put_u64(rec + 8, static_cast<std::uint64_t>(v.get<I64>().value)); break;
            case Kind::F64: put_u64(rec + 8, std::bit_cast<std::uint64_t>(v.get<F64>().value)); break;
            case Kind::Time: put_u64(rec + 8, static_cast<std::uint64_t>(v.get<Time>().value)); break;
            case Kind::Timestamp: put_u64(rec + 8, static_cast<std::uint64_t>(v.get<Timestamp>().value)); break;
            case Kind::Timestamptz: put_u64(rec + 8, static_cast<std::uint64_t>(v.get<Timestamptz>().value)); break;
            case Kind::Str: text_header(at + 4, v.get<Str>().value, p.a); break;
            case Kind::Decimal: text_header(at + 4, v.get<Decimal>().value, p.a); break;
            case Kind::JsonNumber: text_header(at + 4, v.get<JsonNumber>().value, p.a); break;
            case Kind::Bytes: list_header(at + 4, p.a, v.get<Bytes>().value.size()); break;
            case Kind::Uuid: std::memcpy(rec + 1, v.get<Uuid>().value.data(), 16); break;
            case Kind::Interval: {
                const auto& iv = v.get<Interval>();
                put_u32(rec + 4, static_cast<std::uint32_t>(iv.months));
                put_u32(rec + 8, static_cast<std::uint32_t>(iv.days));
                put_u64(rec + 16, static_cast<std::uint64_t>(iv.microseconds));
                break;
            }
            case Kind::Date: put_u32(rec + 4, static_cast<std::uint32_t>(v.get<Date>().value)); break;
            case Kind::Array: list_header(at + 4, p.a, v.get<Array>().items.size()); break;
            case Kind::Composite: list_header(at + 4, p.a, v.get<Composite>().items.size()); break;
            case Kind::Object: list_header(at + 4, p.a, v.get<Object>().pairs.size()); break;
            case Kind::Range: {
                const auto& r = v.get<Range>();
                // The reader follows an offset only when its presence byte is 1. Offsets count
                // from their own field, not from the record: when archive_value() writes the range
                // I64(1) to I64(5), the bounds lie at 0 and 24 and the record at 48, so the fields
                // at 56 and 64 hold -56 and -40.
                if (r.lower) {
                    rec[4] = 1;
                    put_rel(at + 8, p.a, at + 8);
                }
                if (r.upper) {
                    rec[12] = 1;
                    put_rel(at + 16, p.b, at + 16);
                }
                rec[20] = r.inc_lower ? 1 : 0;
                rec[21] = r.inc_upper ? 1 : 0;
                rec[22] = r.empty ? 1 : 0;
                break;
            }
        }
    }

    std::expected<void, ArchiveError> finish() {
        // An offset is the distance between two positions in the buffer, so this one size check
        // covers them all.
        if (!error_ && out_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            fail(fmt::format("a cache archive of {} bytes is larger than the format allows (2 GiB)", out_.size()));
        }
        if (error_) {
            out_.clear();
            return std::unexpected(std::move(*error_));
        }
        return {};
    }

private:
    // Each pair takes two stack slots, the key's and then the value's. The key's is pushed before
    // the recursion and stays below whatever the value's children push. In the buffer, a pair is
    // the key's 8-byte header followed by the value's 24-byte record.
    [[gnu::noinline]] std::size_t pairs(const std::vector<std::pair<std::string, DecodedValue>>& items,
                                        std::size_t depth) {
        const std::size_t mark = scratch_.size();
        for (const auto& [key, value] : items) {
            scratch_.push_back({text_data(key), 0});
            const Pending p = out_of_line(value, depth);
            scratch_.push_back(p);
        }
        const std::size_t first = pad(8);
        if (!error_) {
            const std::size_t at = reserve(kPairSize * items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                const std::size_t pair_at = at + kPairSize * i;
                text_header(pair_at, items[i].first, scratch_[mark + 2 * i].a);
                record(pair_at + kTextSize, items[i].second, scratch_[mark + 2 * i + 1]);
            }
        }
        scratch_.resize(mark);
        return first;
    }

    [[gnu::noinline]] Pending range_data(const Range& r, std::size_t depth) {
        Pending p;
        if (r.lower) p.a = bound(*r.lower, depth);
        if (r.upper) p.b = bound(*r.upper, depth);
        return p;
    }

    // The out-of-line bytes of a variant that holds no other value.
    [[gnu::noinline]] std::size_t leaf_data(const DecodedValue& v) {
        switch (v.kind()) {
            case Kind::Str: return text_data(v.get<Str>().value);
            case Kind::Decimal: return text_data(v.get<Decimal>().value);
            case Kind::JsonNumber: return text_data(v.get<JsonNumber>().value);
            case Kind::Bytes: {
                const auto& bytes = v.get<Bytes>().value;
                const std::size_t at = out_.size();
                out_.insert(out_.end(), bytes.begin(), bytes.end());
                return at;
            }
            default: return 0;
        }
    }

    // A range bound: its out-of-line data, then its record; the record's position.
    std::size_t bound(const DecodedValue& v, std::size_t depth) {
        const Pending p = out_of_line(v, depth);
        const std::size_t at = pad(8);
        if (error_) return at;
        reserve(kValueSize);
        record(at, v, p);
        return at;
    }

    // A relative offset: the target's position minus the base's. Archives
    // whose offsets would not fit are refused in finish().
    void put_rel(std::size_t field, std::size_t target, std::size_t base) {
        // Targets are written before the headers that refer to them, so the distance is zero or
        // negative. It is stored in two's complement, -56 as 0xFFFFFFC8, and the reader casts it
        // back to a signed number.
        const auto rel = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(base);
        put_u32(out_.data() + field, static_cast<std::uint32_t>(rel));
    }

    // The error paths are kept out of line, so the frames of the recursive
    // path stay small.
    [[gnu::cold, gnu::noinline]] void fail(std::string message) {
        if (!error_) error_.emplace(std::move(message));
    }
    [[gnu::cold, gnu::noinline]] void fail_text_size(std::size_t size) {
        fail(fmt::format("text of {} bytes is too long for the cache archive (at most {} bytes)", size,
                         kMaxArchivedText - 1));
    }
    [[gnu::cold, gnu::noinline]] void fail_depth() {
        fail(fmt::format("a value nested more than {} levels deep cannot be archived", kMaxArchiveDepth));
    }

    std::vector<std::uint8_t>& out_;
    std::vector<Pending>& scratch_;
    std::optional<ArchiveError> error_;
};

}  // namespace

// The root must come last, since the reader looks for it in the final 16 bytes. For one I64 row
// and the tag "a.b", the row's record is at 0, the tag's header at 24 and the root at 32, with
// offsets -32 and -16.
std::expected<void, ArchiveError> archive_entry(const CachedEntry& entry, std::vector<std::uint8_t>& out) {
    Writer w(out, t_scratch);
    const std::size_t rows = w.values(entry.rows, 0);
    const std::size_t tags = w.texts(entry.tags);
    const std::size_t root = w.pad(4);
    w.reserve(kRootSize);
    w.list_header(root, rows, entry.rows.size());
    w.list_header(root + kListSize, tags, entry.tags.size());
    return w.finish();
}

// The value's record forms the last 24 bytes and no root follows, so this is not the layout
// read_entry() takes.
std::expected<void, ArchiveError> archive_value(const DecodedValue& value, std::vector<std::uint8_t>& out) {
    Writer w(out, t_scratch);
    const Pending p = w.out_of_line(value, 0);
    const std::size_t at = w.pad(8);
    w.reserve(kValueSize);
    // This runs even after a failure: its bytes are reserved, so the writes stay in bounds, and
    // finish() then drops them.
    w.record(at, value, p);
    return w.finish();
}

}  // namespace zorva::value
