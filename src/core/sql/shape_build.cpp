/*
 * Builds the ShapeNode trees that tell how to decode the records a statement returns, and pairs an
 * object's column texts with their nodes. Object pointers are numbered from 1 because slot 0
 * belongs to the type name, while the elements of rows and tuples are numbered from 0. A free
 * select item enters through free_item_shape, which passes single values to expr_shape_node and
 * record fields to free_field_shape_node; those two hand some kinds to each other and recurse into
 * nested rows, casts and arrays. A node finds its value by position, so the numbering here has to
 * follow the slot order of the SQL text.
 */
#include "core/sql/shape_build.hpp"

#include <unordered_map>

#include "core/error/internal_error.hpp"
#include "core/ir/present_collection.hpp"
#include "core/sql/array_source.hpp"
#include "core/sql/group.hpp"
#include "core/sql/path_select.hpp"
#include "core/sql/shape_pointer.hpp"
#include "core/stdlib/registry.hpp"

namespace zorva::sql {
namespace {

using N = ShapeNode;

bool ends_with_brackets(std::string_view t) { return t.size() >= 2 && t.ends_with("[]"); }

// The object node of a path select's (or union branch's) object result.
ShapeNode path_object(std::string name, std::size_t position, Cardinality cardinality,
                      const ir::IrPathResult::Object& object) {
    // Only the nodes of the built shape are kept here, and its column texts are dropped. The
    // pointer nodes start at 1, which leaves slot 0 free for the type name.
    return object_node(std::move(name), object.type_name, position, cardinality,
                       prepend_type(build_shape(object.shape, object.alias).nodes), object.shape);
}

// Gives null unless the select has exactly one row source and that source is schema-bound, as
// several sources offer no single shape to describe. The result points into `select` and must not
// outlive it.
const ir::IrRowSource::Bound* only_bound(const ir::IrSelect& select) {
    if (select.rows.size() != 1) return nullptr;
    return select.rows[0].get_if<ir::IrRowSource::Bound>();
}

// The array takes the name and the position in the outer record; its element is unnamed and sits
// at 0, because it is reached through the array and not through a slot.
ShapeNode object_array(std::string name, std::size_t position, const std::string& type_name,
                       const std::vector<ir::IrShapePointer>& shape, std::string_view alias) {
    return array_node(std::move(name), position,
                      object_node("", type_name, 0, Cardinality::Many, prepend_type(build_shape(shape, alias).nodes),
                                  shape));
}

// A cast to an enum type gives the enum, as a column of that type does; any other cast
// without a tuple layout (a custom scalar's type is quoted too) a plain value.
ShapeNode cast_shape_node(const ir::IrTypeCast& cast, std::string name, std::size_t position) {
    if (!cast.is_enum) return N::Scalar{std::move(name), position};
    return enum_shape_node(QualifiedPgType{pg_quoted_to_zorva(cast.pg_type), false}, std::move(name), position);
}

}  // namespace

// Gives nothing for an expression that is not a composite member or that carries no type, so
// callers can use it as a test and fall through to their next case.
std::optional<QualifiedPgType> composite_enum_field(const ir::IrExpr& expr) {
    // A member of a composite value carries a quoted type only when the member is an enum.
    const auto* field = expr.get_if<ir::IrExpr::CompositeField>();
    if (field == nullptr || !field->pg_type) return std::nullopt;
    return QualifiedPgType::of(*field->pg_type);
}

// Entry i of `columns` and entry i of `nodes` describe the same pointer, at position i + 1: three
// pointers get positions 1, 2 and 3.
BuiltShape build_shape(const std::vector<ir::IrShapePointer>& pointers, std::string_view alias) {
    BuiltShape out;
    out.columns.reserve(pointers.size());
    // The extra place lets prepend_type insert the type node without another allocation once the
    // vector is moved into it.
    out.nodes.reserve(pointers.size() + 1);
    for (std::size_t i = 0; i < pointers.size(); ++i) {
        auto [column, node] = emit_shape_pointer(pointers[i], alias, i + 1);
        out.columns.push_back(std::move(column));
        out.nodes.push_back(std::move(node));
    }
    return out;
}

// Inserting at the front shifts the vector but not the positions stored in the nodes, so the nodes
// passed in must already count from 1.
std::vector<ShapeNode> prepend_type(std::vector<ShapeNode> nodes) {
    nodes.insert(nodes.begin(), N::Scalar{"__type__", 0});
    return nodes;
}

ObjectRecord object_record(std::optional<std::string> type_text, const std::vector<ir::IrShapePointer>& shape,
                           std::string_view alias) {
    auto built = build_shape(shape, alias);
    ObjectRecord out;
    out.slots.reserve(built.columns.size() + 1);
    if (type_text) out.slots.push_back(std::move(*type_text));
    for (auto& c : built.columns) out.slots.push_back(std::move(c));
    // Moving the string out above leaves the optional engaged, so this test agrees with the
    // earlier one: the type slot and the type node are either both present or both absent.
    out.nodes = type_text ? prepend_type(std::move(built.nodes)) : std::move(built.nodes);
    return out;
}

// Looks at the first pointer alone, so an implicit id is noticed only at the head of the list.
bool has_implicit_id(const std::vector<ir::IrShapePointer>& pointers) {
    if (pointers.empty()) return false;
    const auto* s = pointers.front().get_if<ir::IrScalarPointer>();
    return s != nullptr && s->implicit_id;
}

// `shape` serves only to find the implicit id; it should be the list that `pointer_nodes` was
// built from, or the flag would describe another object.
ShapeNode object_node(std::string name, std::string_view type_name, std::size_t position, Cardinality cardinality,
                      std::vector<ShapeNode> pointer_nodes, const std::vector<ir::IrShapePointer>& shape) {
    return N::Object{std::move(name), std::string(type_name), position, cardinality, std::move(pointer_nodes),
                     has_implicit_id(shape)};
}

// The element is boxed because a ShapeNode cannot hold another ShapeNode by value.
ShapeNode array_node(std::string name, std::size_t position, ShapeNode element) {
    return N::Array{std::move(name), position, Box<ShapeNode>(std::move(element))};
}

// Shape of a value in its own right. The tests run in order, and what none of them takes goes to
// free_field_shape_node. That function sends back only kinds that return before the last line
// here, so the two cannot call each other forever; a new kind sent back needs its own case here.
ShapeNode expr_shape_node(std::string name, std::size_t position, const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    // The wrapper leaves no trace in the tree: the inner collection takes over the name and
    // position.
    if (const ir::IrExpr* built = ir::present_collection(expr)) return expr_shape_node(std::move(name), position, *built);
    if (const auto* u = expr.get_if<E::ObjectPathUnion>()) {
        if (u->branches.empty()) throw error::InternalError("a union has at least one branch");
        // The first branch speaks for the whole union. One node decodes the rows of each branch,
        // so their records need the same slots in the same order.
        const auto* object = u->branches.front().result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) error::unreachable("an object path union's branches always land on objects");
        // A union that is not multi is a single object that may be missing; a multi one becomes an
        // array with the object as its element.
        if (!u->multi) return path_object(std::move(name), position, Cardinality::Optional, *object);
        return array_node(std::move(name), position, path_object("", 0, Cardinality::Many, *object));
    }
    if (const auto* p = expr.get_if<E::ObjectPathSubquery>()) {
        const auto* object = p->path->result.get_if<ir::IrPathResult::Object>();
        if (object == nullptr) error::unreachable("an object path subquery always lands on an object");
        return path_object(std::move(name), position, Cardinality::Optional, *object);
    }
    if (const auto* row = expr.get_if<E::Row>()) {
        return row_shape_node(std::move(name), position, row->elements, row->names, row->is_free_object);
    }
    if (const auto* boxed = expr.get_if<ir::Box<ir::IrTypeCast>>()) {
        const auto& cast = **boxed;
        if (!cast.tuple_shape) return cast_shape_node(cast, std::move(name), position);
        const auto& ts = *cast.tuple_shape;
        // The exact jsonb spellings come before the bracket test, since `jsonb[]` ends in brackets
        // too and would otherwise be read as an array of composites. With a layout, `jsonb` gives
        // a NamedTuple, `jsonb[]` an array of them, `pair[]` an array of Tuples and `pair` a
        // Tuple.
        if (cast.pg_type == "jsonb") return N::NamedTuple{std::move(name), position, ts.type_name, ts.members, false};
        if (cast.pg_type == "jsonb[]") {
            return array_node(std::move(name), position, N::NamedTuple{"", 0, ts.type_name, ts.members, false});
        }
        if (ends_with_brackets(cast.pg_type)) {
            return array_node(std::move(name), position, composite_tuple_shape("", 0, ts.type_name, ts.members));
        }
        return composite_tuple_shape(std::move(name), position, ts.type_name, ts.members);
    }
    if (const auto* array = expr.get_if<E::Array>()) {
        // An empty array, or one whose first element is no row, has no tuple layout to describe
        // and goes on to the raw scalar test below.
        if (!array->elements.empty() && array->elements.front().is<E::Row>()) {
            auto node = tuple_array_shape_node(std::move(name), position, array->elements);
            if (!node) throw error::InternalError("matched as an array of rows just above");
            return std::move(*node);
        }
    }
    if (const auto* from = expr.get_if<E::ArrayFromSelect>()) {
        using S = ir::IrArraySource;
        const auto& source = *from->source;
        // Object-like sources become arrays of object nodes, built from the alias and shape of the
        // inner select.
        switch (source.kind()) {
            case S::kind_of<S::ObjectFunction>: {
                const auto& fs = *source.get_if<S::ObjectFunction>()->select;
                return object_array(std::move(name), position, fs.type_name, fs.shape, fs.alias);
            }
            case S::kind_of<S::ObjectSelect>: {
                const auto* bound = only_bound(*source.get_if<S::ObjectSelect>()->select);
                if (bound == nullptr) error::unreachable("IrArraySource::ObjectSelect is always schema-bound");
                return object_array(std::move(name), position, std::string(bound->source.row_kind.object_type_name()),
                                    bound->shape, bound->source.alias);
            }
            case S::kind_of<S::PathSelect>: {
                const auto& path = *source.get_if<S::PathSelect>()->path;
                if (const auto* object = path.result.get_if<ir::IrPathResult::Object>()) {
                    return array_node(std::move(name), position, path_object("", 0, Cardinality::Many, *object));
                }
                const auto& scalar = *path.result.get_if<ir::IrPathResult::Scalar>();
                // A path over a `text[]` column gathers values that are arrays themselves, so the
                // outer array needs a node with an element of its own. Over a `text` column one
                // Scalar stands for the whole gathered array.
                if (yields_array(scalar.value)) {
                    return array_node(std::move(name), position,
                                      aggregated_array_element(scalar.value, scalar.tuple_shape));
                }
                return N::Scalar{std::move(name), position};
            }
            case S::kind_of<S::Group>:
                // Emits the whole group and keeps only its shape, which ties this node to the
                // layout that emit_group itself writes.
                return array_node(std::move(name), position, emit_group(*source.get_if<S::Group>()->group).shape);
            default: return N::Scalar{std::move(name), position};
        }
    }
    // Rows and casts have returned above, so this takes arrays without a leading row and the two
    // jsonb accesses. RawScalar holds neither name nor position, which is why a field of a record
    // must go through free_field_shape_node instead.
    if (is_raw_scalar(expr)) return N::RawScalar{};
    return free_field_shape_node(std::move(name), position, expr);
}

