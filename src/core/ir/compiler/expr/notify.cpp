// `notify(Channel, payload)` on a channel of the schema, its payload checked
// against the channel's declared kind, and `notify_raw(name, payload)` on any
// channel, unchecked. Both call `pg_notify`. A payload whose text is known to
// reach PostgreSQL's NOTIFY limit is refused here: at run time it would abort
// the transaction that sent it.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/stmt/select_syntax.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {
namespace {

// The limit itself is already too long: both callers compare with `>=`, so a payload counted at
// 7999 bytes passes and one counted at 8000 is refused.
constexpr std::uint64_t kNotifyPayloadLimit = 8000;

// A lower bound of the payload text's length in bytes, from the syntax alone:
// string literals joined by `++` and free objects of them, as compact JSON
// writes them. It never exceeds the real length, so only payloads certain to
// fail are refused.
std::uint64_t static_min_payload_bytes(const parse::Expr& expr) {
    // The loop follows the right operand of each `++` and recurses into the left one, adding to
    // one sum: `'abc' ++ x ++ 'de'` counts 3 + 0 + 2 = 5, the unknown `x` adding nothing.
    std::uint64_t n = 0;
    const parse::Expr* e = &expr;
    while (const auto* bin = e->get_if<parse::Box<parse::BinOp>>()) {
        // The length of another operator's result can't be told from its operands, so it adds
        // nothing; what the left sides of enclosing `++` gave is kept.
        if ((*bin)->op != parse::BinOpKind::Concat) return n;
        n += static_min_payload_bytes((*bin)->left);
        e = &(*bin)->right;
    }
    if (const auto* literal = e->get_if<parse::Literal>()) {
        // Only string literals are measured. A number or a truth value has some text too, but
        // counting it as 0 keeps the sum a lower bound.
        if (const auto* text = std::get_if<std::string>(&literal->value)) n += text->size();
        return n;
    }
    const auto* shape = e->get_if<parse::Box<parse::ShapeExpr>>();
    // A shape over an expression takes its fields from a row, so its size is not known here.
    if (shape == nullptr || (*shape)->expr) return n;
    const auto& elements = (*shape)->elements;
    // `{a := 'xy', b := 1}` counts 2 for the braces, 1 for the comma, 1 + 3 + 2 for the first
    // field and 1 + 3 + 0 for the second: 12 in all, while `{"a":"xy","b":1}` has 16 bytes.
    n += 2;  // the braces
    if (!elements.empty()) n += elements.size() - 1;  // the commas
    for (const auto& element : elements) {
        const auto* last = element.path.steps.empty()
                               ? nullptr
                               : std::get_if<parse::PathStep::Name>(&element.path.steps.back().node);
        n += (last ? last->name.size() : 0) + 3;  // the key's quotes and its colon
        if (element.compexpr) n += static_min_payload_bytes(*element.compexpr);
    }
    return n;
}


// Being `[[noreturn]]`, it lets the checks in compile_notify go on as if the types agreed. Both
// type names are printed as given, so a caller holding PostgreSQL names translates them first.
[[noreturn]] void payload_mismatch(std::string_view channel, std::string_view expected, std::string_view got) {
    fail(Compiler::type_err(
        fmt::format("notify(): Channel '{}' expects a payload of type '{}', got '{}'", channel, expected, got)));
}

// What a binding's rows are, as the message of a payload of another type names them.
std::string rows_named(const ir::RowKind& rows) {
    switch (rows.kind()) {
    // Hits are named apart from the objects they point at, so that the message does not show the
    // bare type name for rows that are not its objects.
    case ir::RowKind::kind_of<ir::RowKind::SearchHits>: return "search hits of " + *rows.object_type();
    case ir::RowKind::kind_of<ir::RowKind::Values>: return std::string(rows.pg_type());
    default: return std::string(rows.object_type_name());
    }
}

// Takes its list by value, so sorting leaves the caller's order alone. Repeated names stay in the
// text, unlike in the sets compile_notify compares.
std::string field_names(std::vector<std::string> names) {
    std::ranges::sort(names);
    return fmt::format("{}", fmt::join(names, ", "));
}

}  // namespace

// Returns the error for the caller to pass to `fail`. compile_notify uses it both when the payload
// is no plain name and when the name is no with-binding.
error::VexlError Compiler::notify_type_payload_err(std::string_view channel_name, std::string_view type_ref) {
    return type_err(fmt::format("notify(): payload for Channel '{}' (a '{}' object channel) must name an object of "
                                "that type — either a with-block binding, or __new__/__old__ inside a trigger handler",
                                channel_name, type_ref));
}

