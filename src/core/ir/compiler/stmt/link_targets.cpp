// The objects a link may be given: those the rows of its target can hold. A link
// to a type read from its own table alone (no `bases` names it) keeps a foreign
// key to that table; one to a type read over its implementors keeps none, and
// reads back only the implementors' rows. An object stored elsewhere would be
// refused by the server in the first case and lost on read in the second.
#include <fmt/format.h>

#include <algorithm>

#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/schema_index.hpp"
#include "core/ir/compiler/stmt/link_targets.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

using Source = ir::IrMultiLinkValueSource;

// The comparison is exact and case-sensitive, so both sides must be spelled as
// schema::qualified_name writes them.
bool names(const std::vector<std::string>& list, std::string_view qualified) {
    return std::ranges::find(list, qualified) != list.end();
}

// The type of the objects a path select reaches; none for one that reaches values.
const std::string* path_object_type(const ir::IrPathSelect& path) {
    const auto* object = path.result.get_if<ir::IrPathResult::Object>();
    // The result points into `path`, so it is good only while the path lives; key_object_types and
    // value_object_types copy the name out at once.
    return object != nullptr ? &object->type_name : nullptr;
}

}  // namespace

// The result points into `select` and must not outlive it. The number of row sources is tested
// first, so a select of zero or several rows gives none before its source is looked at.
const ir::RowKind* selected_keys_kind(const ir::IrSelect& select, bool whole_rows) {
    const auto* bound = select.rows.size() == 1 ? select.rows.front().get_if<ir::IrRowSource::Bound>() : nullptr;
    if (bound == nullptr) return nullptr;
    switch (bound->source.row_kind.kind()) {
    case ir::RowKind::kind_of<ir::RowKind::JunctionRows>: return nullptr;
    default: break;
    }
    // An empty shape passes this test, since all_of holds for no elements. A shape of `id` alone
    // counts as keys; one of `id` and `name` fails on `name` and gives a kind only with
    // `whole_rows`.
    const bool keys = std::ranges::all_of(bound->shape, [](const ir::IrShapePointer& pointer) {
        const auto* scalar = pointer.get_if<ir::IrScalarPointer>();
        return scalar != nullptr && scalar->column == "id";
    });
    return keys || whole_rows ? &bound->source.row_kind : nullptr;
}

// Gives the qualified names of the types whose tables hold the objects of `type`, which may or may
// not include `type` itself. Both sides of a link check are reduced to such lists, so that they
// are compared by where rows are stored and not by the declared hierarchy.
std::vector<std::string> Compiler::stored_types(const schema::TypeDescriptor& type) const {
    std::vector<std::string> out;
    if (type.abstract_ && type.materialized) {
        // An interface's view unions the tables of the types that name it
        // among their interfaces, and no other.
        const std::string qualified = schema::qualified_name(type);
        // Abstract types are skipped because only concrete names belong in the result. The match
        // is on the names a type lists itself, so an interface reached only through another
        // interface is not found here.
        for (const auto& t : schema.types) {
            if (!t.abstract_ && names(t.interfaces, qualified)) out.push_back(schema::qualified_name(t));
        }
    } else if (type.abstract_ || has_subtypes(type)) {
        // This branch takes an abstract type that is not materialized, or a concrete one with
        // subtypes. The index alone decides who is listed, so nothing is added for `type` here.
        for (const auto& implementor : schema_index(schema).implementors_of(schema::qualified_name(type))) {
            out.push_back(implementor.type_name);
        }
    } else {
        out.push_back(schema::qualified_name(type));
    }
    return out;
}

// Passes in silence when the expression is not a union of objects or the common type is unknown to
// the schema. Otherwise two things must hold: one branch is the common type's own table, and each
// branch's rows are stored where that type is read. For common type Person, the branches Person
// and Employee pass if Employee is among Person's stored types; Employee and Manager fail, as no
// branch is Person itself.
void Compiler::refuse_union_read_as(const parse::Expr& union_expr, std::string_view common) {
    const auto branches = object_union_branches(union_expr);
    if (!branches) return;
    const auto common_at = schema_index(schema).find_qualified(common);
    if (!common_at) return;
    const std::vector<std::string> read = stored_types(schema.types[*common_at]);
    // The common type's own rows are one branch, and hold every other branch's.
    bool own = false;
    bool held = true;
    for (const auto& [name, from] : *branches) {
        // A branch that reads anything but a table may carry only some of a type's rows, so
        // reading the common type in its place could bring in others. It therefore counts as not
        // held.
        const bool table = std::holds_alternative<ir::IrSource::Table>(from);
        if (name == common && table) own = true;
        const auto at = schema_index(schema).find_qualified(name);
        if (!table || !at) {
            held = false;
            // Skipping ahead also keeps `at` from being dereferenced below when the name was not
            // found.
            continue;
        }
        // `held` can only go from true to false, so one type stored outside `read` settles the
        // answer whatever the later branches are.
        for (const auto& concrete : stored_types(schema.types[*at])) held = held && names(read, concrete);
    }
    if (own && held) return;
    fail(type_err(fmt::format("a union read as one link value is read from the rows of '{}', which are not the "
                              "union's; bind the union with `with` and assign the binding",
                              common)));
}

