/*
 * Derives names, attributes and emission order for the composite types behind tuples. collect runs
 * a Collector over the named tuples and then over tuple-valued properties, and a type is emitted
 * only once the types of its members are out. An anonymous shape is named by hashing its
 * signature, so equal shapes in one module share one type. The column and member functions build
 * the same names without consulting the Collector, so a naming rule must change in all of these
 * places together.
 */
#include "core/schema/tuple_type.hpp"

#include <fmt/format.h>

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/sha256.hpp"
#include "common/sql_quote.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::schema {
namespace tuple_type {

// "__nt__:geo::Point[]" gives module geo, name Point and is_array set, while "__nt__:Point" gives
// module default. Text without the prefix gives nothing; the prefix alone gives an empty name.
std::optional<NamedTupleRef> parse_named_tuple_ref(std::string_view pg_type) {
    if (!pg_type.starts_with(kNamedTuplePrefix)) return std::nullopt;
    std::string_view rest = pg_type.substr(kNamedTuplePrefix.size());
    NamedTupleRef ref;
    // The suffix comes off before the split, or it would end up inside the name. Only one pair of
    // brackets is removed.
    if (rest.size() >= 2 && rest.ends_with("[]")) {
        rest.remove_suffix(2);
        ref.is_array = true;
    }
    if (const auto parts = split_qualified_name(rest)) {
        ref.module = std::string(parts->module);
        ref.name = std::string(parts->name);
    } else {
        ref.module = "default";
        ref.name = std::string(rest);
    }
    return ref;
}

std::string type_ref(std::string_view module, std::string_view name) {
    return sql::qn(module, name);
}

namespace {

// The signature text of a member that is not a nested tuple.
std::string flat_signature_type(const TupleMemberKind& kind) {
    return std::visit(
        [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, TupleMemberKind::Scalar>) {
                // Only the prefix is cut, so "__nt__:Point[]" contributes "Point[]": the brackets
                // stay and no default module is filled in.
                if (k.pg_type.starts_with(kNamedTuplePrefix)) return k.pg_type.substr(kNamedTuplePrefix.size());
                return k.pg_type;
            } else if constexpr (std::is_same_v<K, TupleMemberKind::Tuple>) {
                // signature expands nested tuples on its own stack and does not come here for
                // them; this branch serves member_signature_type.
                return signature(k.members);
            } else {
                return schema::qualified_name(k);
            }
        },
        kind.value);
}

std::string array_suffixed(std::string text, bool is_array) {
    if (is_array) text += "[]";
    return text;
}

}  // namespace

std::string signature(const std::vector<TupleMemberDescriptor>& members) {
    // Written with an explicit stack: nested tuples are visited without recursion.
    struct Level {
        const std::vector<TupleMemberDescriptor>* list;
        std::size_t next;
    };
    // A member x of int4 followed by an unnamed tuple of text gives "tuple<x: int4, tuple<text>>";
    // an empty list gives "tuple<>".
    std::string out = "tuple<";
    std::vector<Level> stack{{&members, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.list->size()) {
            out += '>';
            stack.pop_back();
            continue;
        }
        if (level.next > 0) out += ", ";
        // The index advances before a nested list is pushed, so that this list resumes at the
        // following member once the nested one is popped.
        const TupleMemberDescriptor& m = (*level.list)[level.next++];
        if (m.name) {
            out += *m.name;
            out += ": ";
        }
        if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&m.kind.value)) {
            out += "tuple<";
            stack.push_back({&t->members, 0});  // `level` is not used past this point
        } else {
            out += flat_signature_type(m.kind);
        }
    }
    return out;
}

std::string member_signature_type(const TupleMemberKind& kind) { return flat_signature_type(kind); }

std::string structural_name(const std::vector<TupleMemberDescriptor>& members) {
    // Member names are part of the signature, so the same types under other names make another
    // shape, and any change to the signature text renames the types. The result is 18 characters
    // long, well within PostgreSQL's 63-byte limit for identifiers.
    const auto digest = sha256(signature(members));
    return "t_" + to_hex(digest.data(), 8);
}

