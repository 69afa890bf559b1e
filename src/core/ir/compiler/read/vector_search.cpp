// `vector::search(Type, vector)`: the objects of one type nearest to a query
// vector through one of the type's vector indexes. The vector is written, or
// embedded by the runtime from `query := text` before the statement runs and
// bound to the reserved parameter "__deferred_vec__".
#include <algorithm>

#include <fmt/format.h>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/ir/compiler/expr/infer_type.hpp"
#include "core/ir/compiler/expr/type_names.hpp"
#include "core/ir/compiler/read/search_call.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

constexpr std::string_view kCall = "vector::search";

std::string distance_operator(std::string_view metric) {
    if (metric == "inner_product") return "<#>";
    if (metric == "euclidean") return "<->";
    return "<=>";
}

// Whether a query value of this type reads as a vector: a vector, or an array
// of numbers. A type that cannot be told is left to the server.
bool reads_as_vector(std::string_view type) {
    if (type.starts_with("vector") || type.starts_with("halfvec") || type.starts_with("sparsevec")) return true;
    if (!type.ends_with("[]")) return false;
    type.remove_suffix(2);
    return types_compatible(own_spelling(type), "int8");
}

}  // namespace

std::optional<ir::IrStmt> Compiler::try_compile_vector_search(const ShapeScope& shape_scope,
                                                              const parse::FunctionCall& call,
                                                              std::span<const parse::ShapeElement> shape,
                                                              const parse::SelectStmt& select) {
    if (!is_call_of(call, "vector", "search")) return std::nullopt;
    const parse::Expr* text = keyword_arg(call, "query");
    if (text == nullptr && call.args.size() < 2) {
        fail(type_err("vector::search requires either a positional vector argument or `query := $text`"));
    }
    if (call.args.empty()) {
        fail(type_err("vector::search: `query := $text` still needs the type to search as its first argument (e.g. "
                      "vector::search(Product, query := $text))"));
    }
    const SearchSubject subject = resolve_search_subject(call.args.front(), kCall);
    const schema::TypeDescriptor& type = *subject.type;

    const auto requested = literal_keyword(call, "index_name");
    const auto& indexes = type.vector_indexes;
    const auto index = std::ranges::find_if(indexes, [&](const schema::VectorIndexDescriptor& i) {
        return requested ? i.index_name == requested : !i.index_name.has_value();
    });
    if (index == indexes.end()) {
        fail(type_err(fmt::format("type '{}' has no vector index '{}'", subject.qualified,
                                  requested.value_or("<default>"))));
    }

    ir::IrVectorSearch out;
    out.vector_col = index->column_name();
    out.distance_op = distance_operator(index->metric);
    if (text != nullptr) {
        // The runtime binds the embedding as a list of float8.
        const std::uint64_t slot = param_index("__deferred_vec__");
        out.query_expr = ir::build::cast(ir::build::cast(ir::build::param(slot), "float8[]"), "vector");
        DeferredText written = deferred_text(*text);
        out.inference_query_param_name = written.param_name.value_or("");
        out.inference_query_literal = std::move(written.literal);
        out.inference_model = index->model;
        out.inference_type_name = subject.qualified;
        out.inference_index_name = index->index_name;
    } else {
        ir::IrExpr vector = compile_expr_ctx(call.args[1], ExprContext::free(shape_scope));
        // A text is no vector: the server would refuse it as one only when the
        // statement runs, where what was meant is the embedding of the text.
        if (const auto type = infer_ir_type(vector); type && !reads_as_vector(*type)) {
            fail(type_err(fmt::format("vector::search: the query vector is of type '{}' — the search takes a vector "
                                      "of the index's type (pgvector::vector of {} dimensions, or an array of "
                                      "numbers), or a text as `query := <str>$q`, which asks for its embedding",
                                      pg_type_to_vexl(*type), index->dimensions)));
        }
        // pgvector casts arrays of int4, float4, float8 and numeric only.
        if (const auto type = infer_ir_type(vector); type == "int8[]" || type == "int2[]") {
            vector = ir::build::cast(std::move(vector), "float8[]");
        }
        out.query_expr = ir::build::cast(std::move(vector), "vector");
    }

    SearchRows rows = compile_search_rows(shape_scope, subject, shape, select, kCall, "distance");
    out.source = std::move(rows.source);
    out.object_shape = std::move(rows.object_shape);
    out.filter = std::move(rows.filter);
    out.order_by_distance = rows.direction;
    out.offset = std::move(rows.offset);
    out.limit = std::move(rows.limit);
    return ir::IrStmt(std::move(out));
}

}  // namespace zorva::compiler
