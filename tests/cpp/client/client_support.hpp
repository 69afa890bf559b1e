/*
 * The builders give short spellings for shape trees and rows, which the tests feed to the decoder
 * and the JSON writer. describe turns a decoded Value back into a line that can be compared with
 * an expected string; it recurses through describe_items and describe_object, and all of them
 * append to the one string they are handed. logic_error_of does the same service for calls that
 * should throw, turning the outcome into text, so both kinds of result can be checked with a plain
 * string comparison.
 */
#pragma once
// Hand-made shapes and rows for the row decoder and the result JSON writer, and
// a one-line text of a decoded Value that shows what the JSON output hides
// (type names, enum types, the implicit id, tuples against arrays).
#include <cmath>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "client/value.hpp"
#include "common/result_shape.hpp"
#include "common/text/float_text.hpp"
#include "value/decoded_value.hpp"

namespace zorva::client::testing {

using N = sql::ShapeNode;
using value::DecodedValue;

inline N scalar(std::string name, std::size_t position) { return N::Scalar{std::move(name), position}; }

// The cardinality is fixed to Many here. Positions in `pointers` are slots of this object's own
// record, not of the row around it.
inline N object(std::string name, std::optional<std::string> type_name, std::size_t position,
                std::vector<N> pointers, bool implicit_id = false) {
    return N::Object{std::move(name), std::move(type_name), position, sql::Cardinality::Many, std::move(pointers),
                     implicit_id};
}

// A node cannot contain another node by value, so the element goes through a Box.
inline N array(std::string name, std::size_t position, N element) {
    return N::Array{std::move(name), position, Box<N>(std::move(element))};
}

inline N enum_node(std::string name, std::size_t position, std::string enum_type) {
    return N::Enum{std::move(name), position, std::move(enum_type)};
}

inline DecodedValue comp(std::initializer_list<DecodedValue> items) { return value::Composite{items}; }
inline DecodedValue arr(std::initializer_list<DecodedValue> items) { return value::Array{items}; }
// The pairs keep their order and their repeated keys, so a test can build a document that has the
// same key twice.
inline DecodedValue obj(std::initializer_list<std::pair<std::string, DecodedValue>> pairs) {
    return value::Object{pairs};
}
inline DecodedValue str(std::string s) { return value::Str{std::move(s)}; }
inline DecodedValue i64(std::int64_t v) { return value::I64{v}; }
inline DecodedValue null() { return value::Null{}; }

// The message of the std::logic_error that `f` ends with, or "(no error)".
template <class F>
std::string logic_error_of(F&& f) {
    // Just std::logic_error and what derives from it is turned into text; another exception passes
    // through and fails the test.
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "(no error)";
}

// null, true, 5, 1.5f, 'x', d"12.50", default::Mood.happy, [a, b], (a, b),
// Type{k: v} (a leading * marks an implicit id, {..} an object without type),
// group{key: {..}, grouping: [..], elements: [..]}, vector(o, 0.5), fts(o, 2),
// range, and <kind> for the other scalars.
inline void describe(const Value& v, std::string& out);

// Calls describe for each item and is called by it for lists, which is why describe is declared
// ahead of both.
inline void describe_items(const std::vector<Value>& items, char open, char close, std::string& out) {
    out += open;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ", ";
        describe(items[i], out);
    }
    out += close;
}

inline void describe_object(const Object& o, std::string& out) {
    if (o.has_implicit_id) out += '*';
    if (o.type_name) out += *o.type_name;
    out += '{';
    for (std::size_t i = 0; i < o.fields.size(); ++i) {
        if (i != 0) out += ", ";
        out += o.fields[i].first + ": ";
        describe(o.fields[i].second, out);
    }
    out += '}';
}

// A Value holds one kind at a time, so at most one branch matches and their order does not change
// the result.
inline void describe(const Value& v, std::string& out) {
    if (v.is<Null>()) {
        out += "null";
    } else if (const auto* b = v.get_if<Bool>()) {
        out += b->value ? "true" : "false";
    } else if (const auto* i = v.get_if<I64>()) {
        out += std::to_string(i->value);
    } else if (const auto* f = v.get_if<F64>()) {
        out += text::float_text(f->value, text::FloatLayout::Json) + "f";
    } else if (const auto* s = v.get_if<Str>()) {
        out += "'" + s->value + "'";
    } else if (const auto* d = v.get_if<Decimal>()) {
        out += "d\"" + d->value + "\"";
    } else if (const auto* e = v.get_if<Enum>()) {
        out += e->type_name + "." + e->label;
    } else if (const auto* a = v.get_if<Array>()) {
        describe_items(a->items, '[', ']', out);
    } else if (const auto* t = v.get_if<Tuple>()) {
        describe_items(t->items, '(', ')', out);
    } else if (const auto* o = v.get_if<Object>()) {
        describe_object(*o, out);
    } else if (const auto* g = v.get_if<Group>()) {
        out += "group{key: ";
        describe_object(g->key, out);
        out += ", grouping: [";
        for (std::size_t i = 0; i < g->grouping.size(); ++i) out += (i ? ", " : "") + g->grouping[i];
        out += "], elements: ";
        describe_items(g->elements, '[', ']', out);
        out += '}';
    } else if (const auto* vs = v.get_if<VectorSearch>()) {
        out += "vector(";
        describe(*vs->object, out);
        out += ", " + text::float_text(vs->distance, text::FloatLayout::Json) + ")";
    } else if (const auto* fs = v.get_if<FtsSearch>()) {
        out += "fts(";
        describe(*fs->object, out);
        out += ", " + text::float_text(fs->score, text::FloatLayout::Json) + ")";
    } else if (const auto* r = v.get_if<Range>()) {
        out += r->empty ? "range(empty" : "range(";
        // The bracket of a bound follows it on both sides and is printed for a missing bound too.
        // With no lower bound and an inclusive upper bound 5 the text is `range()..5])`, where the
        // last parenthesis closes the range itself.
        if (!r->empty) {
            // The bound is an optional around a box, hence the two dereferences.
            if (r->lower) describe(**r->lower, out);
            out += r->inc_lower ? "]" : ")";
            out += "..";
            if (r->upper) describe(**r->upper, out);
            out += r->inc_upper ? "]" : ")";
        }
        out += ")";
    } else {
        // The number is the place of the kind in the variant, so a kind inserted before it changes
        // this text.
        out += "<" + std::to_string(v.variant().index()) + ">";
    }
}

inline std::string describe(const Value& v) {
    std::string out;
    describe(v, out);
    return out;
}

}  // namespace zorva::client::testing
