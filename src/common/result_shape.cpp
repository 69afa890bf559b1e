// The text form of the result-shape model, the input of the shape id.
#include "common/result_shape.hpp"

#include <charconv>

#include "common/text/quote.hpp"

namespace zorva::sql {
namespace {

// Builds one record "Name { a: x, b: y }" member by member.
class Record {
public:
    Record(std::string& out, std::string_view name) : out_(out) {
        out_ += name;
        out_ += " { ";
    }
    // The closing brace comes with the end of the object's life, so a Record must live until its
    // last member is written and end before the surrounding text goes on.
    ~Record() { out_ += " }"; }
    // A copy would write the closing brace a second time.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Starts the next member; its value follows.
    std::string& member(std::string_view name) {
        // What comes back is the shared output, not a buffer for one value, so each value must be
        // written in full before the next member is started.
        if (!first_) out_ += ", ";
        first_ = false;
        out_ += name;
        out_ += ": ";
        return out_;
    }

private:
    std::string& out_;
    bool first_ = true;
};

void text(std::string& out, std::string_view v) {
    // Invalid UTF-8 never comes from the writer; should it, every byte stays
    // visible rather than collapsing into one replacement character.
    text::append_quoted(out, v, {text::Escape::Unprintable, text::BadByte::HexBraced});
}

void count(std::string& out, std::size_t v) {
    // The largest 64-bit value has 20 digits, so the buffer is large enough. to_chars writes no
    // terminating null, hence the append up to res.ptr.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void flag(std::string& out, bool v) { out += v ? "true" : "false"; }

// Keeps a missing value apart from an empty one: a missing list reads None, an empty one Some([]).
template <class T, class F>
void optional(std::string& out, const std::optional<T>& v, F&& write) {
    if (!v) {
        out += "None";
        return;
    }
    out += "Some(";
    write(out, *v);
    out += ')';
}

// Items keep the vector's order, so the same items in another order give another text; an empty
// vector gives "[]".
template <class T, class F>
void list(std::string& out, const std::vector<T>& items, F&& write) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        write(out, items[i]);
    }
    out += ']';
}

void text_item(std::string& out, const std::string& v) { text(out, v); }

void cardinality(std::string& out, Cardinality c) {
    switch (c) {
        case Cardinality::Required: out += "Required"; return;
        case Cardinality::Optional: out += "Optional"; return;
        case Cardinality::Many: out += "Many"; return;
    }
}

// Declared ahead because the two functions call each other: a tuple kind lists members, and each
// member has a kind of its own. The recursion ends at a scalar, decimal or enum, or at a tuple
// without members.
void json_member(std::string& out, const JsonMember& m);

void json_member_kind(std::string& out, const JsonMemberKind& k) {
    // The first two alternatives are told apart by index alone, so their order in the variant
    // matters: swapping them would still compile and write the wrong word.
    if (k.node.index() == 0) {
        out += "Scalar";
    } else if (k.node.index() == 1) {
        out += "Decimal";
    } else if (const auto* e = std::get_if<JsonMemberKind::Enum>(&k.node)) {
        Record r(out, "Enum");
        text(r.member("enum_type"), e->enum_type);
    } else {
        // std::get throws std::bad_variant_access for any other alternative, so a kind added to
        // the variant needs its own branch above.
        const auto& t = std::get<JsonMemberKind::Tuple>(k.node);
        Record r(out, "Tuple");
        optional(r.member("type_name"), t.type_name, text_item);
        list(r.member("members"), t.members, json_member);
    }
}

void json_member(std::string& out, const JsonMember& m) {
    Record r(out, "JsonMember");
    optional(r.member("key"), m.key, text_item);
    json_member_kind(r.member("kind"), m.kind);
}

void node_item(std::string& out, const ShapeNode& n) { append_shape_text(out, n); }

}  // namespace