// Shape of a value that fills one slot of a free object or tuple, and the fallback of
// expr_shape_node. It looks for an enum type behind columns, literals, members and sub-selects;
// whatever stays unrecognised ends as a Scalar that still has its name and position.
ShapeNode free_field_shape_node(std::string name, std::size_t position, const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    if (const ir::IrExpr* built = ir::present_collection(expr)) {
        return free_field_shape_node(std::move(name), position, *built);
    }
    if (const auto* array = expr.get_if<E::Array>()) {
        // `name` is copied, not moved: an array without a leading row gives no node, and the
        // Scalar at the end still needs the name.
        if (auto node = tuple_array_shape_node(name, position, array->elements)) return std::move(*node);
    } else if (const auto* from = expr.get_if<E::ArrayFromSelect>()) {
        using S = ir::IrArraySource;
        const auto k = from->source->kind();
        // These are the source kinds with a case of their own in expr_shape_node. A kind that
        // gains a case there must be listed here too, or as a field it would still be read as a
        // plain Scalar.
        if (k == S::kind_of<S::ObjectFunction> || k == S::kind_of<S::ObjectSelect> ||
            k == S::kind_of<S::PathSelect> || k == S::kind_of<S::Group>) {
            return expr_shape_node(std::move(name), position, expr);
        }
    } else if (expr.is<E::ObjectPathUnion>() || expr.is<E::ObjectPathSubquery>()) {
        return expr_shape_node(std::move(name), position, expr);
    } else if (const auto* sub = expr.get_if<E::ObjectSubquery>()) {
        const auto* bound = only_bound(*sub->select);
        if (bound == nullptr) error::unreachable("an object subquery is always schema-bound");
        return object_node(std::move(name), bound->source.row_kind.object_type_name(), position, Cardinality::Optional,
                           prepend_type(build_shape(bound->shape, bound->source.alias).nodes), bound->shape);
    } else if (const auto* row = expr.get_if<E::Row>()) {
        return row_shape_node(std::move(name), position, row->elements, row->names, row->is_free_object);
    } else if (const auto* cast = expr.get_if<ir::Box<ir::IrTypeCast>>(); cast && (*cast)->tuple_shape) {
        // A value cast to a tuple type keeps its members' names and types in a
        // free object or a tuple as it does alone, where a plain field read
        // the named tuple as an anonymous one.
        return expr_shape_node(std::move(name), position, expr);
    } else if (const auto* cast = expr.get_if<ir::Box<ir::IrTypeCast>>()) {
        // Only casts without a tuple layout get here, since the branch above takes the others; the
        // enum flag then decides between Enum and Scalar.
        return cast_shape_node(**cast, std::move(name), position);
    } else if (const auto* lit = expr.get_if<E::EnumLiteral>()) {
        return enum_shape_node(QualifiedPgType{pg_quoted_to_zorva(lit->pg_type), false}, std::move(name), position);
    } else if (const auto* col = expr.get_if<E::ColumnRef>()) {
        // A column whose type is not recognised falls out of the chain and ends as a Scalar.
        if (auto type = QualifiedPgType::of(col->pg_type)) return enum_shape_node(*type, std::move(name), position);
    } else if (auto type = composite_enum_field(expr)) {
        return enum_shape_node(*type, std::move(name), position);
    } else if (const auto* path = expr.get_if<E::PathSubquery>()) {
        // `x := .o.mood`: a member of a tuple-valued property, read in a sub-select.
        if (const auto* scalar = path->path->result.get_if<ir::IrPathResult::Scalar>()) {
            if (auto member = composite_enum_field(scalar->value)) return enum_shape_node(*member, std::move(name), position);
        }
    }
    // The sub-select counts as an enum only with one bound source and one scalar pointer of such a
    // type. With two pointers no single type speaks for the value, so it stays a Scalar.
    if (const auto* sub = expr.get_if<E::Subquery>()) {
        if (const auto* bound = only_bound(*sub->select); bound != nullptr && bound->shape.size() == 1) {
            if (const auto* s = bound->shape.front().get_if<ir::IrScalarPointer>()) {
                if (auto type = QualifiedPgType::of(s->pg_type)) {
                    return enum_shape_node(*type, std::move(name), position);
                }
            }
        }
    }
    return N::Scalar{std::move(name), position};
}

