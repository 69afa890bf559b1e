#pragma once
// The work the Python layer does before a search statement runs: an external
// search whose hits it binds as the statement's id and score arrays, or an
// embedding of the query text that it binds as the statement's vector.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace zorva::sql {

struct InferencePlan {
    struct Search {
        std::string backend;  // "opensearch" or "meilisearch"
        std::string index_name;
        std::string query_param_name;
        std::optional<std::string> query_literal;
        std::optional<std::size_t> size;
    };
    struct Embedding {
        std::string model_name;
        std::string type_name;
        std::optional<std::string> index_name;
        std::string query_param_name;
        std::optional<std::string> query_literal;
    };
    std::variant<Search, Embedding> node;
};

}  // namespace zorva::sql
