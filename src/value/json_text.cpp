#include "value/json_text.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

#include "value/float_text.hpp"

namespace zorva::value {

void append_json_string(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void append_hex(std::span<const std::uint8_t> bytes, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve(out.size() + bytes.size() * 2);
    for (const auto b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
}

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

namespace {

template <class Int>
void append_int(Int v, std::string& out) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace

void append_json_tree(const nlohmann::json& tree, std::string& out) {
    using Type = nlohmann::json::value_t;
    switch (tree.type()) {
        case Type::null:
        case Type::discarded: out += "null"; return;
        case Type::boolean: out += tree.get<bool>() ? "true" : "false"; return;
        case Type::number_integer: append_int(tree.get<std::int64_t>(), out); return;
        case Type::number_unsigned: append_int(tree.get<std::uint64_t>(), out); return;
        case Type::number_float: {
            const double d = tree.get<double>();
            if (std::isfinite(d)) {
                append_json_double(d, out);
            } else {
                out += "null";
            }
            return;
        }
        case Type::string: append_json_string(tree.get_ref<const std::string&>(), out); return;
        case Type::array: {
            out += '[';
            bool first = true;
            for (const auto& item : tree) {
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
            for (auto it = tree.begin(); it != tree.end(); ++it) {
                if (!first) out += ',';
                first = false;
                append_json_string(it.key(), out);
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
                append_int(static_cast<unsigned>(b), out);
            }
            out += ']';
            return;
        }
    }
}

}  // namespace zorva::value
