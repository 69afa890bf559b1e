// libFuzzer target over the wire decoders, the NUMERIC codec and the JSON
// reader. Besides "no crash, no leak, no undefined behaviour" it checks that
// what decodes re-encodes to the same value and that the JSON and NUMERIC
// forms are stable after one round.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pgcon/codec.hpp"
#include "pgcon/json_form.hpp"
#include "pgcon/numeric.hpp"
#include "pgcon/oids.hpp"
#include "value/json_text.hpp"

using namespace zorva;
using namespace zorva::pgcon;

namespace {

// These ids get their meaning only from registry() below, which stands in for the types a database
// would report.
constexpr std::uint32_t kVector = 90001, kEnum = 90002, kComposite = 90003, kArrayOfComposite = 90004,
                        kIntDomain = 90005, kDomainOfDomain = 90006, kCycleA = 90007, kCycleB = 90008;

const ExtensionOids& registry() {
    // Each row gives id, kind letter, related id and name; the related id is the element type of
    // an array or the base type of a domain. kDomainOfDomain reaches int4 in two steps, while
    // kCycleA and kCycleB name each other and never reach a base type, so the decoder has to stop
    // by itself.
    static const ExtensionOids reg = ExtensionOids::from_discovery_rows({
        {kVector, "b", 0, "vector"},
        {kEnum, "e", 0, "mood"},
        {kComposite, "c", 0, "pair"},
        {kArrayOfComposite, "A", kComposite, "_pair"},
        {kIntDomain, "d", oid::kInt4, "posint"},
        {kDomainOfDomain, "d", kIntDomain, "small"},
        {kCycleA, "d", kCycleB, "a"},
        {kCycleB, "d", kCycleA, "b"},
    });
    return reg;
}

// The last two entries are not in the registry. The input picks an entry by position, so inserting
// one or changing the length makes saved inputs decode as other types.
constexpr std::uint32_t kOids[] = {
    oid::kBool, oid::kBytea, oid::kName, oid::kInt8, oid::kInt2, oid::kInt4, oid::kText, oid::kJson,
    oid::kFloat4, oid::kFloat8, oid::kUnknown, oid::kBoolArray, oid::kByteaArray, oid::kInt2Array,
    oid::kInt4Array, oid::kTextArray, oid::kBpcharArray, oid::kVarcharArray, oid::kInt8Array,
    oid::kFloat4Array, oid::kFloat8Array, oid::kBpchar, oid::kVarchar, oid::kDate, oid::kTime,
    oid::kTimestamp, oid::kTimestamptz, oid::kInterval, oid::kNumericArray, oid::kNumeric, oid::kRecord,
    oid::kRecordArray, oid::kUuid, oid::kUuidArray, oid::kJsonb, oid::kJsonbArray, oid::kInt4Range,
    oid::kNumRange, oid::kTsRange, oid::kTstzRange, oid::kDateRange, oid::kInt8Range, oid::kInt4Multirange,
    oid::kNumMultirange, oid::kTsMultirange, oid::kTstzMultirange, oid::kDateMultirange, oid::kInt8Multirange,
    kVector, kEnum, kComposite, kArrayOfComposite, kIntDomain, kDomainOfDomain, kCycleA, kCycleB, 0, 12345,
};

void check(bool ok) {
    // abort() still works in builds where assert is compiled out, and libFuzzer reports it as a
    // crash with the input.
    if (!ok) std::abort();
}

// Types whose decoded value encodes back to bytes that decode to the same value.
bool round_trips(std::uint32_t t) {
    // A type may be listed only if builtin_type() knows it, since fuzz_decode dereferences that
    // result unchecked. NUMERIC is left out here and checked by fuzz_numeric.
    switch (t) {
        case oid::kBool: case oid::kBytea: case oid::kText: case oid::kVarchar: case oid::kInt2: case oid::kInt4:
        case oid::kInt8: case oid::kFloat4: case oid::kFloat8: case oid::kDate: case oid::kTime:
        case oid::kTimestamp: case oid::kTimestamptz: case oid::kInterval: case oid::kUuid: case oid::kInt4Range:
        case oid::kInt8Range: case oid::kDateRange: case oid::kTsRange: case oid::kTstzRange:
            return true;
        default: return false;
    }
}

void fuzz_decode(std::uint32_t t, WireBytes bytes) {
    auto v = decode_value(t, bytes, registry());
    // Rejecting the bytes is a valid outcome. The error texts are still built, so that formatting
    // them is exercised too.
    if (!v) {
        (void)v.error().display();
        (void)v.error().debug();
        return;
    }
    (void)value::debug_string(*v);
    std::string json;
    write_cached_json(*v, json);
    std::string tree;
    value::append_json_tree(cached_to_json(*v), tree);
    // The copy is what gets encoded, while the result is compared with the original, so a copy
    // that lost something would show up as well.
    const value::DecodedValue copy = *v;
    if (!round_trips(t)) return;
    std::string wire;
    auto null = encode_value(copy, *builtin_type(t), wire);
    check(null.has_value() && *null == IsNull::No);
    const std::span<const std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size());
    auto back = decode_value(t, again, registry());
    // Debug text is compared instead of the values, as a NaN is not equal to itself.
    check(back.has_value() && value::debug_string(*back) == value::debug_string(*v));
}

// The encoded bytes are compared, not the texts, so the decoder is free to spell a number
// differently from the input.
void fuzz_numeric(std::string_view text) {
    std::string body;
    if (!numeric::encode(text, body)) return;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    auto decoded = numeric::decode(bytes);
    check(decoded.has_value());
    std::string body2;
    check(numeric::encode(*decoded, body2).has_value());
    check(body2 == body);
}

// The input itself may differ from the first output, for example in whitespace; only from that
// output on must the text stay the same.
void fuzz_json(std::string_view text) {
    auto v = json_to_cached(text);
    if (!v) return;
    std::string once;
    write_cached_json(*v, once);
    auto again = json_to_cached(once);
    check(again.has_value());
    std::string twice;
    write_cached_json(*again, twice);
    check(once == twice);
}

}  // namespace

// Byte 0 picks the mode, byte 1 the type, and the rest is the payload. A first byte of 6 gives 6 %
// 4 = 2, the NUMERIC check. Modes 0 and 1 both decode, so the wire decoders get half of all mode
// values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both leading bytes must exist before they are read. An input of exactly two bytes goes on
    // with an empty payload.
    if (size < 2) return 0;
    const std::uint8_t mode = data[0] % 4;
    const std::uint8_t pick = data[1];
    const WireBytes rest(data + 2, size - 2);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (mode) {
        case 0:
        case 1: fuzz_decode(kOids[pick % std::size(kOids)], rest); break;
        case 2: fuzz_numeric(text); break;
        default: fuzz_json(text); break;
    }
    return 0;
}
