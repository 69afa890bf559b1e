// `fts::search(Type, query)`: the objects of one type that match a text query
// through one of the type's search indexes, ranked by score. An index kept in
// PostgreSQL is queried by the statement itself; one kept by an external engine
// is queried by the runtime first, and the statement reads the hits from the
// reserved parameters "__deferred_ids__" and "__deferred_scores__".
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/read/search_call.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

constexpr std::string_view kCall = "fts::search";

}  // namespace

std::optional<ir::IrStmt> Compiler::try_compile_fts_search(const ShapeScope& shape_scope,
                                                           const parse::FunctionCall& call,
                                                           std::span<const parse::ShapeElement> shape,
                                                           const parse::SelectStmt& select) {
    if (!is_call_of(call, "fts", "search")) return std::nullopt;
    if (call.args.size() < 2) fail(type_err("fts::search requires at least 2 arguments: (TypeName, $query)"));
    const SearchSubject subject = resolve_search_subject(call.args.front(), kCall);
    const schema::TypeDescriptor& type = *subject.type;

    const auto requested = literal_keyword(call, "index_name");
    const bool phrase = literal_keyword(call, "mode") == "Phrase";
    const auto& indexes = type.search_indexes;
    const auto index = std::ranges::find_if(indexes, [&](const schema::SearchIndexDescriptor& i) {
        return requested ? i.index_name == requested : !i.index_name.has_value();
    });
    if (index == indexes.end()) {
        fail(type_err(fmt::format("type '{}' has no search index '{}'", subject.qualified,
                                  requested.value_or("<default>"))));
    }

    ir::IrFtsSearch out;
    out.backend = index->backend;
    out.search_col = index->column_name();
    out.tsquery_fn = phrase ? "phraseto_tsquery" : "websearch_to_tsquery";
    if (index->backend == schema::SearchBackend::Postgres) {
        out.query_expr = compile_expr_ctx(call.args[1], ExprContext::free(shape_scope));
    } else {
        // The engine is asked with its own query syntax; the plan has no word for
        // a phrase search, which would be run as a search of the words.
        if (phrase) {
            fail(type_err(fmt::format("fts::search: mode 'Phrase' is not available on the search index '{}' of type "
                                      "'{}', which an external engine keeps",
                                      requested.value_or("<default>"), subject.qualified)));
        }
        // The runtime asks the engine and binds its hits; the text is not part of the statement.
        out.deferred_index_name = index->deferred_index_name(type.module, type.name);
        out.deferred_ids_param = param_index("__deferred_ids__");
        out.deferred_scores_param = param_index("__deferred_scores__");
        DeferredText written = deferred_text(call.args[1]);
        out.deferred_query_param_name = std::move(written.param_name);
        out.deferred_query_literal = std::move(written.literal);
        out.query_expr = ir::build::str("");
    }

    SearchRows rows = compile_search_rows(shape_scope, subject, shape, select, kCall, "score");
    out.source = std::move(rows.source);
    out.object_shape = std::move(rows.object_shape);
    out.filter = std::move(rows.filter);
    out.order_by_rank = rows.direction;
    out.offset = std::move(rows.offset);
    out.limit = std::move(rows.limit);
    return ir::IrStmt(std::move(out));
}

}  // namespace zorva::compiler