// The module argument matters only for an anonymous tuple, which has no module of its own; enums
// and named tuples use the one they carry. Named tuples get the "_t" suffix, enums do not.
std::string member_ddl_type(const TupleMemberKind& kind, std::string_view module) {
    return std::visit(
        [module](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, TupleMemberKind::Scalar>) {
                if (auto ref = parse_named_tuple_ref(k.pg_type)) {
                    return array_suffixed(type_ref(ref->module, ref->name + "_t"), ref->is_array);
                }
                return k.pg_type;
            } else if constexpr (std::is_same_v<K, TupleMemberKind::Enum>) {
                return type_ref(k.module, k.name);
            } else if constexpr (std::is_same_v<K, TupleMemberKind::NamedTuple>) {
                return type_ref(k.module, k.name + "_t");
            } else {
                return type_ref(module, structural_name(k.members));
            }
        },
        kind.value);
}

std::optional<std::string> member_type_ref(const TupleMemberKind& kind, std::string_view module) {
    if (const auto* nt = std::get_if<TupleMemberKind::NamedTuple>(&kind.value)) {
        return type_ref(nt->module, nt->name + "_t");
    }
    if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&kind.value)) {
        return type_ref(module, structural_name(t->members));
    }
    return std::nullopt;
}

std::vector<TupleAttribute> attributes(const std::vector<TupleMemberDescriptor>& members, std::string_view module) {
    std::vector<TupleAttribute> out;
    out.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        out.push_back({m.name ? *m.name : std::to_string(i), member_ddl_type(m.kind, module)});
    }
    return out;
}

std::optional<std::string> property_column_type(const PropertyDescriptor& property, std::string_view module) {
    // A named-tuple reference wins over tuple_members; Collector::run tests in the same order, so
    // both agree on which properties need an anonymous shape.
    if (auto ref = parse_named_tuple_ref(property.pg_type)) {
        return array_suffixed(type_ref(ref->module, ref->name + "_t"), ref->is_array);
    }
    if (property.tuple_members) {
        // The member list describes one element only, so whether the column is an array is read
        // from pg_type.
        return array_suffixed(type_ref(module, structural_name(*property.tuple_members)),
                              property.pg_type.ends_with("[]"));
    }
    return std::nullopt;
}

namespace {

// Depth-first post-order over named tuples and anonymous shapes, kept on an explicit stack so
// that neither deep nesting nor long chains of named tuples can exhaust the call stack.
class Collector {
public:
    explicit Collector(const SchemaDescriptor& schema) : schema_(schema) {
        // The first declaration of a module and name is the one that counts.
        for (const auto& nt : schema.named_tuples) declared_.try_emplace({nt.module, nt.name}, &nt);
    }

    std::expected<std::vector<TupleType>, error::VexlError> run() {
        for (const auto& nt : schema_.named_tuples) {
            clear_path();
            if (auto ok = enter_nominal(nt.module, nt.name); !ok) return std::unexpected(ok.error());
            if (auto ok = drain(); !ok) return std::unexpected(ok.error());
        }
        for (const auto& type : schema_.types) {
            for (const auto& p : type.properties) {
                // Only anonymous shapes are left to do here, as the loop above has already emitted
                // the declared named tuples.
                if (p.pg_type.starts_with(kNamedTuplePrefix) || !p.tuple_members) continue;
                clear_path();
                enter_structural(*p.tuple_members, type.module);
                if (auto ok = drain(); !ok) return std::unexpected(ok.error());
            }
        }
        // Moves the result out, so run serves one call per Collector.
        return std::move(out_);
    }

private:
    // One type being expanded: next is the index of the member to look at when the frame is on top
    // again.
    struct Frame {
        const std::vector<TupleMemberDescriptor>* members;
        std::string module;
        std::string type_name;
        std::optional<std::string> named_tuple;  // the key of a named tuple frame
        std::size_t next = 0;
    };

