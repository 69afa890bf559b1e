#pragma once
// The result-shape model: how to read the value in column 0 (`result`) of every
// row of a written statement. The SQL writer builds the tree beside the SQL text;
// the compile pipeline derives the shape id from its text form, and the row
// decoder and hydration walk it. Plain data, standard library only: both roads
// read it.
//
// Record layouts: an object's record has its `__type__` text in slot 0 and shape
// pointer i in slot i + 1, then a link's link properties; a free object's fields
// are in slots 0, 1, 2, ...; a tuple's element i is in slot i. `position` is the
// slot a node reads in the record of the node around it; root nodes carry the
// empty name and position 0.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/box.hpp"
#include "common/shape_types.hpp"
#include "common/variant_access.hpp"

namespace zorva::sql {

// Kinds in this order: Required, Optional, Many.
enum class Cardinality : std::uint8_t { Required, Optional, Many };

struct ShapeNode;

// The kinds of a node. Declared outside ShapeNode, whose complete type the
// variant needs before a nested kind's member defaults would count.
namespace shape {

// A plain value, decoded by its PostgreSQL type.
struct Scalar {
    std::string name;
    std::size_t position = 0;
};
// The value handed to the node is taken as it is, with no slot lookup.
struct RawScalar {};
// The value is JSON.
struct JsonScalar {};
// A record that carries one object; each pointer node reads its own slot.
struct Object {
    std::string name;
    std::optional<std::string> type_name;  // `module::Name`; none for a free object
    std::size_t position = 0;
    Cardinality cardinality = Cardinality::Required;
    std::vector<ShapeNode> pointers;
    // The first shape pointer is an id the compiler added on its own.
    bool has_implicit_id = false;
};
struct Array {
    std::string name;
    std::size_t position = 0;
    Box<ShapeNode> element;  // describes every element
};
struct Tuple {
    std::string name;
    std::size_t position = 0;
    std::vector<ShapeNode> elements;
    std::optional<std::vector<std::string>> names;  // element names of a named tuple
    std::optional<std::string> type_name;
};
struct NamedTuple {
    std::string name;
    std::size_t position = 0;
    std::optional<std::string> type_name;
    std::optional<std::vector<JsonMember>> members;
    bool is_free_object = false;  // a free object literal written as a named tuple
};
struct Enum {
    std::string name;
    std::size_t position = 0;
    std::string enum_type;  // `module::Name`
};
struct VectorSearch {
    std::size_t object_position = 0;
    std::size_t distance_position = 0;
    Box<ShapeNode> object_node;
};
struct FtsSearch {
    std::size_t object_position = 0;
    std::size_t rank_position = 0;
    Box<ShapeNode> object_node;
};
struct Group {
    std::vector<ShapeNode> key_nodes;
    std::size_t grouping_position = 0;
    std::size_t elements_position = 0;
    Box<ShapeNode> element;
};

}  // namespace shape

// One node of the tree; 11 kinds, in the order of `Node` (the kind's number).
struct ShapeNode : VariantAccess<ShapeNode> {
    using Scalar = shape::Scalar;
    using RawScalar = shape::RawScalar;
    using JsonScalar = shape::JsonScalar;
    using Object = shape::Object;
    using Array = shape::Array;
    using Tuple = shape::Tuple;
    using NamedTuple = shape::NamedTuple;
    using Enum = shape::Enum;
    using VectorSearch = shape::VectorSearch;
    using FtsSearch = shape::FtsSearch;
    using Group = shape::Group;

    using Node = std::variant<Scalar, RawScalar, JsonScalar, Object, Array, Tuple, NamedTuple, Enum, VectorSearch,
                              FtsSearch, Group>;
    Node node;

    // The default is Scalar { name: "", position: 0 }.
    ShapeNode() = default;
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, ShapeNode> &&
                 std::is_constructible_v<Node, T &&>)
    ShapeNode(T&& v) : node(std::forward<T>(v)) {}  // NOLINT(google-explicit-constructor)
};

// The name of a node of a kind that has one: Scalar, Object, Array, Tuple,
// NamedTuple and Enum, the kinds that may stand as an object's pointer or a
// group's key. Null for the other kinds.
const std::string* pointer_name(const ShapeNode& node) noexcept;
// The position of a node of those kinds; none for the others.
std::optional<std::size_t> pointer_position(const ShapeNode& node) noexcept;

// The name of the pointer in slot 0 of an object's record that only marks its type text.
inline constexpr std::string_view kTypeMarker = "__type__";

// What an object's pointer is to a reader that walks the record.
enum class PointerRole : std::uint8_t {
    Field,       // a field under its name (the empty one when its kind has none)
    TypeMarker,  // slot 0's type text: it names the record's type and is no field
    Broken,      // a shape the compiler never writes
};

// How a reader takes the pointers the compiler never writes: a kind without a name
// (a raw value, a search hit, a group) or a tuple named "__type__".
enum class OddPointers : std::uint8_t {
    Refuse,  // a broken shape, an internal error (the Value decoder and the result JSON)
    Read,    // read what is there (hydration): a kind without a name under the empty name,
             // a tuple in slot 0 as the type marker, elsewhere as a field
};

// A pointer named "__type__" at position 0 marks the type; any other is a field, unless
// `odd` refuses it. `name` is the pointer's pointer_name, which a reader has at hand; inline,
// as the readers ask it for every pointer of every row.
inline PointerRole pointer_role(const ShapeNode& pointer, const std::string* name, OddPointers odd) noexcept {
    if (name == nullptr) return odd == OddPointers::Refuse ? PointerRole::Broken : PointerRole::Field;
    if (*name != kTypeMarker) return PointerRole::Field;
    if (pointer.is<ShapeNode::Tuple>() && odd == OddPointers::Refuse) return PointerRole::Broken;
    return pointer_position(pointer) == 0 ? PointerRole::TypeMarker : PointerRole::Field;
}

// The root of a statement's tree, as the shape id takes it.
struct ShapeDescriptor {
    ShapeNode root;
};

// The one-line text form, the input of the shape id: two equal trees give the same
// bytes, and any difference in a name, a flag or a position shows. Records print
// as `Name { member: value, ... }`, kinds without members as their bare name,
// optionals as None or Some(...), texts quoted with every invisible, combining or
// otherwise unprintable character written as \u{hex}.
std::string shape_text(const ShapeDescriptor& descriptor);
std::string shape_text(const ShapeNode& node);
void append_shape_text(std::string& out, const ShapeNode& node);

// The parameters' tuple layouts in the same form, one item per parameter, None
// for one without: `[None, Some(ParamTupleType { is_array: false, ... })]`.
std::string param_tuple_types_text(const std::vector<std::optional<ParamTupleType>>& types);

}  // namespace zorva::sql
