/*
 * Walks a compiled shape and a row's decoded value side by side and builds the Value tree the
 * client sees. decode_inner picks a helper by node kind, and the helpers call it again for their
 * children: without `at` when a child reads its own position in the record, with 0 when the
 * child's value has already been picked out. Below the shape, cached_to_value converts what is
 * left by the value's own kind, while tuples held as JSON recurse between json_tuple and
 * decode_json_member. The functions share no state, and the JSON row writer falls back on them for
 * nodes it does not stream, so both must agree on the result.
 */
#include "client/decode.hpp"

#include <limits>
#include <stdexcept>

#include "common/text/float_text.hpp"
#include "common/text/integer.hpp"
#include "common/text/json_number.hpp"
#include "value/record_slots.hpp"

namespace zorva::client {
namespace {

using value::DecodedValue;
using N = sql::ShapeNode;

// The Value tree is what the result JSON falls back on: both refuse a broken shape and read
// slots of records only.
constexpr auto kSlots = value::Slots::OfRecords;
// The row writer holds the same choice for missing lists and odd pointers in its own constants.
// Changed on one side alone, a streamed row and one built through the tree would differ.
constexpr auto kMissingList = value::MissingList::AsNull;
constexpr auto kOddPointers = sql::OddPointers::Refuse;
// Affects only an object's type name, which the JSON writer does not print, so it has no
// counterpart there.
constexpr auto kEmptyTypeText = value::EmptyTypeText::NodeType;

// Field i of a composite; Null when the value is no composite or is shorter.
const DecodedValue& slot(const DecodedValue& value, std::size_t i) { return value::slot<kSlots>(value, i); }

// The slot a node reads: at `at` when given, at its own position otherwise.
const DecodedValue& node_slot(const DecodedValue& value, std::size_t position, std::optional<std::size_t> at) {
    // A given 0 is a real position, not an absent one.
    return slot(value, at.value_or(position));
}

Value json_tuple(const DecodedValue& value, const std::optional<std::string>& type_name,
                 const std::vector<sql::JsonMember>* members);

[[noreturn]] void not_a_pointer(const N& node) {
    throw std::logic_error("internal error: entered unreachable code: shape node kind never appears as an "
                           "object's own pointer: " +
                           sql::shape_text(node));
}

// The name of a node that may stand as an object's pointer or a group's key;
// a node of any other kind is a broken shape.
const std::string& name_of_pointer(const N& node) {
    if (const std::string* name = sql::pointer_name(node)) return *name;
    not_a_pointer(node);
}

// Decides when a later field of the same name may replace an earlier one. Only Null and an empty
// array count as saying nothing; false, 0 and an empty string are values and stay.
bool is_empty_field(const Value& v) {
    if (v.is<Null>()) return true;
    const auto* a = v.get_if<Array>();
    return a != nullptr && a->items.empty();
}

// Here `at` only tells whether `value` is already the record; its number is not used.
Value decode_object(const N::Object& node, const DecodedValue& value, std::optional<std::size_t> at) {
    const DecodedValue& record = at ? value : slot(value, node.position);
    if (record.is_null()) return Null{};
    Object out;
    // An upper bound: type markers add no field and repeated names share one.
    out.fields.reserve(node.pointers.size());
    for (const N& pointer : node.pointers) {
        // The name is dereferenced only after the role has ruled out broken pointers and type
        // markers, so those two checks must stay ahead of its use.
        const std::string* name = sql::pointer_name(pointer);
        const sql::PointerRole role = sql::pointer_role(pointer, name, kOddPointers);
        if (role == sql::PointerRole::Broken) not_a_pointer(pointer);
        if (role == sql::PointerRole::TypeMarker) continue;
        Value decoded = decode_inner(pointer, record, std::nullopt);
        // Names are few, so a linear search keeps the pointers' order. Three pointers named "x"
        // that decode to Null, 5 and 7 leave one field: 5 replaces the Null in its place, and 7 is
        // dropped because 5 is not empty.
        auto field = out.fields.begin();
        while (field != out.fields.end() && field->first != *name) ++field;
        if (field == out.fields.end()) {
            out.fields.emplace_back(*name, std::move(decoded));
        } else if (is_empty_field(field->second)) {
            // The first value of a name that says something wins, where the name first stood.
            field->second = std::move(decoded);
        }
    }
    if (node.type_name) out.type_name = std::string(value::type_text<kSlots, kEmptyTypeText>(record, *node.type_name));
    // The JSON writer leaves out the first field when this is set, so the fields must stay in
    // pointer order with the id in front.
    out.has_implicit_id = node.has_implicit_id;
    return out;
}

Value decode_tuple(const N::Tuple& node, const DecodedValue& value, std::optional<std::size_t> at) {
    const DecodedValue& tuple = at ? value : slot(value, node.position);
    if (tuple.is_null()) return Null{};
    std::vector<Value> items;
    items.reserve(node.elements.size());
    for (const N& element : node.elements) items.push_back(decode_inner(element, tuple, std::nullopt));
    if (!node.names) return Tuple{std::move(items)};
    Object out;
    // The shorter side decides: three names over two elements give two fields. Unlike an object's
    // pointers, repeated names are all kept here.
    const std::size_t n = std::min(node.names->size(), items.size());
    out.fields.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.fields.emplace_back((*node.names)[i], std::move(items[i]));
    out.type_name = node.type_name;
    return out;
}

Value decode_array(const N::Array& node, const DecodedValue& value, std::optional<std::size_t> at) {
    const value::ListSlot list =
        value::list_slot<kSlots, kMissingList>(value, at.value_or(node.position), *node.element);
    if (list.null) return Null{};
    Array out;
    // Not null but without items gives an empty list, which is a different result from the Null
    // above.
    if (list.items == nullptr) return out;
    out.items.reserve(list.items->size());
    // With 0, an object or tuple element is itself the record, while a scalar element is read from
    // the first slot of its record.
    for (const DecodedValue& e : *list.items) out.items.push_back(decode_inner(*node.element, e, 0));
    return out;
}

Value decode_enum(const N::Enum& node, const DecodedValue& value, std::optional<std::size_t> at) {
    // Inside a record the label sits in a slot; otherwise, as for a list of bare labels, the value
    // is the label itself.
    const DecodedValue& v = value.is<value::Composite>() ? node_slot(value, node.position, at) : value;
    if (v.is_null()) return Null{};
    if (const auto* s = v.get_if<value::Str>()) return Enum{pg_schema_qualified_to_zorva(node.enum_type), s->value};
    return cached_to_value(v);
}

Value decode_named_tuple(const N::NamedTuple& node, const DecodedValue& value, std::optional<std::size_t> at) {
    // A null, a JSON array or a JSON object cannot be a record with slots, so it is taken as the
    // tuple itself; any other value is read through its slot.
    const bool whole = value.is_null() || value.is<value::Array>() || value.is<value::Object>();
    return json_tuple(whole ? value : node_slot(value, node.position, at), node.type_name,
                      node.members ? &*node.members : nullptr);
}

// An integer score is widened; any other kind, null included, counts as 0.
double score_of(const DecodedValue& v) {
    if (const auto* f = v.get_if<value::F64>()) return f->value;
    if (const auto* i = v.get_if<value::I64>()) return static_cast<double>(i->value);
    return 0.0;
}

// The hit's object and its score; a value that is no record has neither.
std::pair<Value, double> search_hit(const N& object_node, const DecodedValue& value, std::size_t object_position,
                                    std::size_t score_position) {
    if (!value.is<value::Composite>()) return {decode_inner(object_node, value::null_slot(), 0), 0.0};
    // The slot has been chosen here, so 0 keeps the object node from applying its own position a
    // second time.
    return {decode_inner(object_node, slot(value, object_position), 0), score_of(slot(value, score_position))};
}

Value decode_group(const N::Group& node, const DecodedValue& value) {
    Group out;
    out.key.fields.reserve(node.key_nodes.size());
    for (const N& key : node.key_nodes) {
        const std::string& name = name_of_pointer(key);
        out.key.fields.emplace_back(name, decode_inner(key, value, std::nullopt));
    }
    // A slot that holds no array leaves the list empty, and entries that are not text are skipped.
    if (const auto* grouping = slot(value, node.grouping_position).get_if<value::Array>()) {
        for (const DecodedValue& g : grouping->items) {
            if (const auto* s = g.get_if<value::Str>()) out.grouping.push_back(s->value);
        }
    }
    if (const auto* elements = slot(value, node.elements_position).get_if<value::Array>()) {
        out.elements.reserve(elements->items.size());
        for (const DecodedValue& e : elements->items) out.elements.push_back(decode_inner(*node.element, e, 0));
    }
    return out;
}

Value json_tuple(const DecodedValue& value, const std::optional<std::string>& type_name,
                 const std::vector<sql::JsonMember>* members) {
    if (value.is_null()) return Null{};
    if (!members) return cached_to_value(value);
    // The number of keyed members picks the layout: all keyed reads an object, none reads an
    // array, and a mix, such as two keys among three members, is a broken shape.
    std::size_t keyed = 0;
    for (const sql::JsonMember& m : *members) keyed += m.key ? 1 : 0;
    if (keyed != 0) {
        if (keyed != members->size()) throw std::logic_error("named branch: every member has a key");
        const auto* object = value.get_if<value::Object>();
        Object out;
        out.fields.reserve(members->size());
        for (const sql::JsonMember& m : *members) {
            // Starting from null gives each member its field even when its key is absent or the
            // value is no object. When a key repeats in the JSON, the first one is used.
            const DecodedValue* v = &value::null_slot();
            if (object != nullptr) {
                for (const auto& [key, item] : object->pairs) {
                    if (key == *m.key) {
                        v = &item;
                        break;
                    }
                }
            }
            out.fields.emplace_back(*m.key, decode_json_member(*v, m));
        }
        out.type_name = type_name;
        return out;
    }
    const auto* array = value.get_if<value::Array>();
    Tuple out;
    out.items.reserve(members->size());
    for (std::size_t i = 0; i < members->size(); ++i) {
        // A short array is filled up with nulls and a long one cut: three members over two items
        // read the third as null.
        const DecodedValue& v = array != nullptr && i < array->items.size() ? array->items[i] : value::null_slot();
        out.items.push_back(decode_json_member(v, (*members)[i]));
    }
    return out;
}

Range range_of(const value::Range& r) {
    Range out;
    if (r.lower) out.lower.emplace(cached_to_value(*r.lower));
    if (r.upper) out.upper.emplace(cached_to_value(*r.upper));
    out.inc_lower = r.inc_lower;
    out.inc_upper = r.inc_upper;
    out.empty = r.empty;
    return out;
}

std::vector<Value> values_of(const std::vector<DecodedValue>& items) {
    std::vector<Value> out;
    out.reserve(items.size());
    for (const DecodedValue& item : items) out.push_back(cached_to_value(item));
    return out;
}

// The template takes the kinds both variants share, and the overloads rebuild the containers item
// by item. A new kind that fits neither stops the build at std::visit.
struct Convert {
    template <class T>
        requires Alternative<T>
    Value operator()(const T& v) const {
        return v;  // the scalars, payload unchanged
    }
    Value operator()(const value::Array& v) const { return Array{values_of(v.items)}; }
    Value operator()(const value::Composite& v) const { return Tuple{values_of(v.items)}; }
    Value operator()(const value::Object& v) const {
        Object out;
        out.fields.reserve(v.pairs.size());
        for (const auto& [key, item] : v.pairs) out.fields.emplace_back(key, cached_to_value(item));
        return out;
    }
    Value operator()(const value::Range& v) const { return range_of(v); }
    Value operator()(const value::JsonNumber& v) const {
        // Its exact text, which the JSON output writes as a decimal's: a float
        // would round an integer past 2^53 or a long fraction.
        if (text::is_json_number(v.value)) return Decimal{v.value};
        // Text that reads as no number becomes NaN, which the JSON writer prints as null.
        return F64{text::read_float(v.value).value_or(std::numeric_limits<double>::quiet_NaN())};
    }
};

}  // namespace

Value cached_to_value(const DecodedValue& value) { return std::visit(Convert{}, value.variant()); }

Value decode_inner(const N& node, const DecodedValue& value, std::optional<std::size_t> at) {
    switch (node.kind()) {
        case N::kind_of<N::Scalar>:
            return cached_to_value(node_slot(value, node.get_if<N::Scalar>()->position, at));
        case N::kind_of<N::RawScalar>:
        // These kinds have no position: the value handed in is the whole result, and `at` is
        // ignored.
        case N::kind_of<N::JsonScalar>: return cached_to_value(value);
        case N::kind_of<N::Object>: return decode_object(*node.get_if<N::Object>(), value, at);
        case N::kind_of<N::Array>: return decode_array(*node.get_if<N::Array>(), value, at);
        case N::kind_of<N::Tuple>: return decode_tuple(*node.get_if<N::Tuple>(), value, at);
        case N::kind_of<N::NamedTuple>: return decode_named_tuple(*node.get_if<N::NamedTuple>(), value, at);
        case N::kind_of<N::Enum>: return decode_enum(*node.get_if<N::Enum>(), value, at);
        case N::kind_of<N::VectorSearch>: {
            const auto& s = *node.get_if<N::VectorSearch>();
            auto [object, distance] = search_hit(*s.object_node, value, s.object_position, s.distance_position);
            return VectorSearch{std::move(object), distance};
        }
        case N::kind_of<N::FtsSearch>: {
            const auto& s = *node.get_if<N::FtsSearch>();
            auto [object, score] = search_hit(*s.object_node, value, s.object_position, s.rank_position);
            return FtsSearch{std::move(object), score};
        }
        case N::kind_of<N::Group>: return decode_group(*node.get_if<N::Group>(), value);
    }
    // Reached only for a kind that no case names.
    return Null{};
}

Value decode_json_tuple(const DecodedValue& value, const std::optional<std::string>& type_name,
                        const std::optional<std::vector<sql::JsonMember>>& members) {
    // A null pointer stands for "no layout", which is not the same as an empty one: that gives an
    // empty tuple.
    return json_tuple(value, type_name, members ? &*members : nullptr);
}

Value decode_json_member(const DecodedValue& value, const sql::JsonMember& member) {
    const auto& kind = member.kind.node;
    if (std::holds_alternative<sql::JsonMemberKind::Decimal>(kind)) {
        // An integer turns into its digits, so 42 becomes the decimal "42". Text is taken over
        // unchecked, since the JSON writer later decides whether it can stand bare or needs
        // quotes. Null and other kinds keep their own conversion.
        if (const auto* i = value.get_if<value::I64>()) {
            std::string text;
            text::append_int(text, i->value);
            return Decimal{std::move(text)};
        }
        if (const auto* s = value.get_if<value::Str>()) return Decimal{s->value};
        if (const auto* n = value.get_if<value::JsonNumber>()) return Decimal{n->value};
        return cached_to_value(value);
    }
    if (const auto* e = std::get_if<sql::JsonMemberKind::Enum>(&kind)) {
        if (value.is_null()) return Null{};
        if (const auto* s = value.get_if<value::Str>()) {
            return Enum{pg_schema_qualified_to_zorva(e->enum_type), s->value};
        }
        return cached_to_value(value);
    }
    if (const auto* t = std::get_if<sql::JsonMemberKind::Tuple>(&kind)) {
        // Nested tuples recurse with their own layout, and a null one comes back as Null.
        return json_tuple(value, t->type_name, &t->members);
    }
    return cached_to_value(value);
}

std::string pg_schema_qualified_to_zorva(std::string_view name) {
    const std::size_t sep = name.find("::");
    // Only the part before the first "::" is compared, and as a whole: "public::a::b" gives
    // "default::a::b", while "publicity::Mood" and a bare "public" stay as they are.
    if (sep != std::string_view::npos && name.substr(0, sep) == "public") {
        return "default::" + std::string(name.substr(sep + 2));
    }
    return std::string(name);
}

}  // namespace zorva::client
