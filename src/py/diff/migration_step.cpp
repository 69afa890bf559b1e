/*
 * Presents one migration step to Python, with its own data as attributes and the answers that
 * depend on a schema or on overrides as methods. The step's key is a variant that tells which
 * object the step concerns. For table keys the methods search the schema they are given for the
 * matching object type, so one step can give different answers for different schemas.
 */
#include "py/diff/migration_step.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "core/diff/python_snippet.hpp"
#include "py/bind/bind.hpp"
#include "py/diff/arguments.hpp"
#include "py/frame/registry.hpp"

namespace zorva::py {
namespace {

using diff::OpKey;
using Step = diff::MigrationStep;

constexpr std::string_view kStepDoc =
    "One step of a migration: the DDL of one schema object, in emission order, with the question\n"
    "to put to the user about it and the values the user must supply before it can run.";

const Signature kQualifiedName{"qualified_name($self, schema)"};
const Signature kImplements{"implements($self, schema)"};
const Signature kResolvedDdl{"resolved_ddl($self, overrides)"};
const Signature kPythonSnippet{"python_snippet($self, schema)"};

// The first object type whose module and physical table the key names.
const schema::TypeDescriptor* table_type(const schema::SchemaDescriptor& schema, std::string_view module,
                                         std::string_view table) {
    // Both parts must match, as two modules may use the same table name. The pointer returned
    // looks into schema.types and is good only while that vector lives unchanged.
    for (const auto& type : schema.types) {
        if (type.module == module && type.table == table) return &type;
    }
    return nullptr;
}

std::optional<std::string> qualified_name(PyObject* self, const CallArgs& call) {
    auto [schema] = kQualifiedName.bind(call, diff_args::schema);
    // The lambda is compiled once for each kind of key, and if constexpr drops the branches that
    // do not fit, so a branch may use members other kinds lack. The stated return type lets
    // branches return a string or nullopt.
    return std::visit(
        [&](const auto& key) -> std::optional<std::string> {
            using K = std::decay_t<decltype(key)>;
            if constexpr (std::is_same_v<K, OpKey::Module>) {
                return key.module;
            } else if constexpr (std::is_same_v<K, OpKey::TupleTypeRebuild>) {
                // This kind of step gives None whatever the schema holds.
                return std::nullopt;
            } else if constexpr (std::is_same_v<K, OpKey::Table> || std::is_same_v<K, OpKey::ForeignKey>) {
                // These keys carry a table name, not a type name, so the type has to be looked up.
                // With a type Post in module blog stored in table post, the key (blog, post) gives
                // blog::Post.
                const auto* type = table_type(schema->schema, key.module, key.table);
                // The given schema may have no type for the table, for example when the step drops
                // a type the target no longer has.
                if (type == nullptr) return std::nullopt;
                return schema::qualified_name(*type);
            } else {
                // The remaining kinds of key all land here, so a kind added to the variant
                // compiles only if schema::qualified_name accepts it or it gets a branch above.
                return schema::qualified_name(key);
            }
        },
        MigrationStepType::value(self).key.value);
}

std::vector<std::string> implements(PyObject* self, const CallArgs& call) {
    auto [schema] = kImplements.bind(call, diff_args::schema);
    // get_if gives null for other kinds of key. A foreign key step therefore gets an empty list,
    // although qualified_name finds a type for it.
    const auto* key = std::get_if<OpKey::Table>(&MigrationStepType::value(self).key.value);
    if (key == nullptr) return {};
    const auto* type = table_type(schema->schema, key->module, key->table);
    // A table without a type in this schema also gives an empty list, so callers can loop over the
    // result without testing for None.
    if (type == nullptr) return {};
    return type->interfaces;
}

Ref resolved_ddl(PyObject* self, const CallArgs& call) {
    auto [overrides] = kResolvedDdl.bind(call, diff_args::overrides);
    // An empty dict is allowed and leaves each placeholder to its default. The result has the same
    // shape as the ddl attribute, so callers can handle both alike.
    return diff_args::operations(MigrationStepType::value(self).resolved_ddl(overrides));
}

std::optional<std::string> python_snippet(PyObject* self, const CallArgs& call) {
    auto [schema] = kPythonSnippet.bind(call, diff_args::schema);
    // Passes the whole step on, not just its key; an empty optional reaches Python as None.
    return zorva::python_snippet::python_snippet_for_step(MigrationStepType::value(self), schema->schema);
}

Ref required_input(const Step& step) {
    // A step that needs nothing from the user gives an empty list. Callers unpack the four items
    // by position, so their order is part of the interface.
    return list_of(step.required_input, [](const diff::RequiredInput& in) {
        return diff_args::tuple(to_python(in.placeholder), to_python(in.prompt), to_python(in.default_expr),
                                to_python(in.type_name));
    });
}

}  // namespace

void add_migration_step_class(PyObject* module) {
    // The lists behind ddl and required_input are built anew on each read, so changing one in
    // Python leaves the step as it was.
    static const ClassSpec spec{
        .doc = kStepDoc,
        .new_function = nullptr,
        .attributes =
            {
                attribute<MigrationStepClass, [](const Step& s) { return s.prompt; }>("prompt",
                                                                                     "The question about the step."),
                attribute<MigrationStepClass, [](const Step& s) { return diff::verb_text(s.verb); }>(
                    "verb", "\"create\", \"alter\", \"drop\" or \"rename\"."),
                attribute<MigrationStepClass, [](const Step& s) { return s.object_desc; }>("object_desc",
                    "The step's object as the prompt names it."),
                attribute<MigrationStepClass, [](const Step& s) { return diff_args::operations(s.ops); }>(
                    "ddl", "List of (sql, non_transactional), placeholders unresolved."),
                attribute<MigrationStepClass, &required_input>(
                    "required_input", "List of (placeholder, prompt, default_expr, type_name)."),
                attribute<MigrationStepClass, [](const Step& s) { return s.key.kind(); }>("kind",
                    "The kind of object: \"module\", \"scalar\", \"tuple_type\", \"table\", \"function\", \"view\" "
                    "or \"foreign_key\"."),
            },
        .methods =
            {
                method<&qualified_name>(kQualifiedName,
                                        "The step's object as module::Name, the module of a module step, or None."),
                method<&implements>(kImplements, "The interfaces of a table step's object type."),
                method<&resolved_ddl>(kResolvedDdl,
                                      "The DDL with each placeholder replaced by its override or its default."),
                method<&python_snippet>(kPythonSnippet,
                                        "The Python declaration of the step's object in `schema`, or None."),
            },
    };
    add_class<MigrationStepClass>(module, spec);
}

}  // namespace zorva::py
