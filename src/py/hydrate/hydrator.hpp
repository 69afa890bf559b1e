#pragma once
// Hydration of one call: rows walked along the compiled query's shape into
// the user's model instances, link sets, sets, named tuples, free objects,
// enum members and plain Python values. It reads the rows in their decoded
// form and builds only the Python objects the result needs.
//
// Its rules are Python's, and differ on purpose from the row decoder of the
// JSON output (client/decode.hpp): the slot rule reads arrays too, any text in
// slot 0 is a type text, a "__type__" tuple pointer is skipped, a repeated
// name is decided by None or length 0, decimal members go through str().
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result_shape.hpp"
#include "py/bind/ref.hpp"
#include "py/hydrate/registry.hpp"
#include "py/hydrate/shape_keys.hpp"
#include "py/hydrate/value_memo.hpp"
#include "value/decoded_value.hpp"

namespace zorva::py::hydration {

class Hydrator {
public:
    // `keys`: those of the shape the rows are read along, kept by the registry.
    Hydrator(const Registry& registry, ShapeKeys& keys);

    // The member descriptors of LinkSet's slots.
    struct LinkSetSlots {
        Ref items;
        Ref pointer;
        Ref unhydrated;
        Ref owner;
    };

    // One row: the root object or tuple is the row value itself.
    Ref decode_row(const value::DecodedValue& row, const sql::ShapeNode& node);

private:
    using N = sql::ShapeNode;

    Ref decode_at_root(const value::DecodedValue& value, const N& node);
    Ref decode(const value::DecodedValue& value, const N& node);
    Ref decode_object(const value::DecodedValue& record, const N::Object& node);
    // The object's pointers into `fields`; of two values of one name, the
    // later replaces None or an empty non-text value.
    // With a link plan, its multi-links go straight into their link sets.
    void decode_fields(const value::DecodedValue& record, const N::Object& node, const Ref& fields);
    void decode_fields(const value::DecodedValue& record, const N::Object& node, const ShapeKeys::ObjectKeys& keys,
                       const ShapeKeys::LinkPlan* plan, const Ref& fields);
    Ref decode_tuple(const value::DecodedValue& value, const N::Tuple& node);
    Ref decode_array(const value::DecodedValue& value, const N::Array& node);
    Ref decode_group(const value::DecodedValue& value, const N::Group& node);
    Ref decode_search(const value::DecodedValue& value, const N& object_node, std::size_t object_position,
                      PyObject* score_key, std::size_t score_position);
    Ref decode_json_tuple(const value::DecodedValue& value, const std::optional<std::string>& type_name,
                          const std::vector<sql::JsonMember>* members);
    Ref decode_json_member(const value::DecodedValue& value, const sql::JsonMember& member);
    // The converted value passed to the enum class of `enum_type`, or as it is.
    Ref enum_value(const value::DecodedValue& value, const std::string& enum_type);
    Ref instance_of(const ClassInfo& info, PyObject* type_text, const value::DecodedValue& record,
                    const N::Object& node, const ShapeKeys::ObjectKeys& keys, const ShapeKeys::LinkPlan* plan);
    // object.__new__(cls); a class it refuses is a TypeError naming the class.
    Ref new_instance(const ClassInfo& info);
    // The instance's __dict__ attribute.
    Ref instance_dict(const ClassInfo& info, PyObject* instance);
    // The fields and link sets of an instance whose class has slots, each
    // through its slot or into the instance's __dict__.
    Ref slotted_instance(const ClassInfo& info, PyObject* type_text, const value::DecodedValue& record,
                         const N::Object& node);
    // A named tuple made by its own constructor from the fields it declares.
    Ref named_tuple_instance(const ClassInfo& info, PyObject* type_text, const value::DecodedValue& record,
                             const N::Object& node);
    // The object's fields, with a link set in place of each multi-link of the
    // class, and the saved state: a copy of the decoded fields without them.
    std::pair<Ref, Ref> fields_and_saved(const ClassInfo& info, const value::DecodedValue& record,
                                         const N::Object& node);

    // A scalar of the rows as a Python value. Uuids and decimals, immutable
    // and the dearest to make, are made once per call for each value and
    // shared by every row that repeats it (the same product in many orders).
    // `value` is one of the rows', which outlive the hydrator.
    Ref scalar(const value::DecodedValue& value);

    Ref make_set(const Ref& items);
    Ref make_link_set(PyObject* items, PyObject* configuration, PyObject* owner);
    // LinkSet(items, pointer=configuration) of a list no one else holds,
    // which becomes the link set's own; only with LinkSet's slots found.
    Ref link_set_owning(Ref list, PyObject* configuration);
    // The items of an array as a new list, or null for an absent array of
    // values (as decode_array reads it).
    Ref array_items(const value::DecodedValue& value, const N::Array& node);

    const Registry& r_;
    ShapeKeys& keys_;
    bool object_new_is_builtin_ = false;  // the registry's object_new is object.__new__ itself
    bool set_is_list_ = false;            // ZorvaSet is a list that adds no constructor of its own
    LinkSetSlots link_set_slots_{};       // all null: LinkSet is called
    struct UuidHash {
        std::size_t operator()(const std::array<std::uint8_t, 16>& uuid) const noexcept;
    };
    ValueMemo<std::array<std::uint8_t, 16>, UuidHash> uuids_;
    // Keyed by the decimal's text in the rows, which outlive the hydration.
    ValueMemo<std::string_view, std::hash<std::string_view>> decimals_;
};

}  // namespace zorva::py::hydration
