// The compiled methods of PgconPool (query_compiled, execute_compiled,
// analyze_compiled) and what a transaction's compiled methods share with
// them.
//
// The query metrics are recorded by an observer that the executor tells the
// two clock readings and the outcome of the statement, on whichever thread
// finished it and before any Python object exists: a call whose awaitable is
// cancelled before that records nothing, and the parameter conversion (on
// the calling thread, before any task) is never timed.
#include "py/pgcon/compiled.hpp"

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "core/analyze/coarse_grained.hpp"
#include "core/query/error_class.hpp"
#include "py/async/bridge.hpp"
#include "py/pgcon/given_up.hpp"
#include "py/pgcon/pool.hpp"
#include "py/pgcon_errors.hpp"
#include "py/query/compiled_query.hpp"
#include "py/rows/row_set.hpp"
#include "py/values/tuple_params.hpp"
#include "workers/metrics.hpp"

namespace zorva::py {
namespace {

using pgcon::Error;
using pgcon::Reply;

// The record and the arguments of one call.
struct Bound {
    query::CompiledQueryRef record;
    std::vector<value::DecodedValue> params;
    std::optional<std::string> globals;
};

// `globals` as given: None, or the text of one JSON object holding values of
// the schema's plain globals by name (the values the triggers and rewrites
// read); anything else is refused here rather than set and read wrongly, or
// refused by the server half-way.
std::optional<std::string> globals_text(PyObject* obj, const query::GlobalForms* forms) {
    auto text_or_none = opt(text)(obj);
    if (!text_or_none) return text_or_none;
    if (auto wrong = query::check_globals(*text_or_none, forms)) raise(PyExc_ValueError, *wrong);
    return text_or_none;
}

// `compiled, params` and, when the signature has it, `globals`. The
// conversions run in parameter order: `params` is converted by the layouts of
// the record `compiled` gave.
Bound bind_arguments(const Signature& signature, const CallArgs& call, bool with_globals) {
    Bound bound;
    const auto compiled = [&bound](PyObject* obj) {
        bound.record = value_of<CompiledQueryClass>(obj);
        return true;
    };
    const auto params = [&bound](PyObject* obj) {
        return py_params_to_cached(obj, bound.record->param_names, bound.record->param_tuple_types);
    };
    if (with_globals) {
        const auto globals_of = [&bound](PyObject* obj) { return globals_text(obj, bound.record->globals.get()); };
        auto [unused, values, globals] = signature.bind(call, compiled, params, globals_of);
        (void)unused;
        bound.params = std::move(values);
        bound.globals = std::move(globals);
    } else {
        auto [unused, values] = signature.bind(call, compiled, params);
        (void)unused;
        bound.params = std::move(values);
    }
    return bound;
}

// The record's parameter names, shared with it (nothing is copied).
std::shared_ptr<const std::vector<std::string>> names_of(const query::CompiledQueryRef& record) {
    return {record, &record->param_names};
}

// So are the meanings of the columns it may refuse a null in, when there are any.
std::shared_ptr<const std::vector<sql::NotNullColumn>> not_null_of(const query::CompiledQueryRef& record) {
    if (record->not_null_columns.empty()) return nullptr;
    return {record, &record->not_null_columns};
}

class QueryMetrics final : public ReplyObserver {
public:
    explicit QueryMetrics(std::shared_ptr<const std::string> shape_id) : shape_id_(std::move(shape_id)) {}

