#pragma once
// Internal to the IR's debug text: one `put` per value kind the tree holds, and the
// shapes every rendering is made of (records, kinds with a payload, lists,
// optionals, pairs, maps). All non-template overloads are declared before the
// templates so that the templates find them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ir/debug.hpp"

namespace zorva::ir::dbg {

void put(std::string& out, const std::string& v);
void put(std::string& out, bool v);
void put(std::string& out, std::uint64_t v);
void put(std::string& out, std::int64_t v);
void put(std::string& out, double v);
void put(std::string& out, BinOpKind v);
void put(std::string& out, UnaryOpKind v);
void put(std::string& out, SearchBackend v);
void put(std::string& out, const sql::JsonMember& v);
void put(std::string& out, const sql::JsonMemberKind& v);
void put(std::string& out, const sql::ParamTupleType& v);

#define ZORVA_IR_DECLARE_PUT(T) void put(std::string& out, const T& v);
ZORVA_IR_DEBUG_TYPES(ZORVA_IR_DECLARE_PUT)
#undef ZORVA_IR_DECLARE_PUT
void put(std::string& out, const IrSource::Table& v);
void put(std::string& out, const IrSource::Written& v);
void put(std::string& out, const std::variant<IrSource::Table, IrSource::Written>& v);
void put(std::string& out, const IrSource::From& v);

template <class T>
void put(std::string& out, const std::vector<T>& v);
template <class T>
void put(std::string& out, const std::optional<T>& v);
template <class T>
void put(std::string& out, const Box<T>& v);
template <class A, class B>
void put(std::string& out, const std::pair<A, B>& v);
template <class K, class V>
void put(std::string& out, const std::map<K, V>& v);

template <class T>
void put(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) out += ", ";
        put(out, v[i]);
    }
    out += ']';
}

template <class T>
void put(std::string& out, const std::optional<T>& v) {
    if (!v) {
        out += "None";
        return;
    }
    out += "Some(";
    put(out, *v);
    out += ')';
}

// A box prints as its value; a moved-from box prints nothing.
template <class T>
void put(std::string& out, const Box<T>& v) {
    if (v.get() != nullptr) put(out, *v);
}

template <class A, class B>
void put(std::string& out, const std::pair<A, B>& v) {
    out += '(';
    put(out, v.first);
    out += ", ";
    put(out, v.second);
    out += ')';
}

template <class K, class V>
void put(std::string& out, const std::map<K, V>& v) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : v) {
        if (!first) out += ", ";
        first = false;
        put(out, key);
        out += ": ";
        put(out, value);
    }
    out += '}';
}

inline void fields(std::string&, bool) {}

template <class T, class... Rest>
void fields(std::string& out, bool first, std::string_view name, const T& value, const Rest&... rest) {
    if (!first) out += ", ";
    out += name;
    out += ": ";
    put(out, value);
    fields(out, false, rest...);
}

// `Name { member: value, ... }` from alternating member names and values; a bare
// `Name` when there are none.
template <class... Args>
void rec(std::string& out, std::string_view name, const Args&... members) {
    out += name;
    if constexpr (sizeof...(Args) > 0) {
        out += " { ";
        fields(out, true, members...);
        out += " }";
    }
}

// `Name(value, ...)`.
template <class... Args>
void tup(std::string& out, std::string_view name, const Args&... values) {
    out += name;
    out += '(';
    bool first = true;
    ((out += first ? "" : ", ", first = false, put(out, values)), ...);
    out += ')';
}

}  // namespace zorva::ir::dbg