// Appends to `out` and calls itself for nested nodes, directly or through node_item. Member names,
// their order and the punctuation are all part of the format: changing one changes the input of
// the shape id for every shape with such a node. A kind without a case here adds no text.
void append_shape_text(std::string& out, const ShapeNode& n) {
    using N = ShapeNode;
    switch (n.kind()) {
        case N::kind_of<N::Scalar>: {
            const auto& s = *n.get_if<N::Scalar>();
            Record r(out, "Scalar");
            text(r.member("name"), s.name);
            count(r.member("position"), s.position);
            return;
        }
        // Kinds without members are a bare word, with no braces.
        case N::kind_of<N::RawScalar>: out += "RawScalar"; return;
        case N::kind_of<N::JsonScalar>: out += "JsonScalar"; return;
        case N::kind_of<N::Object>: {
            const auto& o = *n.get_if<N::Object>();
            Record r(out, "Object");
            text(r.member("name"), o.name);
            optional(r.member("type_name"), o.type_name, text_item);
            count(r.member("position"), o.position);
            cardinality(r.member("cardinality"), o.cardinality);
            list(r.member("pointers"), o.pointers, node_item);
            flag(r.member("has_implicit_id"), o.has_implicit_id);
            return;
        }
        case N::kind_of<N::Array>: {
            const auto& a = *n.get_if<N::Array>();
            Record r(out, "Array");
            text(r.member("name"), a.name);
            count(r.member("position"), a.position);
            // The element is dereferenced without a test, so an array node must have one; the same
            // holds for the nested nodes of the search and group kinds.
            append_shape_text(r.member("element"), *a.element);
            return;
        }
        case N::kind_of<N::Tuple>: {
            const auto& t = *n.get_if<N::Tuple>();
            Record r(out, "Tuple");
            text(r.member("name"), t.name);
            count(r.member("position"), t.position);
            list(r.member("elements"), t.elements, node_item);
            // Names are a list of their own beside the elements, not paired with them, and a tuple
            // without names reads "names: None".
            optional(r.member("names"), t.names,
                     [](std::string& o, const std::vector<std::string>& names) { list(o, names, text_item); });
            optional(r.member("type_name"), t.type_name, text_item);
            return;
        }
        case N::kind_of<N::NamedTuple>: {
            const auto& t = *n.get_if<N::NamedTuple>();
            Record r(out, "NamedTuple");
            text(r.member("name"), t.name);
            count(r.member("position"), t.position);
            optional(r.member("type_name"), t.type_name, text_item);
            optional(r.member("members"), t.members,
                     [](std::string& o, const std::vector<JsonMember>& ms) { list(o, ms, json_member); });
            flag(r.member("is_free_object"), t.is_free_object);
            return;
        }
        case N::kind_of<N::Enum>: {
            const auto& e = *n.get_if<N::Enum>();
            Record r(out, "Enum");
            text(r.member("name"), e.name);
            count(r.member("position"), e.position);
            text(r.member("enum_type"), e.enum_type);
            return;
        }
        case N::kind_of<N::VectorSearch>: {
            const auto& v = *n.get_if<N::VectorSearch>();
            Record r(out, "VectorSearch");
            count(r.member("object_position"), v.object_position);
            count(r.member("distance_position"), v.distance_position);
            append_shape_text(r.member("object_node"), *v.object_node);
            return;
        }
        case N::kind_of<N::FtsSearch>: {
            const auto& f = *n.get_if<N::FtsSearch>();
            // With a RawScalar inside and positions 0 and 1, this gives "FtsSearch {
            // object_position: 0, rank_position: 1, object_node: RawScalar }".
            Record r(out, "FtsSearch");
            count(r.member("object_position"), f.object_position);
            count(r.member("rank_position"), f.rank_position);
            append_shape_text(r.member("object_node"), *f.object_node);
            return;
        }
        case N::kind_of<N::Group>: {
            const auto& g = *n.get_if<N::Group>();
            Record r(out, "Group");
            list(r.member("key_nodes"), g.key_nodes, node_item);
            count(r.member("grouping_position"), g.grouping_position);
            count(r.member("elements_position"), g.elements_position);
            append_shape_text(r.member("element"), *g.element);
            return;
        }
    }
}

std::string shape_text(const ShapeNode& node) {
    std::string out;
    append_shape_text(out, node);
    return out;
}

std::string param_tuple_types_text(const std::vector<std::optional<ParamTupleType>>& types) {
    std::string out;
    // An empty entry is written as None and so keeps its place: a parameter's index in the vector
    // is also its index in the text. The Record ends with the inner lambda, before optional adds
    // the closing parenthesis.
    list(out, types, [](std::string& o, const std::optional<ParamTupleType>& t) {
        optional(o, t, [](std::string& o2, const ParamTupleType& p) {
            Record r(o2, "ParamTupleType");
            flag(r.member("is_array"), p.is_array);
            optional(r.member("type_name"), p.type_name, text_item);
            list(r.member("members"), p.members, json_member);
            flag(r.member("positional"), p.positional);
        });
    });
    return out;
}

std::string shape_text(const ShapeDescriptor& descriptor) {
    std::string out;
    {
        // The inner block ends the Record before the return. Without it the closing brace would be
        // written while the function is being left, when `out` may already have been moved into
        // the result.
        Record r(out, "ShapeDescriptor");
        append_shape_text(r.member("root"), descriptor.root);
    }
    return out;
}

namespace {

// The node of a kind with a name and a position, or null.
template <class F>
auto with_pointer_kind(const ShapeNode& node, F&& f) noexcept {
    using N = ShapeNode;
    // Hands f the concrete node. The return type is deduced, so f must return the same type for
    // each of these kinds, which is why both callers spell theirs out.
    switch (node.kind()) {
        case N::kind_of<N::Scalar>: return f(*node.get_if<N::Scalar>());
        case N::kind_of<N::Object>: return f(*node.get_if<N::Object>());
        case N::kind_of<N::Array>: return f(*node.get_if<N::Array>());
        case N::kind_of<N::Tuple>: return f(*node.get_if<N::Tuple>());
        case N::kind_of<N::NamedTuple>: return f(*node.get_if<N::NamedTuple>());
        case N::kind_of<N::Enum>: return f(*node.get_if<N::Enum>());
        // The remaining kinds give an empty value of f's return type; decltype does not evaluate
        // its operand, so no Scalar is read from the node here.
        default: return decltype(f(*node.get_if<N::Scalar>())){};
    }
}

}  // namespace

// The pointer leads into the node itself, as the lambda takes it by reference, and holds only
// while the node lives and is unchanged. It is null for a kind without a name, which differs from
// a pointer to an empty name.
const std::string* pointer_name(const ShapeNode& node) noexcept {
    return with_pointer_kind(node, [](const auto& n) -> const std::string* { return &n.name; });
}

// The lambda returns an optional rather than a plain number so that a kind without a position
// gives none; a plain number would give 0, which is also a real position.
std::optional<std::size_t> pointer_position(const ShapeNode& node) noexcept {
    return with_pointer_kind(node, [](const auto& n) -> std::optional<std::size_t> { return n.position; });
}

}  // namespace zorva::sql
