/*
 * Writes a SchemaDescriptor as JSON text straight into one string, with no tree in between. Writer
 * passes itself to its base RecordWriter and adds write_other for the value kinds particular to
 * schemas; write_other goes back to write for nested values, so the pieces land in out_ in
 * document order.
 */
#include <fmt/format.h>

#include "common/text/json_string.hpp"
#include "core/schema/schema_fields.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::schema {
namespace {

using namespace json_detail;

class Writer : public json::RecordWriter<Writer, Fields> {
public:
    using RecordWriter::RecordWriter;

private:
    // write_other is private, so the base needs this friendship to call it on the derived class.
    friend RecordWriter;

    // The schema's own value kinds.
    template <class T>
    void write_other(const T& v) {
        if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
            fmt::format_to(std::back_inserter(out_), "{}", static_cast<std::uint64_t>(v));
        } else if constexpr (is_pair_v<T>) {
            out_ += '[';
            write(v.first);
            out_ += ',';
            write(v.second);
            out_ += ']';
        } else if constexpr (UnitEnumType<T>) {
            text::append_json_string(out_, UnitEnum<T>::names[static_cast<std::size_t>(v)]);
        } else if constexpr (std::is_same_v<T, TupleMemberKind>) {
            write_tagged(v.value, kTupleMemberKindNames);
        } else if constexpr (std::is_same_v<T, TypeConstraint>) {
            write_tagged(v.value, kTypeConstraintNames);
        } else if constexpr (std::is_same_v<T, ChannelPayload::Type>) {
            write(v.type_name);  // newtype variants carry their value bare
        } else if constexpr (std::is_same_v<T, ChannelPayload::Scalar>) {
            write(v.pg_type);
        } else if constexpr (std::is_same_v<T, ChannelPayload::Object>) {
            write(v.fields);
        } else {
            // The last branch takes ChannelPayload alone; a type without a branch fails to compile
            // instead of being written wrongly.
            static_assert(std::is_same_v<T, ChannelPayload>);
            write_tagged(v.value, kChannelPayloadNames);
        }
    }

    template <class Variant, std::size_t N>
    void write_tagged(const Variant& v, const std::array<std::string_view, N>& names) {
        out_ += '{';
        // The key is names[v.index()], so the table must follow the order of the variant's
        // alternatives.
        text::append_json_string(out_, names[v.index()]);
        out_ += ':';
        std::visit([&](const auto& alt) { write(alt); }, v);
        out_ += '}';
    }
};

}  // namespace

std::string to_json(const SchemaDescriptor& schema) {
    std::string out;
    Writer(out).write(schema);
    return out;
}

}  // namespace zorva::schema
