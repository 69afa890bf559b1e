// The schema records read from their JSON text. The general reader supplies tokens, numbers,
// strings, positions and the nesting limit, and the record binding reads texts, booleans, lists
// and records field by field in the order the text gives them, so that each error is the first
// one the text holds; this adds the schema's numbers, pairs and enums.
#include <fmt/format.h>

#include <array>
#include <limits>

#include "common/json_reader.hpp"
#include "common/text/ascii.hpp"
#include "core/schema/schema_fields.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::schema {

// Builds the schema record from what the reader produced (the constructor is private).
class SchemaReader {
public:
    static SchemaDescriptor adopt(SchemaLists lists) { return SchemaDescriptor(std::move(lists)); }
};

namespace {

using namespace json_detail;
using json::kEofObject;
using json::kEofValue;
using json::kExpectedValue;
using json::kKeyMustBeString;
using json::Number;

using text::is_digit;

// Lists the accepted names for an error message: two give "`Target` or `Source`", more give "one
// of `Daily`, `Weekly`, `Monthly`, `Yearly`".
template <std::size_t N>
std::string one_of(const std::array<std::string_view, N>& names) {
    if constexpr (N == 1) {
        return fmt::format("`{}`", names[0]);
    } else if constexpr (N == 2) {
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
        std::string out = "one of ";
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) out += ", ";
            out += fmt::format("`{}`", names[i]);
        }
        return out;
    }
}

// The base class drives the reading and calls read_other for the value kinds it does not know.
// Throughout, false means that an error has already been recorded, so callers pass it up at once
// and must not record another over it.
class Binder : public json::RecordReader<Binder, Fields> {
public:
    using RecordReader::RecordReader;

    // Fills a local SchemaLists and builds the descriptor only after the whole document has been
    // read, so a failure drops everything read so far.
    std::expected<SchemaDescriptor, std::string> read_schema() {
        SchemaLists lists;
        if (!read_document<SchemaDescriptor>(lists)) return std::unexpected(error_text());
        return SchemaReader::adopt(std::move(lists));
    }

private:
    // Lets the base class reach read_other, which is private here.
    friend RecordReader;

    // ---- the schema's own value kinds ----------------------------------------------------------