// Looks a CTE up by its SQL name, first among the definitions already written to the output and
// then among the bindings in scope. The pointer leads into those containers, so it should be used
// before more CTEs are added.
const ir::RowKind* Compiler::cte_rows_type(std::string_view cte) const {
    for (const auto* defs : {&output.nested_dml_ctes, &output.cte_defs}) {
        const auto at = std::ranges::find_if(*defs, [&](const ir::IrCteDef& def) { return def.name == cte; });
        if (at != defs->end()) return &at->row_kind;
    }
    // Reached only when neither output list has the name. A binding that is not a CTE has no row
    // kind to give and ends in null.
    if (const Binding* bound = scopes.find_cte(cte); bound != nullptr && bound->cte() != nullptr) {
        return &bound->cte()->type;
    }
    return nullptr;
}

// Collects the type of each object the key may turn out to be, following the expression down to
// the places that read rows. A form not handled here adds nothing, which leaves it unchecked and
// not refused. The same type may be added twice; check_link_targets copes with that.
void Compiler::key_object_types(const ir::IrExpr& key, std::vector<std::string>& out) const {
    using E = ir::IrExpr;
    auto add = [&](const ir::RowKind* rows) {
        if (const std::string* type = rows != nullptr ? rows->objects() : nullptr) out.push_back(*type);
    };
    auto add_type = [&](const std::string* type) {
        if (type != nullptr) out.push_back(*type);
    };
    // For a hoisted statement, compile_link_subquery builds a column whose alias is the CTE's own
    // name, which is why the alias can be looked up as one. Columns other than `id` say nothing of
    // the row's type.
    if (const auto* col = key.get_if<E::ColumnRef>(); col != nullptr && col->column == "id") {
        add(cte_rows_type(col->alias));
    } else if (const auto* ref = key.get_if<E::CteRef>(); ref != nullptr && !ref->scalar) {
        // A scalar reference reads a value and not a row, so it names no object type.
        add(cte_rows_type(ref->name));
    } else if (const auto* sub = key.get_if<E::Subquery>()) {
        add(selected_keys_kind(*sub->select));
    } else if (const auto* sub = key.get_if<E::ScalarSubquery>()) {
        add(selected_keys_kind(*sub->select));
    } else if (const auto* sub = key.get_if<E::ObjectSubquery>()) {
        add(selected_keys_kind(*sub->select));
    } else if (const auto* sub = key.get_if<E::ObjectPathSubquery>()) {
        add_type(path_object_type(*sub->path));
    } else if (const auto* sub = key.get_if<E::PathSubquery>()) {
        add_type(path_object_type(*sub->path));
    } else if (const auto* var = key.get_if<E::ForVar>()) {
        add_type(loop_object_type(var->name));
    } else if (const auto* from = key.get_if<E::ArrayFromSelect>()) {
        if (const auto* rows = from->source->get_if<ir::IrArraySource::Select>()) add(selected_keys_kind(rows->select));
        if (const auto* rows = from->source->get_if<ir::IrArraySource::ObjectSelect>()) {
            add(selected_keys_kind(*rows->select));
        }
    } else if (const auto* op = key.get_if<ir::Box<ir::IrBinOp>>(); op != nullptr && (*op)->op == parse::BinOpKind::Coalesce) {
        // Either operand may supply the stored key, so both must fit the link. With a Person on
        // the left and a Robot on the right, `out` receives both names and each is checked.
        key_object_types((*op)->left, out);
        key_object_types((*op)->right, out);
    } else if (const auto* branches = key.get_if<ir::Box<ir::IrIfElse>>()) {
        // The condition only picks a branch and never becomes the key, so it is left out.
        key_object_types((*branches)->if_, out);
        key_object_types((*branches)->else_, out);
    } else if (const auto* call = key.get_if<ir::IrFunctionCall>()) {
        // The checks hand on the objects they are given.
        const bool passes_on = call->name == "assert_exists" || call->name == "assert_single" ||
                               call->name == "assert_distinct";
        // compile_link_key turns a union into a call of this name, so each argument is one branch
        // of that union and has to be followed.
        if (!call->schema && call->name == "coalesce") {
            for (const auto& arg : call->args) key_object_types(arg, out);
        } else if (passes_on && !call->args.empty()) {
            key_object_types(call->args.front(), out);
        }
    }
}

