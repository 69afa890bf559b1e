/*
 * Appends bytes, UUIDs and whole JSON trees as text to a string the caller owns. The UUID form is
 * built from hex runs, and a tree is written depth first by a function that calls itself for each
 * array item and member value. Punctuation is placed here, while escaping and number spelling are
 * left to the shared text helpers.
 */
#include "value/json_text.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/json_string.hpp"

namespace zorva::value {

void append_hex(std::span<const std::uint8_t> bytes, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve(out.size() + bytes.size() * 2);
    for (const auto b : bytes) {
        // High half first, so the byte 0xAF becomes "af".
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
}

// The five runs cover all 16 bytes in stored order, with no byte swapping: 32 digits and 4 hyphens
// make 36 characters.
void append_uuid_text(const std::array<std::uint8_t, 16>& uuid, std::string& out) {
    const std::span<const std::uint8_t> b(uuid);
    append_hex(b.subspan(0, 4), out);
    out += '-';
    append_hex(b.subspan(4, 2), out);
    out += '-';
    append_hex(b.subspan(6, 2), out);
    out += '-';
    append_hex(b.subspan(8, 2), out);
    out += '-';
    append_hex(b.subspan(10, 6), out);
}

void append_json_tree(const nlohmann::json& tree, std::string& out) {
    using Type = nlohmann::json::value_t;
    switch (tree.type()) {
        case Type::null:
        // A discarded value, which nlohmann's parser yields for failed input when exceptions are
        // off, has no JSON form of its own.
        case Type::discarded: out += "null"; return;
        case Type::boolean: out += tree.get<bool>() ? "true" : "false"; return;
        case Type::number_integer: text::append_int(out, tree.get<std::int64_t>()); return;
        // Kept apart from the signed case so that values above the int64 maximum, such as
        // 18446744073709551615, keep their value.
        case Type::number_unsigned: text::append_int(out, tree.get<std::uint64_t>()); return;
        case Type::number_float: {
            const double d = tree.get<double>();
            // JSON has no spelling for NaN or the infinities.
            if (std::isfinite(d)) {
                text::append_float(out, d, text::FloatLayout::Json);
            } else {
                out += "null";
            }
            return;
        }
        case Type::string: text::append_json_string(out, tree.get_ref<const std::string&>()); return;
        case Type::array: {
            out += '[';
            bool first = true;
            for (const auto& item : tree) {
                // The comma goes before every item but the first, so an empty array comes out as
                // "[]" and none trails.
                if (!first) out += ',';
                first = false;
                append_json_tree(item, out);
            }
            out += ']';
            return;
        }
        case Type::object: {
            out += '{';
            bool first = true;
            // An explicit iterator is used because a range-for would give the values without their
            // keys.
            for (auto it = tree.begin(); it != tree.end(); ++it) {
                if (!first) out += ',';
                first = false;
                text::append_json_string(out, it.key());
                out += ':';
                append_json_tree(it.value(), out);
            }
            out += '}';
            return;
        }
        case Type::binary: {
            // Never built by this system; written as the array of its bytes.
            out += '[';
            bool first = true;
            for (const auto b : tree.get_binary()) {
                if (!first) out += ',';
                first = false;
                // Widened so that the byte is written as a number, 255 for 0xFF; the binary's
                // subtype is not written.
                text::append_int(out, static_cast<unsigned>(b));
            }
            out += ']';
            return;
        }
    }
}

}  // namespace zorva::value
