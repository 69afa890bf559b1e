// GlobalDescriptor, FunctionParamDescriptor, FunctionDescriptor,
// AliasDescriptor and ChannelDescriptor: the schema-level items.
#include "common/text/quote.hpp"
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::py::schema_classes {
namespace {

// ---- GlobalDescriptor ---------------------------------------------------------

const Signature kGlobalNew{
    "GlobalDescriptor(name, module, scalar_type, required, *, default_expr=None, computed_expr=None)"};

// The values go into the record as they are: an unknown scalar type or a malformed expression is
// not noticed here, and `name` and `module` are stored apart, not joined into `module::name`.
rec::GlobalDescriptor make_global(const CallArgs& call) {
    auto [name, module, scalar_type, required, default_expr, computed_expr] =
        kGlobalNew.bind(call, text, text, text, boolean, opt(text), opt(text));
    // Both expressions may be given; nothing here decides between them.
    return rec::GlobalDescriptor{
        .name = std::move(name),
        .module = std::move(module),
        .scalar_type = std::move(scalar_type),
        .required = required,
        .default_expr = std::move(default_expr),
        .computed_expr = std::move(computed_expr),
    };
}

using Global = rec::GlobalDescriptor;
constexpr std::string_view kGlobalDoc =
    "A global: a value each query may be given, read in Vexl as `global name`. `scalar_type` is\n"
    "its query-language type (`str`, `int64`, `datetime`, an enum's name, ...). A query reads a\n"
    "plain global from its own parameter `__global__module::name` (None: unset), and the triggers\n"
    "and rewrites it runs read the globals JSON of the call; `computed_expr`, a Vexl statement,\n"
    "makes a computed global, which the query computes itself. `required` and `default_expr` are\n"
    "recorded for the Python layer: a query applies neither.";

// ---- FunctionParamDescriptor, FunctionDescriptor ------------------------------

const Signature kFunctionParamNew{"FunctionParamDescriptor(name, pg_type)"};
constexpr std::string_view kFunctionParamDoc =
    "One parameter of a schema function: the name its body reads it by and its PostgreSQL type.";

// make_function later receives this record in `params`, copied out of the Python object, so the
// object may go away once the function descriptor exists.
rec::FunctionParamDescriptor make_function_param(const CallArgs& call) {
    auto [name, pg_type] = kFunctionParamNew.bind(call, text, text);
    return rec::FunctionParamDescriptor{.name = std::move(name), .pg_type = std::move(pg_type)};
}

const Signature kFunctionNew{
    "FunctionDescriptor(name, module, params, return_pg_type, body, *, return_is_object=False, "
    "return_is_set=False, return_is_polymorphic=False, volatility=\"volatile\")"};

// The three flags stand in a row and have the same type, so exchanging two of their names would
// compile and mislabel the result; names, converters and kFunctionNew must stay in step. `body` is
// bound fifth but initialised last, since designated initialisers follow the record's declaration
// order.
rec::FunctionDescriptor make_function(const CallArgs& call) {
    auto [name, module, params, return_pg_type, body, return_is_object, return_is_set, return_is_polymorphic,
          volatility] = kFunctionNew.bind(call, text, text, seq(value_of<FunctionParamDescriptorClass>), text, text,
                                          boolean, boolean, boolean, text);
    // Any volatility text is kept; the export treats unknown ones as volatile.
    return rec::FunctionDescriptor{
        .name = std::move(name),
        .module = std::move(module),
        .params = std::move(params),
        .return_pg_type = std::move(return_pg_type),
        .return_is_object = return_is_object,
        .return_is_set = return_is_set,
        .return_is_polymorphic = return_is_polymorphic,
        .volatility = std::move(volatility),
        .body = std::move(body),
    };
}

using Function = rec::FunctionDescriptor;
constexpr std::string_view kFunctionDoc =
    "A schema function `module::name`, created in the database and callable in Vexl: `params`\n"
    "(FunctionParamDescriptor objects) in order, the Vexl `body` (an expression or a statement),\n"
    "and `return_pg_type`, its PostgreSQL result type or, with `return_is_object`, the object\n"
    "type (`module::Name`) whose rows it returns. `return_is_set` makes it return several values\n"
    "or rows, `return_is_polymorphic` rows of that type's subtypes too; `volatility` is\n"
    "\"immutable\", \"stable\" or \"volatile\".";

// ---- AliasDescriptor ----------------------------------------------------------

const Signature kAliasNew{"AliasDescriptor(name, module, expr)"};

// `expr` is kept as plain text; that it is a select statement is not checked here.
rec::AliasDescriptor make_alias(const CallArgs& call) {
    auto [name, module, expr] = kAliasNew.bind(call, text, text, text);
    return rec::AliasDescriptor{.name = std::move(name), .module = std::move(module), .expr = std::move(expr)};
}

using Alias = rec::AliasDescriptor;
constexpr std::string_view kAliasDoc =
    "A named query: the select statement `expr`, which a query selects from by the alias's name.";

// ---- ChannelDescriptor --------------------------------------------------------
// Python passes the payload flat: a kind and one companion per kind. The
// record holds it as one ChannelPayload, and the getters flatten it again.

const Signature kChannelNew{
    "ChannelDescriptor(name, module, wire_name, payload_kind, *, payload_type_ref=None, "
    "payload_scalar_pg_type=None, payload_object_fields=None, description=None)"};

// Takes the argument that a payload kind cannot do without. Only absence is an error, so an empty
// list passes. If kind "scalar" comes without its type, the message reads "payload_scalar_pg_type
// is required for payload_kind='scalar'".
template <class T>
T companion(std::optional<T>& value, std::string_view parameter, std::string_view kind) {
    if (!value) raise_value_error(fmt::format("{} is required for payload_kind='{}'", parameter, kind));
    // This moves the content out, yet the optional still counts as filled afterwards, so a second
    // call for the same parameter would pass the test and return a moved-from value. make_channel
    // calls it at most once per parameter.
    return std::move(*value);
}

// Reduces the flat arguments to a single payload. The kind picks the branch, the branch demands
// its own companion, and each one either fills the payload or raises, so the record is made only
// from a complete payload. With kind "scalar", payload_scalar_pg_type "int4" and payload_type_ref
// "app::User", the record holds a Scalar with "int4", and payload_type_ref reads back as None.
rec::ChannelDescriptor make_channel(const CallArgs& call) {
    // `opt` wraps the whole sequence of fields, so None and an empty list stay distinct: for kind
    // "object", None fails in companion, while an empty list gives a payload without fields.
    auto [name, module, wire_name, payload_kind, type_ref, scalar_pg_type, object_fields, description] =
        kChannelNew.bind(call, text, text, text, text, opt(text), opt(text), opt(seq(tuple_of(text, text))),
                         opt(text));
    // Default construction leaves the variant in its first alternative. That value never reaches
    // the record, as the branches below assign a new one or raise.
    rec::ChannelPayload payload;
    if (payload_kind == "type") {
        payload.value = rec::ChannelPayload::Type{.type_name = companion(type_ref, "payload_type_ref", payload_kind)};
    } else if (payload_kind == "scalar") {
        payload.value = rec::ChannelPayload::Scalar{
            .pg_type = companion(scalar_pg_type, "payload_scalar_pg_type", payload_kind)};
    } else if (payload_kind == "object") {
        rec::ChannelPayload::Object object;
        // The temporary that companion returns lives until the loop ends, because a range-based
        // for binds it to a reference. The pairs are taken by non-const reference so that their
        // strings can be moved out.
        for (auto& [field, pg_type] : companion(object_fields, "payload_object_fields", payload_kind)) {
            // Appending keeps the fields in the order they are visited and lets repeated names
            // through: ("id", "int8") followed by ("id", "text") gives two fields.
            object.fields.emplace_back(std::move(field), std::move(pg_type));
        }
        payload.value = std::move(object);
    } else {
        // The kinds are compared exactly, so "Type" ends here as well. There is no fallback kind,
        // unlike the search backend and weight, since a guess would also have to pick which
        // companion to read.
        raise_value_error(fmt::format("unknown channel payload_kind {}, expected 'type', 'scalar', or 'object'",
                                      zorva::text::quoted(payload_kind)));
    }
    // Companions of the other kinds were converted like the rest and are dropped.
    return rec::ChannelDescriptor{
        .name = std::move(name),
        .module = std::move(module),
        .wire_name = std::move(wire_name),
        .payload = std::move(payload),
        .description = std::move(description),
    };
}

using Channel = rec::ChannelDescriptor;
constexpr std::string_view kChannelDoc =
    "A notification channel, for Vexl's `notify(Channel, payload)`: notifications go out on the\n"
    "PostgreSQL channel `wire_name`. `payload_kind` \"type\" carries an object of the type\n"
    "`payload_type_ref`, \"scalar\" a value of the PostgreSQL type `payload_scalar_pg_type`, and\n"
    "\"object\" a free object of the (name, PostgreSQL type) pairs `payload_object_fields`.";

// Turns the stored alternative back into the word that make_channel accepts for it, so both places
// must use the same three words. The views refer to string literals and do not depend on the
// channel.
std::string_view payload_kind(const Channel& c) {
    struct Kind {
        std::string_view operator()(const rec::ChannelPayload::Type&) const { return "type"; }
        std::string_view operator()(const rec::ChannelPayload::Scalar&) const { return "scalar"; }
        std::string_view operator()(const rec::ChannelPayload::Object&) const { return "object"; }
    };
    // std::visit needs an overload for each alternative, so a kind added to ChannelPayload without
    // a word here stops the build.
    return std::visit(Kind{}, c.payload.value);
}

// Answers for one kind only: for a channel of another kind get_if yields null and the result is
// empty, which Python sees as None. The text is copied into the optional, so it does not depend on
// the record.
std::optional<std::string> payload_type_ref(const Channel& c) {
    if (const auto* t = std::get_if<rec::ChannelPayload::Type>(&c.payload.value)) return t->type_name;
    return std::nullopt;
}

// The same pattern as payload_type_ref, for the Scalar alternative. As a variant holds one
// alternative at a time, at most one of the three companion getters returns a value for a given
// channel.
std::optional<std::string> payload_scalar_pg_type(const Channel& c) {
    if (const auto* s = std::get_if<rec::ChannelPayload::Scalar>(&c.payload.value)) return s->pg_type;
    return std::nullopt;
}

// A new list of (field name, PostgreSQL type) tuples, or None.
std::optional<std::vector<std::pair<std::string, std::string>>> payload_object_fields(const Channel& c) {
    // An object payload without fields gives an empty list and not None, so it can be told apart
    // from a channel of another kind.
    if (const auto* o = std::get_if<rec::ChannelPayload::Object>(&c.payload.value)) return o->fields;
    return std::nullopt;
}

constexpr const char* kPayloadKindDoc =
    "The payload's kind: \"type\", \"scalar\" or \"object\". It says which of payload_type_ref (\"type\"), "
    "payload_scalar_pg_type (\"scalar\") and payload_object_fields (\"object\") is populated; the other two "
    "are None.";

}  // namespace

// `default_expr` and `computed_expr` are returned as optionals, so Python can tell an expression
// that was not given from one that was. They do not exclude each other: a computed global may show
// a default too.
ClassSpec global_descriptor_spec() {
    using C = GlobalDescriptorClass;
    return ClassSpec{
        .constructor = &kGlobalNew,
        .doc = kGlobalDoc,
        .new_function = constructor<C, &make_global>(),
        .attributes =
            {
                attribute<C, [](const Global& g) { return g.name; }>("name",
                    "The global's name within its module."),
                attribute<C, [](const Global& g) { return g.module; }>("module",
                    "The global's module."),
                attribute<C, [](const Global& g) { return g.scalar_type; }>("scalar_type",
                    "The query-language type of its value."),
                attribute<C, [](const Global& g) { return g.required; }>("required",
                    "Whether callers must give it a value."),
                attribute<C, [](const Global& g) { return g.default_expr; }>("default_expr",
                    "The Vexl expression of its default, or None."),
                attribute<C, [](const Global& g) { return g.computed_expr; }>("computed_expr",
                    "The Vexl statement that computes it, or None for a plain global."),
            },
        .methods = {},
    };
}

ClassSpec function_param_descriptor_spec() {
    using C = FunctionParamDescriptorClass;
    return ClassSpec{
        .constructor = &kFunctionParamNew,
        .doc = kFunctionParamDoc,
        .new_function = constructor<C, &make_function_param>(),
        .attributes =
            {
                attribute<C, [](const rec::FunctionParamDescriptor& p) { return p.name; }>("name",
                    "The parameter's name."),
                attribute<C, [](const rec::FunctionParamDescriptor& p) { return p.pg_type; }>("pg_type",
                    "The parameter's PostgreSQL type."),
            },
        .methods = {},
    };
}

// `return_pg_type` has two readings, and `return_is_object` says which one holds, so code that
// reads the first needs the second as well. `volatility` returns the text as it was given, even
// one outside the three listed.
ClassSpec function_descriptor_spec() {
    using C = FunctionDescriptorClass;
    return ClassSpec{
        .constructor = &kFunctionNew,
        .doc = kFunctionDoc,
        .new_function = constructor<C, &make_function>(),
        // params and return_is_polymorphic reach the record but have no attribute.
        .attributes =
            {
                attribute<C, [](const Function& f) { return f.name; }>("name",
                    "The function's name within its module."),
                attribute<C, [](const Function& f) { return f.module; }>("module",
                    "The function's module."),
                attribute<C, [](const Function& f) { return f.return_pg_type; }>("return_pg_type",
                    "Its PostgreSQL result type, or the object type whose rows it returns."),
                attribute<C, [](const Function& f) { return f.return_is_object; }>("return_is_object",
                    "Whether it returns rows of an object type."),
                attribute<C, [](const Function& f) { return f.return_is_set; }>("return_is_set",
                    "Whether it returns several values or rows."),
                attribute<C, [](const Function& f) { return f.volatility; }>("volatility",
                    "\"immutable\", \"stable\" or \"volatile\"."),
                attribute<C, [](const Function& f) { return f.body; }>("body",
                    "The Vexl text of its body."),
            },
        .methods = {},
    };
}

// The attributes mirror the three constructor parameters one to one, so passing them back in the
// order `name`, `module`, `expr` makes an alias with the same content.
ClassSpec alias_descriptor_spec() {
    using C = AliasDescriptorClass;
    return ClassSpec{
        .constructor = &kAliasNew,
        .doc = kAliasDoc,
        .new_function = constructor<C, &make_alias>(),
        .attributes =
            {
                attribute<C, [](const Alias& a) { return a.name; }>("name",
                    "The alias's name within its module."),
                attribute<C, [](const Alias& a) { return a.module; }>("module",
                    "The alias's module."),
                attribute<C, [](const Alias& a) { return a.expr; }>("expr",
                    "The select statement it names."),
            },
        .methods = {},
    };
}

// The first four attributes read fields of the record directly, while the payload ones go through
// the named functions above, which flatten the single payload again. What they return fits the
// constructor's keywords of the same names, so a channel can be rebuilt from its attributes.
ClassSpec channel_descriptor_spec() {
    using C = ChannelDescriptorClass;
    return ClassSpec{
        .constructor = &kChannelNew,
        .doc = kChannelDoc,
        .new_function = constructor<C, &make_channel>(),
        .attributes =
            {
                attribute<C, [](const Channel& c) { return c.name; }>("name",
                    "The channel's name in Vexl."),
                attribute<C, [](const Channel& c) { return c.module; }>("module",
                    "The channel's module."),
                attribute<C, [](const Channel& c) { return c.wire_name; }>("wire_name",
                    "The PostgreSQL channel the notifications go out on."),
                attribute<C, [](const Channel& c) { return c.description; }>("description",
                    "Free documentation text, or None."),
                attribute<C, &payload_kind>("payload_kind", kPayloadKindDoc),
                attribute<C, &payload_type_ref>("payload_type_ref",
                    "The object type of a \"type\" payload, or None."),
                attribute<C, &payload_scalar_pg_type>("payload_scalar_pg_type",
                    "The PostgreSQL type of a \"scalar\" payload, or None."),
                attribute<C, &payload_object_fields>("payload_object_fields",
                    "The (name, PostgreSQL type) fields of an \"object\" payload, or None."),
            },
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
