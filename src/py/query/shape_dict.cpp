/*
 * Turns a compiled query's result shape, parameter tuple layouts and inference plan into plain
 * nested Python dicts. The shape and member functions recurse, directly or through the two list
 * helpers, so a child is complete before its parent takes it. A "kind" entry tells the reader of a
 * shape, member or plan dict which other keys to expect. A failed Python call leaves by exception,
 * and the Ref owners release what was built so far. All of it needs the interpreter lock.
 */
#include "py/query/shape_dict.hpp"

#include <string_view>

#include "py/bind/convert.hpp"

namespace zorva::py {
namespace {

// A dict filled key by key; nested values are finished before they are added.
class DictBuilder {
public:
    DictBuilder() : dict_(Ref::checked(PyDict_New())) {}
    // PyDict_SetItemString takes its own reference and does not steal the caller's, so passing a
    // temporary Ref neither leaks nor leaves the dict with a dead value. Setting a key again
    // replaces the earlier value.
    DictBuilder& set(const char* key, const Ref& value) {
        check(PyDict_SetItemString(dict_.get(), key, value.get()));
        return *this;
    }
    template <class T>
    DictBuilder& put(const char* key, const T& value) {
        return set(key, to_python(value));
    }
    // Moves the dict out, so this must be the last call on a builder.
    Ref done() { return std::move(dict_); }

private:
    Ref dict_;
};

// Many shares the return after the switch, which gives the function a value on every path. Without
// a default label, a compiler can still warn about an enumerator that has no case.
std::string_view cardinality_text(sql::Cardinality c) {
    switch (c) {
        case sql::Cardinality::Required: return "required";
        case sql::Cardinality::Optional: return "optional";
        case sql::Cardinality::Many: break;
    }
    return "many";
}

// Declared ahead because members_list and member_dict call each other: a tuple member holds
// further members.
Ref member_dict(const sql::JsonMember& member);

Ref members_list(const std::vector<sql::JsonMember>& members) { return list_of(members, member_dict); }

Ref member_dict(const sql::JsonMember& member) {
    DictBuilder d;
    d.put("key", member.key);
    const auto& kind = member.kind.node;
    if (std::holds_alternative<sql::JsonMemberKind::Scalar>(kind)) {
        d.put("kind", "scalar");
    } else if (std::holds_alternative<sql::JsonMemberKind::Decimal>(kind)) {
        d.put("kind", "decimal");
    } else if (const auto* e = std::get_if<sql::JsonMemberKind::Enum>(&kind)) {
        d.put("kind", "enum").put("enum_type", e->enum_type);
    } else {
        // The last branch assumes a tuple. If the variant gains another alternative without a
        // branch above, std::get throws std::bad_variant_access instead of mislabelling it.
        const auto& t = std::get<sql::JsonMemberKind::Tuple>(kind);
        // A tuple member "pos" with scalar members "x" and "y" gives key "pos", kind "tuple", its
        // type_name, and members [{"key": "x", "kind": "scalar"}, {"key": "y", "kind": "scalar"}].
        d.put("kind", "tuple").put("type_name", t.type_name).set("members", members_list(t.members));
    }
    return d.done();
}

Ref nodes_list(const std::vector<sql::ShapeNode>& nodes) { return list_of(nodes, shape_dict); }

}  // namespace

Ref shape_dict(const sql::ShapeNode& n) {
    using N = sql::ShapeNode;
    DictBuilder d;
    // There is no default case: a node kind added without one would come out as an empty dict,
    // lacking even "kind", so extend this switch together with the node type.
    switch (n.kind()) {
        case N::kind_of<N::Scalar>: {
            const auto& s = *n.get_if<N::Scalar>();
            d.put("kind", "scalar").put("name", s.name).put("position", s.position);
            break;
        }
        // This kind and the next carry no name or position, so code that walks the dicts must
        // check "kind" before reading either key.
        case N::kind_of<N::RawScalar>: d.put("kind", "raw_scalar"); break;
        case N::kind_of<N::JsonScalar>: d.put("kind", "json_scalar"); break;
        case N::kind_of<N::Object>: {
            const auto& o = *n.get_if<N::Object>();
            d.put("kind", "object").put("name", o.name).put("type_name", o.type_name).put("position", o.position);
            d.put("has_implicit_id", o.has_implicit_id).put("cardinality", cardinality_text(o.cardinality));
            d.set("pointers", nodes_list(o.pointers));
            break;
        }
        case N::kind_of<N::Array>: {
            const auto& a = *n.get_if<N::Array>();
            // The element is dereferenced untested, so an array node must own one. It is a single
            // shape that serves for all items of the array.
            d.put("kind", "array").put("name", a.name).put("position", a.position).set("element", shape_dict(*a.element));
            break;
        }
        case N::kind_of<N::Tuple>: {
            const auto& t = *n.get_if<N::Tuple>();
            d.put("kind", "tuple").put("name", t.name).put("position", t.position).put("names", t.names);
            d.put("type_name", t.type_name).set("elements", nodes_list(t.elements));
            break;
        }
        case N::kind_of<N::NamedTuple>: {
            const auto& t = *n.get_if<N::NamedTuple>();
            d.put("kind", "named_tuple").put("name", t.name).put("position", t.position).put("type_name", t.type_name);
            d.put("is_free_object", t.is_free_object);
            // None and an empty list differ here: None means the node has no member list at all,
            // [] that it has one with nothing in it.
            d.set("members", t.members ? members_list(*t.members) : Ref::borrow(Py_None));
            break;
        }
        case N::kind_of<N::Enum>: {
            const auto& e = *n.get_if<N::Enum>();
            d.put("kind", "enum").put("name", e.name).put("position", e.position).put("enum_type", e.enum_type);
            break;
        }
        case N::kind_of<N::VectorSearch>: {
            const auto& v = *n.get_if<N::VectorSearch>();
            d.put("kind", "vector_search").put("object_position", v.object_position);
            // The object and its distance have separate positions, and the object's own shape is
            // nested under object_node, which must not be null. The full-text case below has the
            // same layout with a rank.
            d.put("distance_position", v.distance_position).set("object_node", shape_dict(*v.object_node));
            break;
        }
        case N::kind_of<N::FtsSearch>: {
            const auto& f = *n.get_if<N::FtsSearch>();
            d.put("kind", "fts_search").put("object_position", f.object_position);
            d.put("rank_position", f.rank_position).set("object_node", shape_dict(*f.object_node));
            break;
        }
        case N::kind_of<N::Group>: {
            const auto& g = *n.get_if<N::Group>();
            // Keys are a list of shapes, one for each key node in order, whereas the grouped
            // elements share the one shape under "element".
            d.put("kind", "group").set("key_nodes", nodes_list(g.key_nodes));
            d.put("grouping_position", g.grouping_position).put("elements_position", g.elements_position);
            d.set("element", shape_dict(*g.element));
            break;
        }
    }
    return d.done();
}

// Has no "kind" entry, because a parameter layout has just this one form; its members use the same
// dicts as tuple members in a shape.
Ref tuple_layout_dict(const sql::ParamTupleType& layout) {
    DictBuilder d;
    d.put("is_array", layout.is_array).put("type_name", layout.type_name).set("members", members_list(layout.members));
    return d.done();
}

Ref inference_plan_dict(const sql::InferencePlan& plan) {
    DictBuilder d;
    // Both kinds carry index_name, query_param_name and query_literal. Only a search adds backend
    // and size, and only an embedding adds model_name and type_name, so readers must branch on
    // "kind" first.
    if (const auto* s = std::get_if<sql::InferencePlan::Search>(&plan.node)) {
        d.put("kind", "search").put("backend", s->backend).put("index_name", s->index_name);
        d.put("query_param_name", s->query_param_name).put("query_literal", s->query_literal).put("size", s->size);
    } else {
        const auto& e = std::get<sql::InferencePlan::Embedding>(plan.node);
        d.put("kind", "embedding").put("model_name", e.model_name).put("type_name", e.type_name);
        d.put("index_name", e.index_name).put("query_param_name", e.query_param_name);
        d.put("query_literal", e.query_literal);
    }
    return d.done();
}

}  // namespace zorva::py
