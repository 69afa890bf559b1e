#pragma once
// Plain record types bound to JSON text. A format lists each record's fields once, in
// declaration order, with what an absent value reads as; the reader and the writer below walk
// that list, so that a format's reader and writer cannot disagree on keys or order, and every
// format that binds records here reports the same errors at the same positions.
//
// A field list is a class template `Fields`, specialised per record, with
//   static constexpr std::string_view expecting;  // "struct Name", as type errors name it
//   static constexpr std::size_t count;           // at most 32
//   template <class Self, class V> static void each(Self& record, V&& visit);
// where `each` calls visit(name, member, absent) for every field in declaration order.
//
// Texts, booleans, optionals, lists and records are handled here. A format with further value
// kinds (numbers, enums, pairs) derives its reader from RecordReader and its writer from
// RecordWriter and supplies `read_other` / `write_other` for them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/json_reader.hpp"
#include "common/text/json_string.hpp"

namespace zorva::json {

// What a missing field reads as.
enum class Absent : std::uint8_t {
    Required,       // missing key or missing array element: an error
    ObjectDefault,  // missing key: the default (none); the array form still needs the element
    Default,        // missing in either form: the default
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

// Specialises the field list `Fields` for `Type`; the braced body that follows lists the fields
// of the record `r` by calling v(name, r.member, absent) in declaration order.
#define ZORVA_JSON_FIELDS(Fields, Type, Expecting, Count)             \
    template <>                                                       \
    struct Fields<Type> {                                             \
        static constexpr std::string_view expecting = Expecting;      \
        static constexpr std::size_t count = Count;                   \
        template <class Self, class V>                                \
        static void each(Self& r, V&& v);                             \
    };                                                                \
    template <class Self, class V>                                    \
    void Fields<Type>::each(Self& r, V&& v)

template <template <class> class Fields, class R>
concept FieldRecord = requires { Fields<R>::count; };

// Reads records from JSON text: each record an object keyed by its field names (any order,
// unknown keys skipped whatever they hold) or an array of its field values in order.
template <class Derived, template <class> class Fields>
class RecordReader : public Reader {
public:
    using Reader::Reader;

    // The whole text as one record of the field list `Shape`, built into `out` (a `Shape`, or a
    // related type the list also applies to); only white space may follow.
    template <class Shape, class R>
    bool read_document(R& out) {
        return read_struct_as<Shape>(out) && end();
    }

protected:
    template <class T>
    bool read_value(T& out) {
        if constexpr (std::is_same_v<T, std::string>) {
            return read_string(out);
        } else if constexpr (std::is_same_v<T, bool>) {
            return read_bool(out);
        } else if constexpr (is_optional_v<T>) {
            return read_optional(out);
        } else if constexpr (is_vector_v<T>) {
            return read_list(out);
        } else if constexpr (FieldRecord<Fields, T>) {
            return read_struct_as<T>(out);
        } else {
            return static_cast<Derived&>(*this).read_other(out);
        }
    }

    bool read_string(std::string& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        if (c != '"') return invalid_type("a string");
        eat();
        return parse_str(out);
    }

    bool read_bool(bool& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        if (c == 't') {
            eat();
            out = true;
            return parse_ident("rue");
        }
        if (c == 'f') {
            eat();
            out = false;
            return parse_ident("alse");
        }
        return invalid_type("a boolean");
    }

    template <class T>
    bool read_optional(std::optional<T>& out) {
        if (parse_whitespace() == 'n') {
            eat();
            out.reset();
            return parse_ident("ull");
        }
        out.emplace();
        return read_value(*out);
    }

    template <class T>
    bool read_list(std::vector<T>& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        const auto elements = [&] {
            bool first = true;
            for (bool has = false;;) {
                if (!has_next_element(first, has)) return false;
                if (!has) return true;
                out.emplace_back();
                if (!read_value(out.back())) return false;
            }
        };
        const bool ok = c == '[' ? in_container(c, elements) : invalid_type("a sequence");
        if (!ok) fix_position();
        return ok;
    }

