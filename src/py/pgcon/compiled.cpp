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

#include "core/query/error_class.hpp"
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
    return start_pool_request(pool_of(self), std::move(call.request), {.reply = convert, .observer = std::move(call.metrics)});
}

const Signature kQueryCompiled{"query_compiled($self, compiled, params, globals=None)"};
constexpr std::string_view kQueryCompiledDoc =
    "Runs the compiled query `compiled` with the positional parameters `params`\n"
    "($1, $2, ... in the order of `compiled.param_names`; tuple-typed positions\n"
    "take a dict, an object with the members as attributes, or a sequence in\n"
    "member order) and returns an awaitable of a `RowSet` holding column 0 of\n"
    "every row. `globals`, a JSON text, is set as `zorva.globals` for the\n"
    "triggers and rewrite functions the statement runs. The query is timed and\n"
    "counted in the query metrics under `compiled.shape_id`.";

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

}  // namespace

CompiledCall bind_compiled_call(const Signature& signature, const CallArgs& call, pgcon::RowForm form) {
    // The conversions run in parameter order: `params` is converted by the
    // layouts of the record `compiled` gave.
    query::CompiledQueryRef record;
    const auto compiled = [&record](PyObject* obj) {
        record = value_of<CompiledQueryClass>(obj);
        return true;
    };
    const auto params = [&record](PyObject* obj) {
        return py_params_to_cached(obj, record->param_names, record->param_tuple_types);
    };
    auto [unused, values, globals] = signature.bind(call, compiled, params, opt(text));
    (void)unused;
    return CompiledCall{
        .request = pgcon::Request{.sql = record->sql, .params = std::move(values), .form = form,
                                  .globals = std::move(globals)},
        .metrics = std::make_shared<QueryMetrics>(record->shape_id),
    };
}

std::vector<Callable> pool_compiled_methods() {
    return {
        method<&query_compiled>(kQueryCompiled, kQueryCompiledDoc),
        method<&execute_compiled>(kExecuteCompiled, kExecuteCompiledDoc),
    };
}

}  // namespace zorva::py
