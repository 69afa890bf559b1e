#pragma once
// Tuple layouts of the result-shape model: how the members of a tuple value are
// keyed and decoded, and how a tuple-typed query parameter is bound. The compiler
// fills them in, the intermediate representation carries them, the compiled query
// hands them to the decoders and to parameter conversion. Plain data, standard
// library only: both roads read it, so it lives below them.
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zorva::sql {

struct JsonMember;

// How one member's value is decoded. Kinds in this order: Scalar, Decimal, Enum,
// Tuple.
struct JsonMemberKind {
    struct Scalar {
        friend bool operator==(const Scalar&, const Scalar&) = default;
    };
    // A member of the PostgreSQL type numeric.
    struct Decimal {
        friend bool operator==(const Decimal&, const Decimal&) = default;
    };
    struct Enum {
        std::string enum_type;  // the enum's `module::Name`
        friend bool operator==(const Enum&, const Enum&) = default;
    };
    struct Tuple {
        std::optional<std::string> type_name;  // the named tuple's `module::Name`
        std::vector<JsonMember> members;
        friend bool operator==(const Tuple&, const Tuple&);
    };
    using Node = std::variant<Scalar, Decimal, Enum, Tuple>;
    Node node;

    JsonMemberKind() = default;
    template <class T>
        requires(std::is_same_v<std::remove_cvref_t<T>, Scalar> || std::is_same_v<std::remove_cvref_t<T>, Decimal> ||
                 std::is_same_v<std::remove_cvref_t<T>, Enum> || std::is_same_v<std::remove_cvref_t<T>, Tuple>)
    JsonMemberKind(T&& v) : node(std::forward<T>(v)) {}  // NOLINT(google-explicit-constructor)

    friend bool operator==(const JsonMemberKind&, const JsonMemberKind&) = default;
};

// One member of a tuple value's layout; `key` is absent for an unnamed member.
struct JsonMember {
    std::optional<std::string> key;
    JsonMemberKind kind;
    friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

inline bool operator==(const JsonMemberKind::Tuple& a, const JsonMemberKind::Tuple& b) {
    return a.type_name == b.type_name && a.members == b.members;
}

// The layout of one tuple-typed query parameter.
struct ParamTupleType {
    bool is_array = false;                 // an array of such tuples
    std::optional<std::string> type_name;  // the composite type's name
    std::vector<JsonMember> members;
    // The parameter is cast to a composite type, so the value travels by position
    // even when its members have keys.
    bool positional = false;
    friend bool operator==(const ParamTupleType&, const ParamTupleType&) = default;
};

}  // namespace zorva::sql