// Elements count from 0, as a row has no type slot: a row of two gives children at 0 and 1, where
// an object's pointers would be at 1 and 2.
ShapeNode row_shape_node(std::string name, std::size_t position, const std::vector<ir::IrExpr>& elements,
                         const std::optional<std::vector<std::string>>& names, bool free_object) {
    std::vector<ShapeNode> children;
    children.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // A name list shorter than the row leaves the remaining elements unnamed instead of
        // reading past its end.
        std::string element_name = names && i < names->size() ? (*names)[i] : std::string();
        children.push_back(free_field_shape_node(std::move(element_name), i, elements[i]));
    }
    // A free object is an Object without a type name, and its field names live on the children; a
    // tuple carries its list of names as well.
    if (free_object) {
        return N::Object{std::move(name), std::nullopt, position, Cardinality::Many, std::move(children), false};
    }
    return N::Tuple{std::move(name), position, std::move(children), names, std::nullopt};
}

// Gives nothing for an empty list or one that does not start with a row, and the caller then picks
// another shape. Otherwise the first row's layout stands for all the elements, so rows of
// differing layout would be decoded as the first one.
std::optional<ShapeNode> tuple_array_shape_node(std::string name, std::size_t position,
                                                const std::vector<ir::IrExpr>& elements) {
    if (elements.empty()) return std::nullopt;
    const auto* first = elements.front().get_if<ir::IrExpr::Row>();
    if (first == nullptr) return std::nullopt;
    return array_node(std::move(name), position,
                      row_shape_node("", 0, first->elements, first->names, first->is_free_object));
}