    // A record: an object keyed by field names, or an array of the field values in order.
    // `Shape` names the field list, which may differ from the type built into.
    template <class Shape, class R>
    bool read_struct_as(R& out) {
        const int c = parse_whitespace();
        if (c < 0) return peek_fail(kEofValue);
        bool ok;
        if (c == '{') {
            ok = in_container(c, [&] { return read_struct_map<Shape>(out); });
        } else if (c == '[') {
            ok = in_container(c, [&] { return read_struct_seq<Shape>(out); });
        } else {
            ok = invalid_type(Fields<Shape>::expecting);
        }
        if (!ok) fix_position();
        return ok;
    }

private:
    template <class Shape, class R>
    bool read_struct_map(R& out) {
        static_assert(Fields<Shape>::count <= 32);
        std::uint32_t seen = 0;
        bool first = true;
        std::string key;
        for (;;) {
            bool has = false;
            if (!next_key(first, key, has)) return false;
            if (!has) break;
            bool matched = false;
            bool ok = true;
            std::size_t index = 0;
            Fields<Shape>::each(out, [&](std::string_view name, auto& field, Absent) {
                const std::size_t i = index++;
                if (matched || name != key) return;
                matched = true;
                if (seen & (1u << i)) {
                    ok = fail_unpositioned("duplicate field `" + std::string(name) + "`");
                    return;
                }
                seen |= 1u << i;
                ok = parse_object_colon() && read_value(field);
            });
            if (!matched) ok = parse_object_colon() && ignore_value();
            if (!ok) return false;
        }
        bool ok = true;
        std::size_t index = 0;
        Fields<Shape>::each(out, [&](std::string_view name, auto&, Absent absent) {
            const std::size_t i = index++;
            if (ok && !(seen & (1u << i)) && absent == Absent::Required) {
                ok = fail_unpositioned("missing field `" + std::string(name) + "`");
            }
        });
        return ok;
    }

    template <class Shape, class R>
    bool read_struct_seq(R& out) {
        bool ok = true;
        bool first = true;
        std::size_t index = 0;
        Fields<Shape>::each(out, [&](std::string_view, auto& field, Absent absent) {
            const std::size_t i = index++;
            if (!ok) return;
            bool has = false;
            ok = has_next_element(first, has);
            if (!ok) return;
            if (has) {
                ok = read_value(field);
            } else if (absent != Absent::Default) {
                constexpr auto n = Fields<Shape>::count;
                ok = fail_unpositioned("invalid length " + std::to_string(i) + ", expected " +
                                       std::string(Fields<Shape>::expecting) + " with " + std::to_string(n) +
                                       (n == 1 ? " element" : " elements"));
            }
        });
        return ok;
    }
};

// Writes records as compact JSON text: every record an object with all its fields in
// declaration order, an absent optional as null, no white space anywhere outside strings.
template <class Derived, template <class> class Fields>
class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out_(out) {}

    template <class T>
    void write(const T& v) {
        if constexpr (std::is_same_v<T, std::string>) {
            text::append_json_string(out_, v);
        } else if constexpr (std::is_same_v<T, bool>) {
            out_ += v ? "true" : "false";
        } else if constexpr (is_optional_v<T>) {
            if (v) {
                write(*v);
            } else {
                out_ += "null";
            }
        } else if constexpr (is_vector_v<T>) {
            out_ += '[';
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0) out_ += ',';
                write(v[i]);
            }
            out_ += ']';
        } else if constexpr (FieldRecord<Fields, T>) {
            out_ += '{';
            bool first = true;
            Fields<T>::each(v, [&](std::string_view key, const auto& field, Absent) {
                if (!first) out_ += ',';
                first = false;
                text::append_json_string(out_, key);
                out_ += ':';
                write(field);
            });
            out_ += '}';
        } else {
            static_cast<Derived&>(*this).write_other(v);
        }
    }

protected:
    std::string& out_;
};

}  // namespace zorva::json
