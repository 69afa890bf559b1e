// SchemaDescriptor: the whole schema handed to the compile, export, validation
// and diff functions, and its JSON form.
#include "core/schema/schema_json.hpp"
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <string>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

using SchemaObject = Class<SchemaDescriptorClass>;

// Turns Python arguments or saved JSON text into a Schema, which pairs the C++ record with a tag
// map that starts empty, and exposes the result to Python as one class. The constructor and
// from_json both check the outcome of building the record, raise ValueError on failure, and pass a
// good record through wrap_record. The methods then read that record in place from the Python
// object, and the heavy JSON work runs with the GIL released. The tag map is derived from the
// record's types on the first lookup, so the record must not change after that.
const Signature kSchemaNew{
    "SchemaDescriptor(*, types=None, scalars=None, enums=None, named_tuples=None, globals=None, functions=None, "
    "aliases=None, channels=None)"};

constexpr std::string_view kSchemaDoc =
    "An opaque schema value, built by the Python schema registry from the descriptor classes and passed to the "
    "compile, export, validation and diff functions. Treat it as immutable: after a schema change, build a new "
    "one instead.";

// Shared last step of make_schema and from_json. The map is left empty because it can be derived
// from the types, so a schema that never sees a tag lookup doesn't pay for building it.
Schema wrap_record(rec::SchemaDescriptor schema) {
    return Schema{.schema = std::move(schema), .type_names_by_tag = {}};
}

// The converters passed to bind follow the parameter order of kSchemaNew, and the names on the
// left repeat it. A new parameter therefore has to go in at the same position in the signature,
// the names and the converters, and then into the SchemaLists below.
Schema make_schema(const CallArgs& call) {
    auto [types, scalars, enums, named_tuples, globals, functions, aliases, channels] = kSchemaNew.bind(
        call, opt(seq(value_of<TypeDescriptorClass>)), opt(seq(value_of<ScalarDescriptorClass>)),
        opt(seq(value_of<EnumDescriptorClass>)), opt(seq(value_of<NamedTupleDescriptorClass>)),
        opt(seq(value_of<GlobalDescriptorClass>)), opt(seq(value_of<FunctionDescriptorClass>)),
        opt(seq(value_of<AliasDescriptorClass>)), opt(seq(value_of<ChannelDescriptorClass>)));
    // A list that was omitted or given as None becomes an empty list here, so the record does not
    // distinguish "not given" from "none of these". SchemaDescriptor() with no arguments asks for
    // a schema of eight empty lists.
    auto schema = rec::SchemaDescriptor::make(rec::SchemaLists{
        .types = or_empty(std::move(types)),
        .scalars = or_empty(std::move(scalars)),
        .enums = or_empty(std::move(enums)),
        .named_tuples = or_empty(std::move(named_tuples)),
        .globals = or_empty(std::move(globals)),
        .functions = or_empty(std::move(functions)),
        .aliases = or_empty(std::move(aliases)),
        .channels = or_empty(std::move(channels)),
    });
    // Only tuple members nested too deep to be read back fail here: those of a
    // property that would fit a named tuple (TupleMember refuses deeper ones).
    if (!schema) raise_value_error(schema.error());
    // Dereferencing is valid only because the error branch above leaves the function. The record
    // is moved out, not copied, as the local result is not used again.
    return wrap_record(std::move(*schema));
}

// The reference points into the Python object itself, so it is valid only while that object is
// alive. Use it within the call that received self and don't store it.
const rec::SchemaDescriptor& record_of(PyObject* self) { return SchemaObject::value(self).schema; }

// ---- methods ------------------------------------------------------------------

const Signature kGlobals{"globals($self)"};
constexpr std::string_view kGlobalsDoc =
    "Return global descriptors as a list of dicts for the REPL and client.\n"
    "Each dict has keys: name, module, qualified_name, scalar_type, required, computed.";

// Builds new dicts on each call, so a caller may edit them without touching the schema. The
// "computed" entry only says whether the global has an expression: one with an expression gives
// True, and the expression itself is not included.
Ref globals_of(PyObject* self, const CallArgs& call) {
    kGlobals.bind(call);
    return list_of(record_of(self).globals, [](const rec::GlobalDescriptor& g) {
        Ref dict = Ref::checked(PyDict_New());
        const auto set = [&](const char* key, const Ref& value) {
            check(PyDict_SetItemString(dict.get(), key, value.get()));
        };
        set("name", to_python(g.name));
        set("module", to_python(g.module));
        set("qualified_name", to_python(schema::qualified_name(g)));
        set("scalar_type", to_python(g.scalar_type));
        set("required", to_python(g.required));
        set("computed", to_python(g.computed_expr.has_value()));
        // PyDict_SetItemString takes its own reference to the value, so the temporary Refs made
        // above can release theirs and the dict stays complete.
        return dict;
    });
}

const Signature kToJson{"to_json($self)"};
constexpr std::string_view kToJsonDoc =
    "Return the schema as compact JSON text: the form stored as the schema snapshot, which from_json reads back.";