ShapeNode composite_tuple_shape(std::string name, std::size_t position, std::optional<std::string> type_name,
                                const std::vector<JsonMember>& members) {
    std::vector<ShapeNode> elements;
    elements.reserve(members.size());
    // Names are all or nothing. For the keys x, none, y the list gets x, is dropped at the second
    // member, and stays dropped at the third because of the `names` test, which also keeps
    // push_back off an empty optional. A tuple with no members keeps an empty list.
    std::optional<std::vector<std::string>> names(std::in_place);
    for (std::size_t i = 0; i < members.size(); ++i) {
        elements.push_back(composite_member_shape(i, members[i]));
        if (names && members[i].key) {
            names->push_back(*members[i].key);
        } else {
            names.reset();
        }
    }
    return N::Tuple{std::move(name), position, std::move(elements), std::move(names), std::move(type_name)};
}

// Members are unnamed because their keys are held in the enclosing tuple's name list. A tuple
// inside a tuple recurses and starts its own positions at 0.
ShapeNode composite_member_shape(std::size_t position, const JsonMember& member) {
    if (const auto* e = std::get_if<JsonMemberKind::Enum>(&member.kind.node)) return N::Enum{"", position, e->enum_type};
    if (const auto* t = std::get_if<JsonMemberKind::Tuple>(&member.kind.node)) {
        return composite_tuple_shape("", position, t->type_name, t->members);
    }
    return N::Scalar{"", position};
}

