// Each text is compiled as the system compiles it for use (a function body as its
// SQL function, a computed pointer in its type, a default as a column DEFAULT or
// as the value an insert writes), and what the type inference tells of the result
// is compared with the declaration.
#include <fmt/format.h>

#include "common/text/utf8.hpp"
#include "core/ir/compiler/compile.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/cte_type.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"
#include "core/validate/cardinality.hpp"
#include "core/validate/interface_pointers.hpp"
#include "core/validate/property_types.hpp"
#include "core/validate/validate.hpp"

namespace zorva::validate {
namespace {

using error::VexlError;

// How much of a trigger handler a problem quotes.
constexpr std::size_t kQuotedHandlerChars = 80;

// The type the expression produces when it is known and does not fit `expected`,
// in the form PostgreSQL names it.
std::optional<std::string_view> mismatch(const ir::IrExpr& expr, std::string_view expected) {
    // No value means there is nothing to report, either because the types agree or because
    // inference could not tell the type. The comparison uses the inferred type as it stands, which
    // may be a literal's sentinel; only the text for the message is turned into a PostgreSQL name.
    const auto inferred = compiler::infer_ir_type(expr);
    if (!inferred || compiler::types_compatible(*inferred, expected)) return std::nullopt;
    return compiler::literal_sentinel_to_pg(*inferred);
}

const schema::PropertyDescriptor* find_property(const schema::TypeDescriptor& type, std::string_view name) {
    for (const auto& p : type.properties) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// The type a pointer's value is written as: the property's, or a link's id.
std::string_view pointer_type(const schema::TypeDescriptor& type, std::string_view pointer) {
    // A name that is not a property is taken for a link without a check, so the caller must pass a
    // pointer the type really has. A link's value is then compared with uuid.
    const auto* property = find_property(type, pointer);
    return property != nullptr ? std::string_view(property->pg_type) : std::string_view("uuid");
}

// Walks the schema once and gathers every problem in one list. Each check compiles a text, records
// the compile error and stops if that fails, and otherwise hands the expression to mismatch. A
// failure ends only the check it belongs to, so the remaining declarations are still examined.
class Checker {
public:
    explicit Checker(const schema::SchemaDescriptor& schema) : schema_(schema) {}

    // Callable only on an expiring checker, because it gives its list away at the end. The
    // partition problems must come first: they are assigned to the list, which would discard
    // anything already in it, while the later steps append.
    std::vector<VexlError> run() && {
        out_ = validate_partitions(schema_);
        for (const auto& f : schema_.functions) {
            // A function that returns objects has no scalar type to hold against its declaration,
            // so its body is not compiled here.
            if (!f.return_is_object) function(f);
        }
        for (const auto& t : schema_.types) type(t);
        // The compiled statement is dropped: an alias declares no type, so only its syntax and
        // compile errors matter.
        for (const auto& a : schema_.aliases) statement(a.expr);
        for (const auto& g : schema_.globals) {
            if (g.computed_expr) computed_global(g);
        }
        // A member is not moved implicitly on return, so without the explicit move the whole list
        // would be copied.
        return std::move(out_);
    }

private:
    void problem(std::string message, std::string label) {
        out_.push_back(VexlError::schema(std::move(message), std::move(label)));
    }

    void function(const schema::FunctionDescriptor& f) {
        // The error already is a complete problem, so it is moved into the list without a new
        // message or label.
        auto compiled = compiler::compile_fn_body_with(f, schema_, compiler::functions_needing_globals(schema_));
        if (!compiled) {
            out_.push_back(std::move(compiled.error()));
            return;
        }
        // Only a body that selects one expression has a type to compare.
        const auto* select = compiled->stmt.get_if<ir::IrSelect>();
        // Any other statement, or a select with several rows or none, passes once it has compiled.
        if (select == nullptr || select->rows.size() != 1) return;
        const auto* free = select->rows.front().get_if<ir::IrFreeExpr>();
        const auto* scalar = free != nullptr ? free->get_if<ir::IrFreeExpr::Scalar>() : nullptr;
        if (scalar == nullptr) return;
        if (auto produced = mismatch(scalar->value, f.return_pg_type)) {
            const std::string qualified = schema::qualified_name(f);
            problem(fmt::format("return type mismatch in function '{}': declared {}, body produces {}", qualified,
                                f.return_pg_type, *produced),
                    qualified);
        }
    }

    // Interface pointers, property types, computed pointers, column defaults and triggers are
    // checked for every type, abstract ones included. Inlined defaults and rewrites concern writes
    // to a table, so they are left to types that have one.
    void type(const schema::TypeDescriptor& t) {
        const std::string qualified = schema::qualified_name(t);
        for (auto& missing : missing_interface_pointers(t, schema_)) {
            problem(std::move(missing), fmt::format("{} (interfaces)", qualified));
        }
        for (const auto& p : t.properties) {
            // A tuple's column has the composite type its members make.
            if (p.tuple_members) continue;
            if (auto why = unknown_property_type(p.pg_type, schema_)) {
                problem(fmt::format("property '{}.{}' has type '{}', {}", qualified, p.name, p.pg_type, *why),
                        fmt::format("{}.{} (property)", qualified, p.name));
            }
        }
        for (const auto& c : t.computed) {
            // A computed pointer without a declared type is not compiled here, as there is nothing
            // to compare it with.
            if (c.return_type) computed(qualified, c, *c.return_type);
        }
        for (const auto& p : t.properties) {
            if (p.default_vexl) column_default(qualified, p.name, *p.default_vexl, p.pg_type);
        }
        for (const auto& l : t.links) {
            // A link's column holds the id of its target, hence the fixed uuid.
            if (l.default_vexl) column_default(qualified, l.name, *l.default_vexl, "uuid");
        }
        const bool has_table = !t.abstract_ && !t.junction;
        if (has_table) {
            for (const auto& [pointer, text] : compiler::inlined_pointer_defaults(schema_, t)) {
                inlined_default(t, qualified, pointer, text);
            }
            // The events are compiled separately, so an insert rewrite that fails does not hide
            // the problems of the update rewrites.
            rewrites(t, qualified, schema::kOnInsert);
            rewrites(t, qualified, schema::kOnUpdate);
        }
        for (const auto& trigger : t.triggers) trigger_handler(qualified, trigger);
    }

    void computed(const std::string& qualified, const schema::ComputedDescriptor& c, const std::string& declared) {
        auto compiled = compiler::compile_computed_in_type(c, qualified, schema_);
        if (!compiled) {
            out_.push_back(std::move(compiled.error()));
            return;
        }
        // Compilation can succeed and still give no expression; such a pointer is passed over.
        if (!*compiled) return;
        const ir::IrExpr& expr = **compiled;
        std::string label = fmt::format("{}.{} (computed)", qualified, c.name);
        // Cardinality matters only for a single-value declaration: "text" is asked for a reason it
        // yields many values, while "text[]" goes straight to the type comparison.
        if (!declared.ends_with("[]")) {
            if (auto reason = many_values_reason(expr, schema_)) {
                problem(fmt::format("cardinality mismatch in computed pointer '{}': declared {}, a single value, but "
                                    "the expression is {} — declare it as an array (e.g. Computed[zorva.Array[...], "
                                    "…]) or reduce it to one value (e.g. with 'limit 1', 'assert_single()', or an "
                                    "aggregate)",
                                    label, declared, *reason),
                        label);
                // The type comparison is skipped after a cardinality problem, so one expression is
                // not reported twice for the same cause.
                return;
            }
        }
        if (auto produced = mismatch(expr, declared)) {
            problem(fmt::format("return type mismatch in computed pointer '{}': declared {}, expression produces {}",
                                label, declared, *produced),
                    label);
        }
    }

    // A default that does not compile, or that the table alone cannot evaluate,
    // is the inlined defaults' concern.
    void column_default(const std::string& qualified, const std::string& pointer, const std::string& text,
                        std::string_view expected) {
        auto compiled = compiler::compile_scalar_default(text, schema_);
        // Both cases return silently, so this function reports nothing but a type mismatch.
        if (!compiled || compiler::default_blocker(*compiled)) return;
        if (auto produced = mismatch(*compiled, expected)) {
            std::string label = fmt::format("{}.{} (default)", qualified, pointer);
            problem(fmt::format("default value type mismatch for '{}': expected {}, default produces {}", label,
                                expected, *produced),
                    label);
        }
    }

    void inlined_default(const schema::TypeDescriptor& t, const std::string& qualified, const std::string& pointer,
                         const std::string& text) {
        std::string label = fmt::format("{}.{} (default)", qualified, pointer);
        // Unlike for a column default, a compile error is reported here. It is worded anew, so
        // that the message names the pointer whose default failed.
        auto compiled = compiler::compile_inlined_default(qualified, pointer, text, schema_);
        if (!compiled) {
            problem(fmt::format("default for '{}': {}", label, compiled.error().message()), label);
            return;
        }
        const std::string_view expected = pointer_type(t, pointer);
        // The second part of the result is the compiled value, the only part compared.
        if (auto produced = mismatch(compiled->second, expected)) {
            problem(fmt::format("default value type mismatch for '{}': expected {}, default produces {}", label,
                                expected, *produced),
                    label);
        }
    }

    void rewrites(const schema::TypeDescriptor& t, const std::string& qualified, std::uint8_t event) {
        // One call compiles all of the type's rewrites for the event, so a failure is labelled
        // with the type alone; a mismatch, found per assignment, can name its pointer.
        auto compiled = compiler::compile_rewrites(qualified, event, schema_);
        if (!compiled) {
            std::string label = fmt::format("{} (rewrite)", qualified);
            problem(fmt::format("{}: {}", label, compiled.error().message()), label);
            return;
        }
        for (const auto& assignment : compiled->rules) {
            const std::string_view expected = pointer_type(t, assignment.pointer);
            if (auto produced = mismatch(assignment.value, expected)) {
                std::string label = fmt::format("{}.{} (rewrite)", qualified, assignment.pointer);
                problem(fmt::format("rewrite handler type mismatch for '{}': expected {}, handler produces {}", label,
                                    expected, *produced),
                        label);
            }
        }
    }

    void trigger_handler(const std::string& qualified, const schema::TriggerDescriptor& trigger) {
        auto compiled = compiler::compile_trigger_handler(trigger.handler, qualified, trigger.on, schema_);
        // A handler has no declared result, so compiling for its type and events is the whole
        // check.
        if (compiled) return;
        std::string label = fmt::format("{} (trigger)", qualified);
        // Cut by characters: a cut inside one would leave a text that is not UTF-8.
        problem(fmt::format("{} `{}…`: {}", label, text::utf8_prefix(trigger.handler, kQuotedHandlerChars),
                            compiled.error().message()),
                label);
    }

    // An alias or a computed global: one statement, compiled as a query is.
    std::optional<ir::IrOutput> statement(const std::string& text) {
        // An empty result means the problem is already in the list, so callers must not report it
        // again. Parse errors are wrapped as syntax problems, while compile errors go in as they
        // are.
        auto parsed = parse::parse(text);
        if (!parsed) {
            out_.push_back(VexlError::syntax(std::move(parsed.error())));
            return std::nullopt;
        }
        auto compiled = compiler::compile_with_config(*parsed, schema_, false);
        if (!compiled) {
            out_.push_back(std::move(compiled.error()));
            return std::nullopt;
        }
        return std::move(*compiled);
    }

    // A query reads a global that selects objects as their ids: only a global
    // declared as an object type, or as a uuid, holds them.
    void computed_global(const schema::GlobalDescriptor& g) {
        const auto compiled = statement(*g.computed_expr);
        // The statement has recorded its own error, and without a compiled form there are no rows
        // to judge.
        if (!compiled) return;
        // A search's rows are hits, which no global reads.
        const ir::RowKind rows = ir::row_kind(compiled->stmt);
        const std::string_view declared = g.scalar_type;
        // Only rows that are objects go on; a global selecting plain values ends here, whatever
        // type it declares.
        if (rows.objects() == nullptr || declared == "uuid" || declared == "std::uuid") return;
        for (const auto& t : schema_.types) {
            // Object types may be written bare or with their module: for a type User in module
            // default, both "User" and "default::User" are accepted.
            if (declared == t.name || schema::is_qualified_name(declared, t.module, t.name)) return;
        }
        const std::string qualified = schema::qualified_name(g);
        problem(fmt::format("type mismatch in computed global '{}': declared {}, but the expression selects {} "
                            "objects, which a query reads as their ids — select one of their values instead (e.g. "
                            "'.name') or declare it as uuid",
                            qualified, g.scalar_type, *rows.objects()),
                fmt::format("{} (global)", qualified));
    }

    // Held by reference, so the schema must outlive the checker.
    const schema::SchemaDescriptor& schema_;
    std::vector<VexlError> out_;
};

}  // namespace

std::optional<std::vector<VexlError>> validate_schema_types(const schema::SchemaDescriptor& schema) {
    auto problems = Checker(schema).run();
    // An empty list becomes no value, so a caller that receives a list can rely on at least one
    // problem in it.
    if (problems.empty()) return std::nullopt;
    return problems;
}

}  // namespace zorva::validate
