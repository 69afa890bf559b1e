#pragma once
// The records of the embeddings API in the OpenAI request form, with their
// JSON texts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::providers {

// One request: the model and the texts to embed. A view of the caller's data,
// which must outlive it.
struct EmbeddingsRequest {
    std::string_view model;
    std::span<const std::string> input;
};

struct EmbeddingItem {
    std::uint64_t index = 0;
    std::vector<float> embedding;
};

struct EmbeddingsResponse {
    std::vector<EmbeddingItem> data;
};

// Compact JSON with the keys in this order: {"model":...,"input":[...]}.
std::string to_json(const EmbeddingsRequest& request);

// The answer read strictly: one JSON object with the key "data", a list of
// objects each with "index" (an unsigned 64-bit integer) and "embedding" (a
// list of numbers, kept as the nearest 32-bit floats); other keys are ignored,
// a repeated key is refused, and only white space may follow the value.
// Nothing when the text is not such an answer.
std::optional<EmbeddingsResponse> parse_embeddings_response(std::string_view text);

}  // namespace zorva::providers