ShapeNode enum_shape_node(const QualifiedPgType& type, std::string name, std::size_t position) {
    // `type.name` is the name of the element type in both cases; for an array the name and
    // position move to the outer node.
    if (!type.is_array) return N::Enum{std::move(name), position, type.name};
    return array_node(std::move(name), position, N::Enum{"", 0, type.name});
}

// The item is the root of its tree, so its node has an empty name and position 0. `ctes` is needed
// only to resolve an item that passes a CTE's rows through.
ShapeNode free_item_shape(const ir::IrFreeExpr& free, const std::vector<ir::IrCteDef>& ctes) {
    using F = ir::IrFreeExpr;
    switch (free.kind()) {
        case F::kind_of<F::Scalar>: {
            const auto& value = free.get_if<F::Scalar>()->value;
            if (const auto* cast = value.get_if<ir::Box<ir::IrTypeCast>>()) {
                // This has to come before expr_shape_node, which would turn the same cast into a
                // plain Scalar. A jsonb cast with a tuple layout is left to it and becomes a
                // NamedTuple.
                if ((*cast)->pg_type == "jsonb" && !(*cast)->tuple_shape) return N::JsonScalar{};
            }
            return expr_shape_node("", 0, value);
        }
        case F::kind_of<F::FreeObject>:
        case F::kind_of<F::NamedTupleRow>: {
            // Both kinds hold name and value pairs and share the same children from 0 up; they
            // part only at the end, as an untyped Object or as a Tuple with a name list.
            const auto& fields = free.kind() == F::kind_of<F::FreeObject> ? free.get_if<F::FreeObject>()->fields
                                                                            : free.get_if<F::NamedTupleRow>()->fields;
            std::vector<ShapeNode> children;
            children.reserve(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                children.push_back(free_field_shape_node(fields[i].first, i, fields[i].second));
            }
            if (free.kind() == F::kind_of<F::FreeObject>) {
                return N::Object{"", std::nullopt, 0, Cardinality::Many, std::move(children), false};
            }
            std::vector<std::string> names;
            names.reserve(fields.size());
            for (const auto& f : fields) names.push_back(f.first);
            return N::Tuple{"", 0, std::move(children), std::move(names), std::nullopt};
        }
        case F::kind_of<F::Tuple>: {
            const auto& elements = free.get_if<F::Tuple>()->elements;
            std::vector<ShapeNode> children;
            children.reserve(elements.size());
            for (std::size_t i = 0; i < elements.size(); ++i) children.push_back(free_field_shape_node("", i, elements[i]));
            return N::Tuple{"", 0, std::move(children), std::nullopt, std::nullopt};
        }
        case F::kind_of<F::CtePassthrough>: {
            const auto& name = free.get_if<F::CtePassthrough>()->cte;
            for (const auto& cte : ctes) {
                if (cte.name != name) continue;
                // The path select is emitted in full and only its shape is used, so the
                // passed-through rows are decoded just as the CTE's own statement lays them out.
                if (const auto* path = cte.stmt.get_if<ir::IrPathSelect>()) return emit_path_select(*path).shape;
                if (const auto* select = cte.stmt.get_if<ir::IrSelect>()) {
                    if (!select->rows.empty()) {
                        if (const auto* first = select->rows.front().get_if<ir::IrFreeExpr>()) {
                            // The first item stands for the whole select. The call follows a chain
                            // of CTEs that pass each other's rows on, and it ends only if that
                            // chain has no cycle.
                            return free_item_shape(*first, ctes);
                        }
                    }
                }
                // The first CTE of that name settles the matter; if its statement offers no shape,
                // the item falls back to a Scalar.
                break;
            }
            return N::Scalar{"", 0};
        }
        default: return N::Scalar{"", 0};  // AssertSet
    }
}

