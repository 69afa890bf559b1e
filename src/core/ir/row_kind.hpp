#pragma once
// What the rows of a row source or of a statement bound by name are: objects of a
// type, the hits of a search over a type, values of a PostgreSQL type, the rows of a
// link's junction, or nothing that can be named. The IR carries it as this value
// (`IrSource::row_kind`, `IrCteDef::row_kind`), never as a text to read back: a reader
// switches on the kind, and asks it for the object type it has where the SQL needs a
// type's name.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/variant_access.hpp"

namespace zorva::ir {

struct RowKind : VariantAccess<RowKind> {
    struct None {};
    struct Objects {
        std::string type;  // "module::Name"
    };
    enum class Search { Vector, Fts };
    struct SearchHits {
        Search search;
        std::string type;  // the searched type, "module::Name"
    };
    struct Values {
        std::string pg_type;
    };
    // The pairs of ids (and link properties) a link keeps in a junction: no objects
    // of a type, though a row's target is one.
    struct JunctionRows {
        std::string module;  // the module whose schema holds the junction
        std::string link;    // the link's name
    };
    using Node = std::variant<None, Objects, SearchHits, Values, JunctionRows>;
    Node node;

    RowKind() = default;
    template <class T>
        requires std::is_constructible_v<Node, T&&>
    RowKind(T&& kind) /* NOLINT(google-explicit-constructor) */ : node(std::forward<T>(kind)) {}

    static RowKind objects_of(std::string type) { return Objects{std::move(type)}; }
    // Values of `pg_type`; none when the type is not known (empty).
    static RowKind values_of(std::string pg_type) {
        if (pg_type.empty()) return {};
        return Values{std::move(pg_type)};
    }

    // The object type of rows of objects; none for the other kinds.
    const std::string* objects() const noexcept {
        const auto* o = get_if<Objects>();
        return o != nullptr ? &o->type : nullptr;
    }
    bool is_search_hits() const noexcept { return is<SearchHits>(); }
    // The type whose objects the rows are, as a message names it: the objects' type, or
    // the type a search's hits are objects of; none for the other kinds.
    const std::string* object_type() const noexcept {
        if (const auto* hits = get_if<SearchHits>()) return &hits->type;
        return objects();
    }
    // object_type() as the SQL writes it (a record's type, a message, an outbox row):
    // the empty text for rows of no object type.
    std::string_view object_type_name() const noexcept {
        const std::string* type = object_type();
        return type != nullptr ? std::string_view(*type) : std::string_view();
    }
    // The value type of rows of values; empty for the other kinds.
    std::string_view pg_type() const noexcept {
        const auto* v = get_if<Values>();
        return v != nullptr ? std::string_view(v->pg_type) : std::string_view();
    }
    bool is_values() const noexcept { return is<Values>(); }
    bool is_junction() const noexcept { return is<JunctionRows>(); }
    bool is_none() const noexcept { return is<None>(); }
    // Rows of objects or of a search's hits: each row an object, read by its id.
    bool rows_by_id() const noexcept { return is<Objects>() || is<SearchHits>(); }
};

}  // namespace zorva::ir