    std::expected<void, error::VexlError> enter_nominal(std::string_view module, std::string_view name) {
        std::string key = schema::qualified_name(module, name);
        // A key already on the path means a cycle. With path X, A, B, entering A again starts the
        // chain at A's index 1 and reports A → B → A, leaving out X, which only leads to the
        // cycle.
        if (const auto on_path = path_index_.find(key); on_path != path_index_.end()) {
            std::string chain;
            for (std::size_t j = on_path->second; j < path_.size(); ++j) {
                if (j > on_path->second) chain += " \u2192 ";
                chain += path_[j];
            }
            return std::unexpected(error::VexlError::type(
                fmt::format("named tuple '{}' contains itself, through {} \u2192 {}", key, chain, key)));
        }
        std::string type_name = fmt::format("{}_t", name);
        // Tested after the cycle check; a type finished earlier is skipped, so a tuple used by
        // several others is emitted once.
        if (emitted_.contains({std::string(module), type_name})) return {};
        const auto found = declared_.find({std::string(module), std::string(name)});
        if (found == declared_.end()) return {};  // an undeclared named tuple derives nothing
        // The size before the push is the position the key is about to take in path_.
        path_index_.emplace(key, path_.size());
        path_.push_back(key);
        stack_.push_back({&found->second->members, std::string(module), std::move(type_name), std::move(key)});
        return {};
    }

    void clear_path() {
        path_.clear();
        path_index_.clear();
    }

    // Needs no path entry: a shape holds its members by value, so it can contain itself only
    // through a named tuple, and that one is on the path.
    void enter_structural(const std::vector<TupleMemberDescriptor>& members, std::string module) {
        std::string name = structural_name(members);
        // The module is part of the key, so the same shape used in two modules gives one type in
        // each.
        if (emitted_.contains({module, name})) return;
        stack_.push_back({&members, std::move(module), std::move(name), std::nullopt});
    }

    // Advances the top frame by one member at a time and emits it when none are left. For Line
    // with members a and b of type Point, Point_t is emitted on a, b finds it in emitted_, and
    // Line_t follows.
    std::expected<void, error::VexlError> drain() {
        while (!stack_.empty()) {
            Frame& top = stack_.back();
            if (top.next < top.members->size()) {
                // Refers to a member list inside the schema, not to the frame, so it stays valid
                // when stack_ grows.
                const TupleMemberDescriptor& m = (*top.members)[top.next++];
                const std::string module = top.module;  // `top` may move when a frame is pushed
                if (const auto* s = std::get_if<TupleMemberKind::Scalar>(&m.kind.value)) {
                    if (auto ref = parse_named_tuple_ref(s->pg_type)) {
                        if (auto ok = enter_nominal(ref->module, ref->name); !ok) return ok;
                    }
                } else if (const auto* nt = std::get_if<TupleMemberKind::NamedTuple>(&m.kind.value)) {
                    if (auto ok = enter_nominal(nt->module, nt->name); !ok) return ok;
                } else if (const auto* t = std::get_if<TupleMemberKind::Tuple>(&m.kind.value)) {
                    enter_structural(t->members, module);
                }
                continue;
            }
            Frame done = std::move(top);
            stack_.pop_back();
            if (done.named_tuple) {
                // Frames finish in the reverse order of their start, so the last path entry
                // belongs to this frame. The index entry goes first because its key is read from
                // path_.
                path_index_.erase(path_.back());
                path_.pop_back();
            }
            // Must come before type_name is moved into the result; the module is copied there
            // because attributes still reads it.
            emitted_.insert({done.module, done.type_name});
            out_.push_back(TupleType{
                .module = done.module,
                .name = std::move(done.type_name),
                .attributes = attributes(*done.members, done.module),
                .signature = signature(*done.members),
                .named_tuple = std::move(done.named_tuple),
            });
        }
        return {};
    }

    // Frames and declared_ hold pointers into the schema, so it must outlive the Collector and
    // stay unchanged meanwhile.
    const SchemaDescriptor& schema_;
    std::vector<TupleType> out_;
    std::set<std::pair<std::string, std::string>> emitted_;
    std::map<std::pair<std::string, std::string>, const NamedTupleDescriptor*> declared_;
    std::vector<std::string> path_;  // named tuples being expanded, outermost first
    std::unordered_map<std::string, std::size_t> path_index_;
    std::vector<Frame> stack_;
};

}  // namespace

std::expected<std::vector<TupleType>, error::VexlError> collect(const SchemaDescriptor& schema) {
    return Collector(schema).run();
}

}  // namespace tuple_type

std::string column_ddl_type(const PropertyDescriptor& property, std::string_view module) {
    if (auto composite = tuple_type::property_column_type(property, module)) return std::move(*composite);
    if (property.column_type) return *property.column_type;
    return property.pg_type;
}

}  // namespace zorva::schema