bool is_raw_scalar(const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    // An array or tuple there only when its elements are reads as the one it is.
    if (const ir::IrExpr* built = ir::present_collection(expr)) return is_raw_scalar(*built);
    if (const auto* boxed = expr.get_if<ir::Box<ir::IrTypeCast>>()) {
        const auto& cast = **boxed;
        // Plain jsonb is raw with or without a tuple layout. Other casts are raw only with a
        // layout and no brackets: `pair` with a layout is, `pair[]` and an enum are not.
        if (cast.pg_type == "jsonb") return true;
        return cast.tuple_shape.has_value() && !ends_with_brackets(cast.pg_type);
    }
    if (const auto* array = expr.get_if<E::Array>()) {
        // The emptiness test comes first because front() on an empty vector is undefined. An array
        // of rows is not raw, as its elements have a shape of their own.
        return array->elements.empty() || !array->elements.front().is<E::Row>();
    }
    return expr.is<E::Row>() || expr.is<E::JsonbField>() || expr.is<E::JsonbIndex>();
}

// Judges by the type's `[]` suffix where the expression carries a type, and by its kind for array
// expressions. A CTE reference or loop variable without a type counts as not an array, as do the
// remaining kinds.
bool yields_array(const ir::IrExpr& expr) {
    using E = ir::IrExpr;
    switch (expr.kind()) {
        case E::kind_of<E::ColumnRef>: return ends_with_brackets(expr.get_if<E::ColumnRef>()->pg_type);
        case E::kind_of<E::FnParam>: return ends_with_brackets(expr.get_if<E::FnParam>()->pg_type);
        case E::kind_of<ir::Box<ir::IrTypeCast>>:
            return ends_with_brackets((*expr.get_if<ir::Box<ir::IrTypeCast>>())->pg_type);
        case E::kind_of<E::CteRef>: {
            const auto& t = expr.get_if<E::CteRef>()->pg_type;
            return t && ends_with_brackets(*t);
        }
        case E::kind_of<E::ForVar>: {
            const auto& t = expr.get_if<E::ForVar>()->pg_type;
            return t && ends_with_brackets(*t);
        }
        case E::kind_of<E::Array>:
        case E::kind_of<E::ArrayFromSelect>: return true;
        default: return false;
    }
}

bool yields_jsonb(std::string_view fn_name) {
    // The catalogue never changes once built: the answers for every name are
    // worked out once, on first use.
    static const std::unordered_map<std::string_view, bool> answers = [] {
        // The keys are views of the registry's own names, so the map relies on those strings
        // staying in place.
        std::unordered_map<std::string_view, bool> m;
        for (const auto& fn : stdlib::registry()) {
            // A set of JSON values gives one JSON value per row.
            const auto& type = fn.return_type;
            const bool json = type.kind() == stdlib::ZorvaType::Kind::Json ||
                              (type.kind() == stdlib::ZorvaType::Kind::Set &&
                               type.element().kind() == stdlib::ZorvaType::Kind::Json);
            auto [it, fresh] = m.try_emplace(fn.name, json);
            // Entries that share a name are joined with "and": if one returns JSON and another
            // text, the name answers false, because the name alone cannot tell which of them was
            // called.
            if (!fresh) it->second = it->second && json;
        }
        return m;
    }();
    const auto it = answers.find(fn_name);
    // A name that the registry does not hold answers false.
    return it != answers.end() && it->second;
}

}  // namespace zorva::sql