    void observe(const pgcon::Timing& timing, const std::expected<Reply, Error>& outcome) override {
        std::optional<std::string> sqlstate;
        std::optional<std::string_view> error_class;
        if (!outcome) {
            sqlstate = outcome.error().sqlstate();
            error_class = sqlstate ? query::ErrorClass::from_sqlstate(*sqlstate).text()
                                   : workers::error_class_connection;
        }
        workers::record_query_execution(
            *shape_id_, error_class, std::chrono::duration_cast<std::chrono::nanoseconds>(timing.stop - timing.start));
    }

private:
    std::shared_ptr<const std::string> shape_id_;
};

// ---- Completions (the loop's thread, under the interpreter lock) ------------

PyObject* row_set_of(std::expected<Reply, Error>&& reply) {
    return guard([&] {
        if (!reply) raise_pgcon_err(std::move(reply.error()));
        return make_row_set(std::move(reply->rows));
    });
}

PyObject* row_count_of(std::expected<Reply, Error>&& reply) {
    return guard([&] {
        if (!reply) raise_pgcon_err(std::move(reply.error()));
        return to_python(reply->count);
    });
}

// ---- Bindings ----------------------------------------------------------------

const pgcon::PgPool& pool_of(PyObject* self) { return PgconPoolType::value(self); }

Ref start_compiled(PyObject* self, CompiledCall call, ReplyToPython convert) {
    return start_pool_request(pool_of(self), std::move(call.request),
                              {.reply = convert, .observer = std::move(call.metrics), .decoded_rows = true});
}

const Signature kQueryCompiled{"query_compiled($self, compiled, params, globals=None)"};
constexpr std::string_view kQueryCompiledDoc =
    "Runs the compiled query `compiled` with the positional parameters `params`\n"
    "($1, $2, ... in the order of `compiled.param_names`; tuple-typed positions\n"
    "take a dict, an object with the members as attributes, or a sequence in\n"
    "member order) and returns an awaitable of a `RowSet` holding column 0 of\n"
    "every row. `globals`, the text of a JSON object holding values of the\n"
    "schema's globals by qualified name ('module::name'), is set as\n"
    "`zorva.globals` for the triggers and rewrite functions the statement runs;\n"
    "an unknown name or a value of the wrong type raises ValueError. The query\n"
    "itself reads a global from its own parameter `__global__module::name` in\n"
    "`params`, where None is an unset global, never from `globals`. The query is\n"
    "timed and counted in the query metrics under `compiled.shape_id`.";

Ref query_compiled(PyObject* self, const CallArgs& call) {
    return start_compiled(self, bind_compiled_call(kQueryCompiled, call, pgcon::RowForm::Column0), &row_set_of);
}

const Signature kExecuteCompiled{"execute_compiled($self, compiled, params, globals=None)"};
constexpr std::string_view kExecuteCompiledDoc =
    "Runs the compiled statement `compiled` like `query_compiled` and returns an\n"
    "awaitable of the number of rows it affected.";

Ref execute_compiled(PyObject* self, const CallArgs& call) {
    return start_compiled(self, bind_compiled_call(kExecuteCompiled, call, pgcon::RowForm::Count), &row_count_of);
}

// The plan could not be folded per result path: the text of ValueError.
struct Unfolded {
    std::string message;
};
using AnalyzeOutcome = std::expected<std::string, std::variant<Error, Unfolded>>;

// Runs the statement under EXPLAIN ANALYZE (it is executed: a write is
// committed) and folds the plan. Only the execution is counted, by outcome:
// no time, no shape.
asio::awaitable<AnalyzeOutcome> analyze_task(pgcon::PgPool pool, pgcon::Request request,
                                             std::vector<analyze::ShapePathAlias> paths) {
    auto reply = co_await pool.execute(std::move(request));
    workers::queries_total().with({workers::stage_execute, reply ? workers::outcome_success : workers::outcome_error}).inc();
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto folded = analyze::build_coarse_grained(reply->text, paths);
    if (!folded) co_return std::unexpected(Unfolded{std::move(folded.error())});
    co_return folded->serialize();
}

PyObject* plan_summary(AnalyzeOutcome&& outcome) {
    return guard([&] {
        if (!outcome) {
            if (auto* error = std::get_if<Error>(&outcome.error())) raise_pgcon_err(std::move(*error));
            PyErr_SetString(PyExc_ValueError, std::get<Unfolded>(outcome.error()).message.c_str());
            throw Raised{};
        }
        return to_python(*outcome);
    });
}

const Signature kAnalyzeCompiled{"analyze_compiled($self, compiled, params)"};
constexpr std::string_view kAnalyzeCompiledDoc =
    "Runs the compiled `analyze` query `compiled` with the positional parameters\n"
    "`params` under EXPLAIN (ANALYZE, FORMAT JSON, VERBOSE) and returns an\n"
    "awaitable of the plan summarised per result path, as compact JSON text:\n"
    "parse it with `json.loads()`. The statement is executed, so a write it\n"
    "makes is committed. No globals are set.";

Ref analyze_compiled(PyObject* self, const CallArgs& call) {
    Bound bound = bind_arguments(kAnalyzeCompiled, call, false);
    std::vector<analyze::ShapePathAlias> paths = bound.record->analyze_paths.value_or(std::vector<analyze::ShapePathAlias>{});
    pgcon::Request request{.sql = bound.record->sql, .params = std::move(bound.params), .form = pgcon::RowForm::Explain,
                           .param_names = names_of(bound.record), .not_null_columns = not_null_of(bound.record)};
    // A plan whose loop is gone is not waited for: its connection goes back.
    return Ref::checked(async::spawn(analyze_task(pool_of(self), std::move(request), std::move(paths)), &plan_summary,
                                     async::Lifetime::Loop));
}

}  // namespace

CompiledCall bind_compiled_call(const Signature& signature, const CallArgs& call, pgcon::RowForm form) {
    Bound bound = bind_arguments(signature, call, true);
    return CompiledCall{
        .request = pgcon::Request{.sql = bound.record->sql, .params = std::move(bound.params), .form = form,
                                  .globals = std::move(bound.globals), .param_names = names_of(bound.record),
                                  .not_null_columns = not_null_of(bound.record)},
        .metrics = std::make_shared<QueryMetrics>(bound.record->shape_id),
    };
}

std::vector<Callable> pool_compiled_methods() {
    return {
        method<&query_compiled>(kQueryCompiled, with_cancel_rules(kQueryCompiledDoc, Sent::Alone)),
        method<&execute_compiled>(kExecuteCompiled, with_cancel_rules(kExecuteCompiledDoc, Sent::Alone)),
        method<&analyze_compiled>(kAnalyzeCompiled, kAnalyzeCompiledDoc),
    };
}

}  // namespace zorva::py
