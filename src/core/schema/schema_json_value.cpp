/*
 * Turns a schema descriptor, or any other record type instantiated at the end, into an
 * nlohmann::json tree. to_json_value hands the record to value_of, which picks one branch by
 * static type at compile time and calls itself on the contents of optionals, pairs, vectors and
 * records until it reaches strings, booleans and integers. Variants go through tagged, which calls
 * back into value_of for the alternative held. No state is shared, so each call builds a tree of
 * its own.
 */
#include <nlohmann/json.hpp>

#include "core/schema/schema_fields.hpp"
#include "core/schema/schema_json.hpp"

namespace zorva::schema {
namespace {

using namespace json_detail;
using Json = nlohmann::json;

// tagged and value_of call each other, so value_of must be declared before the body of tagged.
template <class T>
Json value_of(const T& v);

template <class Variant, std::size_t N>
Json tagged(const Variant& v, const std::array<std::string_view, N>& names) {
    Json out = Json::object();
    // The index of the alternative held picks the key, so names must list its entries in the order
    // of the variant's alternatives: index 1 gives an object whose single key is names[1].
    std::visit([&](const auto& alt) { out[std::string(names[v.index()])] = value_of(alt); }, v);
    return out;
}

template <class T>
Json value_of(const T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>) {
        return Json(static_cast<std::uint64_t>(v));
    } else if constexpr (is_optional_v<T>) {
        return v ? value_of(*v) : Json(nullptr);
    } else if constexpr (is_pair_v<T>) {
        // Json::array forces an array; a bare brace list would be read as an object if both
        // elements were themselves two-element arrays led by a string.
        return Json::array({value_of(v.first), value_of(v.second)});
    } else if constexpr (is_vector_v<T>) {
        // Started as an array, so that an empty vector gives [] and not null.
        Json out = Json::array();
        for (const auto& e : v) out.push_back(value_of(e));
        return out;
    } else if constexpr (UnitEnumType<T>) {
        // The enumerator's numeric value is the index into names, so enumerators must count up
        // from 0 in the order of that table.
        return Json(std::string(UnitEnum<T>::names[static_cast<std::size_t>(v)]));
    } else if constexpr (std::is_same_v<T, TupleMemberKind>) {
        return tagged(v.value, kTupleMemberKindNames);
    } else if constexpr (std::is_same_v<T, TypeConstraint>) {
        return tagged(v.value, kTypeConstraintNames);
    } else if constexpr (std::is_same_v<T, ChannelPayload::Type>) {
        return value_of(v.type_name);
    } else if constexpr (std::is_same_v<T, ChannelPayload::Scalar>) {
        return value_of(v.pg_type);
    } else if constexpr (std::is_same_v<T, ChannelPayload::Object>) {
        return value_of(v.fields);
    } else if constexpr (std::is_same_v<T, ChannelPayload>) {
        return tagged(v.value, kChannelPayloadNames);
    } else {
        // A type that matches no branch above and is no Record stops the build here, so a new kind
        // of value needs a branch of its own.
        static_assert(Record<T>);
        // nlohmann's default object keeps its members sorted by key, in byte order.
        Json out = Json::object();
        // The Absent argument is ignored: a field handed over with an empty optional still gets
        // its key, with null as the value.
        Fields<T>::each(v, [&](std::string_view key, const auto& field, Absent) { out[std::string(key)] = value_of(field); });
        return out;
    }
}

}  // namespace

template <class R>
nlohmann::json to_json_value(const R& record) {
    return value_of(record);
}

// The template is defined in this source file, so other sources can link only against the record
// types instantiated here; a further record type needs a further line.
template nlohmann::json to_json_value(const SchemaDescriptor&);
template nlohmann::json to_json_value(const TypeDescriptor&);
template nlohmann::json to_json_value(const PropertyDescriptor&);
template nlohmann::json to_json_value(const ComputedDescriptor&);
template nlohmann::json to_json_value(const LinkDescriptor&);
template nlohmann::json to_json_value(const MultiLinkDescriptor&);
template nlohmann::json to_json_value(const OnDeletePolicy&);
template nlohmann::json to_json_value(const RewriteEntry&);
template nlohmann::json to_json_value(const SignalEntry&);
template nlohmann::json to_json_value(const TriggerDescriptor&);
template nlohmann::json to_json_value(const IndexDescriptor&);
template nlohmann::json to_json_value(const PartitionDescriptor&);
template nlohmann::json to_json_value(const VectorIndexDescriptor&);
template nlohmann::json to_json_value(const SearchIndexDescriptor&);
template nlohmann::json to_json_value(const SearchPointerDescriptor&);
template nlohmann::json to_json_value(const ScalarDescriptor&);
template nlohmann::json to_json_value(const EnumDescriptor&);
template nlohmann::json to_json_value(const NamedTupleDescriptor&);
template nlohmann::json to_json_value(const TupleMemberDescriptor&);
template nlohmann::json to_json_value(const GlobalDescriptor&);
template nlohmann::json to_json_value(const FunctionDescriptor&);
template nlohmann::json to_json_value(const FunctionParamDescriptor&);
template nlohmann::json to_json_value(const AliasDescriptor&);
template nlohmann::json to_json_value(const ChannelDescriptor&);

}  // namespace zorva::schema