    template <class T>
    bool read_other(T& out) {
        // Chosen at compile time from the field's type. A field type no branch knows ends in the
        // static_assert below, so adding one to a record fails to build until it is handled here.
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            return read_unsigned(out, "u8");
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            return read_unsigned(out, "u32");
        } else if constexpr (is_pair_v<T>) {
            return read_pair(out);
        } else if constexpr (UnitEnumType<T>) {
            return read_unit_enum(out);
        } else if constexpr (std::is_same_v<T, TupleMemberKind>) {
            return read_data_enum(out.value, kTupleMemberKindNames, "struct variant");
        } else if constexpr (std::is_same_v<T, TypeConstraint>) {
            return read_data_enum(out.value, kTypeConstraintNames, "struct variant");
        } else {
            static_assert(std::is_same_v<T, ChannelPayload>);
            return read_data_enum(out.value, kChannelPayloadNames, "newtype variant");
        }
    }

    // Reads an integer that must fit U. For a u8, 255 is stored, 256 is an "invalid value" and 2.5
    // an "invalid type"; `out` is written on success only.
    template <class U>
    bool read_unsigned(U& out, std::string_view expected) {
        // parse_whitespace shows the next character without taking it, and a negative result is
        // the end of the text; this is why eat() follows wherever the character is accepted.
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        Number n;
        if (c == '-') {
            // A negative number is still parsed to its end, so that the message can quote it
            // instead of stopping at the sign.
            eat();
            if (!parse_integer(false, n)) return false;
        } else if (is_digit(c)) {
            if (!parse_integer(true, n)) return false;
        } else {
            return invalid_type(expected);
        }
        const auto max = std::numeric_limits<U>::max();
        if (n.kind == Number::Kind::Unsigned && n.u <= max) {
            out = static_cast<U>(n.u);
            return true;
        }
        if (n.kind == Number::Kind::Float) {
            fail_unpositioned(fmt::format("invalid type: {}, expected {}", n.describe(), expected));
        } else {
            fail_unpositioned(fmt::format("invalid value: {}, expected {}", n.describe(), expected));
        }
        // The message was recorded without a place; it gets one here, once the whole number has
        // been read.
        fix_position();
        return false;
    }

    // A pair is an array of exactly two strings, such as ["a", "b"]; an object is refused as the
    // wrong type.
    bool read_pair(std::pair<std::string, std::string>& out) {
        static constexpr std::string_view kExpected = "a tuple of size 2";
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        const auto elements = [&] {
            bool first = true;
            std::string* parts[] = {&out.first, &out.second};
            for (std::size_t k = 0; k < 2; ++k) {
                bool has = false;
                if (!has_next_element(first, has)) return false;
                // `k` is the number of strings already read: [] reports length 0 and ["a"] length
                // 1.
                if (!has) return fail_unpositioned(fmt::format("invalid length {}, expected {}", k, kExpected));
                if (!read_string(*parts[k])) return false;
            }
            return true;
        };
        const bool ok = c == '[' ? in_container(c, elements) : invalid_type(kExpected);
        if (!ok) fix_position();
        return ok;
    }

    // ---- enums -------------------------------------------------------------------------------

    template <std::size_t N>
    bool lookup_variant(const std::array<std::string_view, N>& names, const std::string& name, std::size_t& index) {
        // The match is exact, case included: "daily" is an unknown variant where "Daily" is
        // listed.
        for (std::size_t k = 0; k < N; ++k) {
            if (names[k] == name) {
                index = k;
                return true;
            }
        }
        fail_unpositioned(fmt::format("unknown variant `{}`, expected {}", name, one_of(names)));
        fix_position();
        return false;
    }

    // The key of an enum's one-member object.
    template <std::size_t N>
    bool read_variant_key(const std::array<std::string_view, N>& names, std::size_t& index) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofObject);
        // An empty object has no variant name, and gets a different message from a key that is not
        // a string.
        if (c == '}') return peek_fail(kExpectedValue);
        if (c != '"') return peek_fail(kKeyMustBeString);
        // parse_str starts after the opening quote, so the quote has to be taken first.
        eat();
        std::string name;
        return parse_str(name) && lookup_variant(names, name, index);
    }

    // The closing brace of an enum's one-member object.
    bool close_variant_object() {
        const int c = parse_whitespace();
        if (c == '}') {
            eat();
            return true;
        }
        // A second member ends up here as well: its comma is not the closing brace, so an enum
        // object holds one variant only.
        return c < 0 ? fail(kEofObject) : fail(kExpectedValue);
    }

    // The payload of a variant without data is null; the "n" is taken here and parse_ident checks
    // the rest of the word.
    bool read_unit() {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        if (c != 'n') return invalid_type("unit");
        eat();
        return parse_ident("ull");
    }

    // An enum value: an object of one member, {"Name": payload}, or a bare "Name". `payload`
    // reads what follows the colon and `bare` says what a bare name stands for; both get the
    // variant's index.
    template <std::size_t N, class Payload, class Bare>
    bool read_enum(const std::array<std::string_view, N>& names, Payload payload, Bare bare) {
        const int c = parse_whitespace();
        std::size_t index = 0;
        if (c == '{') {
            if (!enter()) return false;
            eat();
            // The order matters: `index` has no meaning until the key has been matched, and &&
            // keeps the payload from being read with a wrong one.
            const bool ok = read_variant_key(names, index) && parse_object_colon() && payload(index);
            // Runs on failure too, so that each successful enter() is paired with one leave() and
            // the nesting count stays right.
            leave();
            return ok && close_variant_object();
        }
        if (c == '"') {
            eat();
            std::string name;
            return parse_str(name) && lookup_variant(names, name, index) && bare(index);
        }
        return peek_fail(c < 0 ? kEofValue : kExpectedValue);
    }

    // Accepts "Weekly" and {"Weekly": null} alike; both find position 1 and store the enumerator
    // of that value.
    template <class E>
    bool read_unit_enum(E& out) {
        const auto set = [&out](std::size_t index) {
            out = static_cast<E>(index);
            return true;
        };
        return read_enum(UnitEnum<E>::names, [&](std::size_t index) { return read_unit() && set(index); }, set);
    }

    // Accepts the object form only, such as {"Exclusive": {...}}; the payload is read straight
    // into the alternative the name selects.
    template <class Variant, std::size_t N>
    bool read_data_enum(Variant& out, const std::array<std::string_view, N>& names, std::string_view bare_expected) {
        return read_enum(
            names, [&](std::size_t index) { return read_alternative(out, index, std::make_index_sequence<N>{}); },
            [&](std::size_t) {
                // Every variant carries data, so a bare name is never enough; the position is
                // taken where the enclosing value ends.
                return fail_unpositioned(fmt::format("invalid type: unit variant, expected {}", bare_expected));
            });
    }

    template <class Variant, std::size_t... I>
    bool read_alternative(Variant& out, std::size_t index, std::index_sequence<I...>) {
        // Turns the run-time index into the compile-time one emplace needs. The comma expression
        // is true once an index matches, even if the payload failed, so the fold stops there and
        // `ok` alone carries the outcome. emplace replaces what `out` held before reading starts.
        bool ok = false;
        (void)((index == I ? (ok = read_payload(out.template emplace<I>()), true) : false) || ...);
        return ok;
    }

    // The ChannelPayload alternatives hold one value, which follows the variant name directly; the
    // others are records read through their field lists.
    template <class Alt>
    bool read_payload(Alt& alt) {
        if constexpr (std::is_same_v<Alt, ChannelPayload::Type>) {
            return read_value(alt.type_name);
        } else if constexpr (std::is_same_v<Alt, ChannelPayload::Scalar>) {
            return read_value(alt.pg_type);
        } else if constexpr (std::is_same_v<Alt, ChannelPayload::Object>) {
            return read_value(alt.fields);
        } else {
            return read_struct_as<Alt>(alt);
        }
    }
};

}  // namespace

// Each call gets its own Binder, so no position or error carries over from one text to the next.
std::expected<SchemaDescriptor, std::string> from_json(std::string_view text) {
    return Binder(text).read_schema();
}

}  // namespace zorva::schema