std::string to_json(PyObject* self, const CallArgs& call) {
    kToJson.bind(call);
    // The record is looked up before the GIL is released, because this step goes through a Python
    // object. The lambda below then works on plain C++ data only.
    const rec::SchemaDescriptor& schema = record_of(self);
    // The caller's reference keeps the instance, and so the record, alive.
    return without_gil([&] { return rec::to_json(schema); });
}

const Signature kFromJson{"from_json(json)"};
constexpr std::string_view kFromJsonDoc =
    "Read a schema from its JSON text (as written by to_json). This is how a client installs the migrated schema "
    "fetched from the database as its query-compilation schema. Raises ValueError with the reader's message when "
    "the text is not a valid schema.";

// A static method, so the first argument is unused and the signature has no $self. The text is
// parsed without the GIL, while raising the error and wrapping the result both need it and so come
// after the lambda has returned.
Ref from_json(PyObject*, const CallArgs& call) {
    auto [json] = kFromJson.bind(call, text);
    auto schema = without_gil([&] { return rec::from_json(json); });
    if (!schema) raise_value_error(schema.error());
    return SchemaObject::wrap(wrap_record(std::move(*schema)));
}

const Signature kTypeNameForTag{"type_name_for_tag($self, tag)"};
constexpr std::string_view kTypeNameForTagDoc =
    "Return the name of the object type whose table the cache tag addresses, or None.\n"
    "A tag is a schema name, a dot and a table name: public.person yields Person for a type\n"
    "of the module default with table person. A tag with no owning type (a junction table,\n"
    "say) yields None. A map built once per schema backs the lookup.";

// Maps "schema.table" to the bare type name. A type Person in module default with table person is
// stored as "public.person" -> "Person", and a type Post in module blog with table post as
// "blog.post" -> "Post". The value has no module, so types of the same name in two modules give
// the same answer.
TypeNamesByTag build_type_names(const rec::SchemaDescriptor& schema) {
    TypeNamesByTag out;
    for (const auto& t : schema.types) {
        // The conditional produces a temporary string in both cases, and binding it to a const
        // reference keeps it alive to the end of the loop body.
        const std::string& pg_schema = t.module == "default" ? std::string("public") : t.module;
        // A later type with the same tag replaces an earlier one.
        out.insert_or_assign(pg_schema + "." + t.table, t.name);
    }
    return out;
}

Ref type_name_for_tag(PyObject* self, const CallArgs& call) {
    auto [tag] = kTypeNameForTag.bind(call, text);
    const Schema& value = SchemaObject::value(self);
    // The builder runs only when the map has not been computed yet. The result is held by
    // reference inside the Schema, so later lookups cost one find instead of a pass over the
    // types.
    const TypeNamesByTag& names =
        value.type_names_by_tag.get_or_compute([&] { return build_type_names(value.schema); });
    // The match is on the exact string, with the PostgreSQL schema name in front: "public.person"
    // can be found, while "default.person" is never a key and gives None.
    const auto found = names.find(tag);
    if (found == names.end()) return Ref::borrow(Py_None);
    return to_python(found->second);
}

constexpr const char* kChannelsDoc =
    "The schema's channels, as new ChannelDescriptor objects. This list is the runtime source of truth for "
    "resolving a channel name to its wire name and payload shape when the client listens.";

}  // namespace

// The attributes are computed from the record each time they are read. types and channels wrap
// every element anew, so two reads give different objects, and type_count is the cheaper way to
// learn the size. Functions and aliases are accepted by the constructor but have neither a list
// nor a count here.
ClassSpec schema_descriptor_spec() {
    using C = SchemaDescriptorClass;
    return ClassSpec{
        .constructor = &kSchemaNew,
        .doc = kSchemaDoc,
        .new_function = constructor<C, &make_schema>(),
        .attributes =
            {
                attribute<C, [](const Schema& s) { return wrap_each<TypeDescriptorClass>(s.schema.types); }>(
                    "types", "The schema's object types, as new TypeDescriptor objects."),
                attribute<C, [](const Schema& s) { return wrap_each<ChannelDescriptorClass>(s.schema.channels); }>(
                    "channels", kChannelsDoc),
                attribute<C, [](const Schema& s) { return s.schema.types.size(); }>("type_count",
                    "The number of object types."),
                attribute<C, [](const Schema& s) { return s.schema.scalars.size(); }>("scalar_count",
                    "The number of scalar types."),
                attribute<C, [](const Schema& s) { return s.schema.enums.size(); }>("enum_count",
                    "The number of enums."),
                attribute<C, [](const Schema& s) { return s.schema.named_tuples.size(); }>("named_tuple_count",
                    "The number of named tuples."),
                attribute<C, [](const Schema& s) { return s.schema.globals.size(); }>("global_count",
                    "The number of globals."),
            },
        .methods =
            {
                method<&globals_of>(kGlobals, kGlobalsDoc),
                method<&to_json>(kToJson, kToJsonDoc),
                static_method<&from_json>(kFromJson, kFromJsonDoc),
                method<&type_name_for_tag>(kTypeNameForTag, kTypeNameForTagDoc),
            },
    };
}

}  // namespace zorva::py::schema_classes
