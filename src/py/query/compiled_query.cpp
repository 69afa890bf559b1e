// CompiledQuery: read-only properties that build new Python values from the
// shared record on every access.
#include "py/query/compiled_query.hpp"

#include <string_view>
#include <utility>

#include "py/frame/registry.hpp"
#include "py/query/shape_dict.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using Record = query::CompiledQueryRef;

const Signature kWarnings{"warnings($self)"};
constexpr std::string_view kWarningsDoc = "The compiler's warnings about the query, as a list of str.";

constexpr std::string_view kCompiledQueryDoc =
    "A compiled query, made by compile and compile_script: one PostgreSQL statement (`sql`)\n"
    "with its parameters (`param_names`, bound in that order), its result shape, cache tags and\n"
    "write flag. The pool's and a transaction's query_compiled and execute_compiled run it.";

// Exposed as a method, unlike the other members, so Python code has to write `q.warnings()`. The
// list is built from the record on each call, and changing it leaves the record alone.
Ref warnings(PyObject* self, const CallArgs& call) {
    kWarnings.bind(call);
    return to_python(CompiledQueryType::value(self)->warnings);
}

// Keeps one entry per element of the record's vector, with None where there is no layout, so that
// indexes still line up with param_names. With two parameters of which only the second is cast to
// a tuple type, the result is [None, {...}]; dropping the None would shift the layout onto the
// first parameter.
Ref param_tuple_types(const Record& r) {
    return list_of(r->param_tuple_types, [](const std::optional<sql::ParamTupleType>& layout) {
        return layout ? tuple_layout_dict(*layout) : Ref::borrow(Py_None);
    });
}

// An absent plan must be tested before the dereference, and becomes None rather than an empty
// dict, so callers can tell a pure-SQL query without looking at keys.
Ref inference_plan(const Record& r) {
    return r->inference_plan ? inference_plan_dict(*r->inference_plan) : Ref::borrow(Py_None);
}

constexpr const char* kSqlDoc =
    "The PostgreSQL statement, for debugging. The normal query path never reads\n"
    "it: the database API takes the SQL text of a `CompiledQuery` directly, so the\n"
    "text never has to cross into Python.";
constexpr const char* kShapeIdDoc =
    "This query's stable shape id — identifies the statement independently\n"
    "of the values bound to it. `zorva.cache` keys on this instead of\n"
    "pulling `.sql` across the boundary and re-hashing the whole statement\n"
    "on every lookup and every store.";
constexpr const char* kParamNamesDoc =
    "Ordered parameter names matching $1, $2, … in the SQL.\n"
    "Use this to map kwargs to positional query arguments.";
constexpr const char* kShapeDoc =
    "Shape descriptor as a nested Python dict.\n"
    "Walk this alongside each ``result`` column to decode records.";
constexpr const char* kParamTupleTypesDoc =
    "Positionally matching `param_names`: for each parameter cast to a\n"
    "tuple type, ``{\"is_array\": bool, \"type_name\": str | None, \"members\":\n"
    "[...]}`` — else ``None``. The binding layer reads this to match a\n"
    "positional value (a tuple, a named-tuple instance) to the member\n"
    "names the jsonb it travels as is keyed by; exposed because a caller\n"
    "debugging a refused parameter has no other way to see what the cast\n"
    "asked for.";
constexpr const char* kTagsDoc =
    "Schema-qualified tables (`\"schema.table\"`) this statement reads from or\n"
    "writes to. For a SELECT, the tags to cache the result under; for an\n"
    "INSERT/UPDATE/DELETE, the tags a cache layer must invalidate on commit.";
constexpr const char* kMutatesDoc =
    "True when executing this statement writes to any of `tags` — including\n"
    "DML hidden inside a `WITH` binding, a `FOR` body, or a select over a\n"
    "DML source.";
constexpr const char* kInferencePlanDoc =
    "Returns an `InferencePlan` dict if this query requires a pre-execution model call,\n"
    "or `None` for pure-SQL queries. The dict always has a `\"kind\"` key: `\"search\"` or `\"embedding\"`.";

}  // namespace

// The handle is taken by value: compile moves its own in, while compile_script passes a reference
// and so copies it, which adds an owner of the same record.
Ref wrap_compiled_query(query::CompiledQueryRef record) { return CompiledQueryType::wrap(std::move(record)); }

// The pointer leads to the handle stored inside the Python object, so it is valid only while that
// object lives. Code that needs the record for longer, for instance across a released interpreter
// lock, should copy the handle. On null this function itself sets no Python exception; the caller
// chooses the error.
const query::CompiledQueryRef* compiled_query_record(PyObject* obj) noexcept {
    if (!CompiledQueryType::check(obj)) return nullptr;
    return &CompiledQueryType::value(obj);
}

int register_compiled_query(PyObject* module) {
    return guard_status([&] {
        using C = CompiledQueryClass;
        // With no new_function, instances come from wrap_compiled_query and not from a constructor
        // call. Each getter receives the record handle and returns either a plain C++ value, left
        // to the binding to convert, or a finished Ref where a dict or list has to be built by
        // hand. The shape_id getter dereferences without a test, so a record must have its shape
        // id set before it is wrapped; inference_plan is the member that may be absent.
        static const ClassSpec spec{
            .doc = kCompiledQueryDoc,
            .new_function = nullptr,
            .attributes =
                {
                    attribute<C, [](const Record& r) { return r->sql; }>("sql", kSqlDoc),
                    attribute<C, [](const Record& r) { return *r->shape_id; }>("shape_id", kShapeIdDoc),
                    attribute<C, [](const Record& r) { return r->param_names; }>("param_names", kParamNamesDoc),
                    attribute<C, [](const Record& r) { return shape_dict(r->shape); }>("shape", kShapeDoc),
                    attribute<C, &param_tuple_types>("param_tuple_types", kParamTupleTypesDoc),
                    attribute<C, [](const Record& r) { return r->tags; }>("tags", kTagsDoc),
                    attribute<C, [](const Record& r) { return r->mutates; }>("mutates", kMutatesDoc),
                    attribute<C, &inference_plan>("inference_plan", kInferencePlanDoc),
                },
            .methods = {method<&warnings>(kWarnings, kWarningsDoc)},
        };
        add_class<CompiledQueryClass>(module, spec);
    });
}

}  // namespace zorva::py
