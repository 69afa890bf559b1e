#include <fmt/format.h>

#include "common/text/json_string.hpp"
#include "core/schema/schema_fields.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::schema {
namespace {

using namespace json_detail;

template <class T>
void write_value(std::string& out, const T& v);

template <class Variant, std::size_t N>
void write_tagged(std::string& out, const Variant& v, const std::array<std::string_view, N>& names) {
    out += '{';
    text::append_json_string(out, names[v.index()]);
    out += ':';
    std::visit([&](const auto& alt) { write_value(out, alt); }, v);
    out += '}';
}

template <class T>
void write_value(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        text::append_json_string(out, v);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
        fmt::format_to(std::back_inserter(out), "{}", static_cast<std::uint64_t>(v));
    } else if constexpr (is_optional_v<T>) {
        if (v) {
            write_value(out, *v);
        } else {
            out += "null";
        }
    } else if constexpr (is_vector_v<T> || is_pair_v<T>) {
        out += '[';
        if constexpr (is_pair_v<T>) {
            write_value(out, v.first);
            out += ',';
            write_value(out, v.second);
        } else {
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0) out += ',';
                write_value(out, v[i]);
            }
        }
        out += ']';
    } else if constexpr (UnitEnumType<T>) {
        text::append_json_string(out, UnitEnum<T>::names[static_cast<std::size_t>(v)]);
    } else if constexpr (std::is_same_v<T, TupleMemberKind>) {
        write_tagged(out, v.value, kTupleMemberKindNames);
    } else if constexpr (std::is_same_v<T, TypeConstraint>) {
        write_tagged(out, v.value, kTypeConstraintNames);
    } else if constexpr (std::is_same_v<T, ChannelPayload::Type>) {
        write_value(out, v.type_name);  // newtype variants carry their value bare
    } else if constexpr (std::is_same_v<T, ChannelPayload::Scalar>) {
        write_value(out, v.pg_type);
    } else if constexpr (std::is_same_v<T, ChannelPayload::Object>) {
        write_value(out, v.fields);
    } else if constexpr (std::is_same_v<T, ChannelPayload>) {
        write_tagged(out, v.value, kChannelPayloadNames);
    } else {
        static_assert(Record<T>);
        out += '{';
        bool first = true;
        Fields<T>::each(v, [&](std::string_view key, const auto& field, Absent) {
            if (!first) out += ',';
            first = false;
            text::append_json_string(out, key);
            out += ':';
            write_value(out, field);
        });
        out += '}';
    }
}

}  // namespace

std::string to_json(const SchemaDescriptor& schema) {
    std::string out;
    write_value(out, schema);
    return out;
}

}  // namespace zorva::schema