// Resolves the channel first, since its declared kind decides how the payload is read: a name for
// an object type, an expression for a scalar, a free object literal for an Object channel. The
// size check comes after the payload compiles, so a type error is reported before a length error.
ir::IrExpr Compiler::compile_notify(const parse::FunctionCall& call, const ExprContext& ctx) {
    const ShapeScope& shape_scope = *ctx.shape;
    if (call.args.size() != 2) fail(type_err("notify() takes exactly 2 arguments: (Channel, payload)"));
    const std::string* channel_name = one_plain_name(call.args[0]);
    if (channel_name == nullptr) {
        fail(type_err("notify(): first argument must be a Channel name (e.g. OrderEvents or orders::OrderEvents)"));
    }
    const schema::ChannelDescriptor* channel = schema.find_channel(*channel_name);
    if (channel == nullptr) fail(type_err(fmt::format("notify(): '{}' is not a known Channel", *channel_name)));

    // Outside any subject, a trigger handler's payload reads the written row:
    // the new one when there are both.
    ExprContext payload_ctx = ctx;
    if (ctx.is_free()) {
        // The order of the two names is the preference: the loop stops at the first one bound, so
        // `__old__` is taken only where there is no `__new__`. With neither bound the context
        // stays free.
        for (std::string_view row : {"__new__", "__old__"}) {
            if (const auto* var = scopes.find_as<Binding::RowVar>(row)) {
                payload_ctx = ExprContext::bound(*var->type, var->row, shape_scope);
                break;
            }
        }
    }

    const parse::Expr& written = call.args[1];
    // A lambda called at once, so that each payload kind can return its own expression while the
    // size check and the final call below stay common to them all.
    ir::IrExpr payload = [&]() -> ir::IrExpr {
        const auto& kind = channel->payload.value;
        if (const auto* type = std::get_if<schema::ChannelPayload::Type>(&kind)) {
            const std::string* name = one_plain_name(written);
            if (name == nullptr) fail(notify_type_payload_err(*channel_name, type->type_name));
            // Row variables are recognised before with-bindings are looked up, which gives them a
            // message of their own when no trigger handler binds them.
            if (*name == "__new__" || *name == "__old__") {
                const auto* var = scopes.find_as<Binding::RowVar>(*name);
                if (var == nullptr) {
                    fail(type_err(fmt::format(
                        "notify(): '{}' cannot be used here — it's only bound inside a trigger handler", *name)));
                }
                // The declared type name is compared with the qualified name of the row's type, so
                // types of the same short name in two modules don't match.
                const std::string bound = schema::qualified_name(*var->type);
                if (bound != type->type_name) payload_mismatch(*channel_name, type->type_name, bound);
                // What travels for a trigger's row is its id alone, not its fields.
                return ir::build::col(var->row, "id", "uuid");
            }
            const ir::RowKind* rows = cte_binding_type(*name);
            if (rows == nullptr) fail(notify_type_payload_err(*channel_name, type->type_name));
            // `objects()` is null for rows that are not a type's objects, so it is tested before
            // it is read; both cases end in the same message.
            if (rows->objects() == nullptr || *rows->objects() != type->type_name) {
                payload_mismatch(*channel_name, type->type_name, rows_named(*rows));
            }
            return ir::build::cte_ref(cte_sql_name(*name));
        }
        if (const auto* scalar = std::get_if<schema::ChannelPayload::Scalar>(&kind)) {
            ir::IrExpr value = compile_expr_ctx(written, payload_ctx);
            // A type that can't be inferred is let through: only a known type that doesn't fit is
            // refused.
            if (const auto got = infer_ir_type(value); got && !types_compatible(*got, scalar->pg_type)) {
                payload_mismatch(*channel_name, pg_type_to_vexl(scalar->pg_type), pg_type_to_vexl(*got));
            }
            return value;
        }
        // The last of the three kinds; `std::get` throws if the payload kind is neither a Type, a
        // Scalar nor an Object.
        const auto& fields = std::get<schema::ChannelPayload::Object>(kind).fields;
        const auto* shape = written.get_if<parse::Box<parse::ShapeExpr>>();
        if (shape == nullptr) {
            std::vector<std::string> hint;
            // Builds the example from the channel's own fields, such as `{ id := .., total := ..
            // }`; the doubled braces in the format string print as single ones.
            for (const auto& [name, pg_type] : fields) hint.push_back(name + " := ..");
            fail(type_err(fmt::format(
                "notify(): payload for Channel '{}' (an Object channel) must be a free object literal, e.g. {{ {} }}",
                *channel_name, fmt::join(hint, ", "))));
        }
        if ((*shape)->expr) {
            fail(type_err(fmt::format("notify(): payload for Channel '{}' (an Object channel) must be a free object "
                                      "literal, not a shape over a type",
                                      *channel_name)));
        }
        ir::IrExpr value = compile_expr_ctx(written, payload_ctx);
        const auto got = value.free_object_fields();
        if (!got) {
            fail(type_err(fmt::format(
                "notify(): payload for Channel '{}' (an Object channel) must be a free object literal", *channel_name)));
        }
        std::vector<std::string> expected_names;
        for (const auto& field : fields) expected_names.push_back(field.first);
        std::vector<std::string> got_names;
        for (const auto& field : *got) got_names.emplace_back(field.first);
        // The names are compared as sets, on sorted copies without repeats, so the order in which
        // fields are written does not matter. `unique` drops only neighbours that are equal, hence
        // the sort before it. The original lists are kept for the message.
        std::vector<std::string> expected_set = expected_names;
        std::vector<std::string> got_set = got_names;
        for (auto* names : {&expected_set, &got_set}) {
            std::ranges::sort(*names);
            names->erase(std::ranges::unique(*names).begin(), names->end());
        }
        if (expected_set != got_set) {
            fail(type_err(fmt::format("notify(): payload fields for Channel '{}' don't match — expected {{{}}}, got {{{}}}",
                                      *channel_name, field_names(expected_names), field_names(got_names))));
        }
        for (const auto& [name, field_value] : *got) {
            // The search can't miss: the two sets of names were found equal above, so `declared`
            // is dereferenced without a test against the end.
            const auto declared = std::ranges::find(fields, name, [](const auto& f) -> std::string_view { return f.first; });
            const auto field_type = infer_ir_type(*field_value);
            if (field_type && !types_compatible(*field_type, declared->second)) {
                fail(type_err(fmt::format("notify(): field '{}' of Channel '{}' expects type '{}', got '{}'", name,
                                          *channel_name, pg_type_to_vexl(declared->second),
                                          pg_type_to_vexl(*field_type))));
            }
        }
        // Moves `value` away, so it has to stay behind the checks that read its fields.
        return as_jsonb_tuple(std::move(value));
    }();

    // Measured on the written syntax, not on the compiled payload. A payload that is a plain name
    // counts 0 and passes.
    if (const std::uint64_t n = static_min_payload_bytes(written); n >= kNotifyPayloadLimit) {
        fail(type_err(fmt::format("notify(): this payload is at least {} bytes, which is at or over PostgreSQL's "
                                  "{}-byte NOTIFY payload limit — the notification would fail at runtime, aborting "
                                  "the transaction that sent it",
                                  n, kNotifyPayloadLimit)));
    }
    // The wire name travels as an argument, not inside the template: a name
    // holding "$1" would otherwise be read as a placeholder.
    ir::IrFunctionCall out;
    out.name = "pg_notify";
    out.args.push_back(ir::build::str(channel->wire_name));
    out.args.push_back(std::move(payload));
    // pg_notify takes text, so a uuid or jsonb payload needs the cast. The parentheses make it
    // cover the whole payload: in `a || b::text` it would bind to `b` alone.
    out.sql_template = "pg_notify($1, ($2)::text)";
    return ir::IrExpr(std::move(out));
}

// Looks nothing up in the schema and infers no types: both arguments are compiled in the caller's
// context and handed to pg_notify in the order written, with no cast to text added. Only the
// payload's length is checked, by the same lower bound as in compile_notify.
ir::IrExpr Compiler::compile_notify_raw(const parse::FunctionCall& call, const ExprContext& ctx) {
    if (call.args.size() != 2) fail(type_err("notify_raw() takes exactly 2 arguments: (channel_name, payload)"));
    std::vector<ir::IrExpr> args;
    args.push_back(compile_expr_ctx(call.args[0], ctx));
    args.push_back(compile_expr_ctx(call.args[1], ctx));
    if (const std::uint64_t n = static_min_payload_bytes(call.args[1]); n >= kNotifyPayloadLimit) {
        fail(type_err(fmt::format("notify_raw(): this payload is at least {} bytes, which is at or over PostgreSQL's "
                                  "{}-byte NOTIFY payload limit",
                                  n, kNotifyPayloadLimit)));
    }
    return ir::build::call("pg_notify", std::move(args));
}

}  // namespace zorva::compiler