// The counterpart of key_object_types for multi-link values. It goes down through unions and
// assertions to the sources that read rows, and a union contributes the types of both its sides.
void Compiler::value_object_types(const ir::IrMultiLinkValues& values, std::vector<std::string>& out) const {
    const auto& source = values.source;
    auto add = [&](const ir::RowKind* rows) {
        if (const std::string* type = rows != nullptr ? rows->objects() : nullptr) out.push_back(*type);
    };
    auto add_type = [&](const std::string* type) {
        if (type != nullptr) out.push_back(*type);
    };
    if (const auto* ref = source.get_if<Source::CteRef>()) {
        add(cte_rows_type(ref->cte));
    } else if (const auto* select = source.get_if<Source::Select>()) {
        add(selected_keys_kind(*select->select));
    } else if (const auto* path = source.get_if<Source::PathSelect>()) {
        add_type(path_object_type(*path->path));
    } else if (const auto* fn = source.get_if<Source::Function>()) {
        add_type(&fn->select->type_name);
    } else if (const auto* both = source.get_if<Source::Union>()) {
        value_object_types(*both->left, out);
        value_object_types(*both->right, out);
    } else if (const auto* asserted = source.get_if<Source::Asserted>()) {
        value_object_types(*asserted->inner, out);
    }
}

// Fails on the first given type with a storage place outside the target's. Types the schema does
// not know, on either side, are passed over, so an empty `given` is accepted. If the target is
// stored as A and B and a given type as A and C, then A passes and C raises the error.
void Compiler::check_link_targets(std::span<const std::string> given, const schema::TypeDescriptor& owner,
                                  std::string_view link, std::string_view target) const {
    const SchemaIndex& index = schema_index(schema);
    const auto target_at = index.find_qualified(target);
    if (!target_at) return;
    const schema::TypeDescriptor& to = schema.types[*target_at];
    const std::vector<std::string> held = stored_types(to);
    for (const auto& name : given) {
        // The target's own type fits by definition, so the common case needs no lookup.
        if (name == target) continue;
        const auto given_at = index.find_qualified(name);
        if (!given_at) continue;
        const schema::TypeDescriptor& type = schema.types[*given_at];
        // Every storage place of the given type has to be covered, since the statically known type
        // does not tell which of them a row will come from.
        for (const auto& concrete : stored_types(type)) {
            if (names(held, concrete)) continue;
            std::string message = fmt::format("cannot assign a value of type '{}' to link '{}' of {}, which is of type '{}'",
                                              name, link, schema::qualified_name(owner), target);
            // Named as a supertype, but stored where the target's rows are not read.
            if (is_or_implements(type, target)) {
                // Without this addition the message would read as a contradiction, since the
                // value's type does count as the target's subtype.
                message += fmt::format(": '{}' objects are not among its rows (only a type that lists '{}' in `bases` "
                                       "is stored as one of its objects)",
                                       concrete, target);
            }
            fail(type_err(std::move(message)));
        }
    }
}

// Checks a single-link key after it is compiled. A key whose object types cannot be told gives an
// empty list and passes.
void Compiler::check_link_key(const ir::IrExpr& key, const schema::TypeDescriptor& owner, std::string_view link,
                              std::string_view target) const {
    std::vector<std::string> given;
    key_object_types(key, given);
    check_link_targets(given, owner, link, target);
}

// Does for the rows of a multi-link what check_link_key does for one key; both share the final
// comparison, so their error messages agree.
void Compiler::check_link_values(const ir::IrMultiLinkValues& values, const schema::TypeDescriptor& owner,
                                 std::string_view link, std::string_view target) const {
    std::vector<std::string> given;
    value_object_types(values, given);
    check_link_targets(given, owner, link, target);
}

}  // namespace zorva::compiler
