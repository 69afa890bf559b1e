// The answer is read value by value with the house JSON reader rather than
// into a tree: a repeated key must be refused, which a tree (keeping the last
// value) would hide, numbers are read as the rest of the system reads them,
// and nothing but the vectors is kept.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "common/json_reader.hpp"
#include "common/text/ascii.hpp"
#include "providers/records.hpp"

namespace zorva::providers {
namespace {

using json::Number;

using text::is_digit;

// A number as the nearest 32-bit float. Past the largest float a value
// rounds to infinity, as the conversion would in IEEE arithmetic; the C++
// cast alone leaves that case undefined.
float nearest_float(double d) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::isfinite(d) && std::fabs(d) > largest) {
        // Half a unit in the last place above the largest float rounds up.
        const bool overflows = std::fabs(d) >= largest + 0x1p103;
        return static_cast<float>(std::copysign(overflows ? std::numeric_limits<double>::infinity() : largest, d));
    }
    return static_cast<float>(d);
}

// Reading stops at the first thing that does not fit; why is not kept, since
// every such answer is reported alike.
class AnswerReader : json::Reader {
public:
    explicit AnswerReader(std::string_view text) : json::Reader(text) {}

    bool read(EmbeddingsResponse& out) {
        bool seen_data = false;
        const bool ok = read_object([&](const std::string& key, bool& known) {
            if (key != "data") return true;
            known = true;
            return claim(seen_data) && read_list([&] {
                out.data.emplace_back();
                return read_item(out.data.back());
            });
        });
        return ok && seen_data && end();
    }

private:
    bool read_item(EmbeddingItem& item) {
        bool seen_index = false;
        bool seen_embedding = false;
        const bool ok = read_object([&](const std::string& key, bool& known) {
            if (key == "index") {
                known = true;
                return claim(seen_index) && read_index(item.index);
            }
            if (key == "embedding") {
                known = true;
                return claim(seen_embedding) && read_list([&] {
                    float component = 0;
                    if (!read_component(component)) return false;
                    item.embedding.push_back(component);
                    return true;
                });
            }
            return true;
        });
        return ok && seen_index && seen_embedding;
    }

    // An object; `member(key, known)` reads the value of a key it knows and
    // sets `known`, the values of the others are skipped.
    template <class Member>
    bool read_object(Member member) {
        const int c = parse_whitespace();
        if (c != '{') return false;
        return in_container(c, [&] {
            bool first = true;
            std::string key;
            for (;;) {
                bool has = false;
                if (!next_key(first, key, has)) return false;
                if (!has) return true;
                if (!parse_object_colon()) return false;
                bool known = false;
                if (!member(key, known)) return false;
                if (!known && !ignore_value()) return false;
            }
        });
    }

    template <class Element>
    bool read_list(Element element) {
        const int c = parse_whitespace();
        if (c != '[') return false;
        return in_container(c, [&] {
            bool first = true;
            for (;;) {
                bool has = false;
                if (!has_next_element(first, has)) return false;
                if (!has) return true;
                if (!element()) return false;
            }
        });
    }

    static bool claim(bool& seen) {
        if (seen) return false;
        seen = true;
        return true;
    }

    bool read_number(Number& n) {
        const int c = parse_whitespace();
        if (c == '-') {
            eat();
            return parse_integer(false, n);
        }
        return is_digit(c) && parse_integer(true, n);
    }

    // Only an integer from 0 up: a fraction or an exponent ("1.0", "1e2")
    // makes a float, and "-0" reads as one too.
    bool read_index(std::uint64_t& out) {
        Number n;
        if (!read_number(n) || n.kind != Number::Kind::Unsigned) return false;
        out = n.u;
        return true;
    }

    bool read_component(float& out) {
        Number n;
        if (!read_number(n)) return false;
        switch (n.kind) {
            case Number::Kind::Unsigned: out = static_cast<float>(n.u); break;
            case Number::Kind::Signed: out = static_cast<float>(n.i); break;
            case Number::Kind::Float: out = nearest_float(n.f); break;
        }
        return true;
    }
};

}  // namespace

std::optional<EmbeddingsResponse> parse_embeddings_response(std::string_view text) {
    EmbeddingsResponse response;
    if (!AnswerReader(text).read(response)) return std::nullopt;
    return response;
}

}  // namespace zorva::providers
