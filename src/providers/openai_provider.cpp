#include "providers/openai_provider.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "providers/records.hpp"

namespace zorva::providers {
namespace {

// Bytes a header value may carry: tab, the visible characters and space, and
// the bytes from 128 up, which are sent as they are. A line break would end
// the header and let the key write headers of its own.
bool header_value_ok(std::string_view value) {
    return std::ranges::all_of(value, [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 32 && c != 127);
    });
}

}  // namespace

std::expected<OpenAiProvider, Error> OpenAiProvider::create(std::string_view api_url, std::string model,
                                                            std::optional<std::string_view> api_key) {
    HttpClient::Config config;
    config.timeout = kRequestTimeout;
    if (api_key) {
        std::string value = "Bearer ";
        value += *api_key;
        if (!header_value_ok(value)) return std::unexpected(UnexpectedResponse{"failed to parse header value"});
        config.default_headers.emplace_back("Authorization", std::move(value));
    }
    while (!api_url.empty() && api_url.back() == '/') api_url.remove_suffix(1);
    return OpenAiProvider(std::string(api_url), std::move(model), HttpClient(std::move(config)));
}

asio::awaitable<std::expected<std::vector<std::vector<float>>, Error>> OpenAiProvider::embed_batch(
    std::vector<std::string> texts) const {
    std::vector<std::vector<float>> vectors;
    vectors.reserve(texts.size());
    const std::string address = api_url_ + "/embeddings";
    const std::span<const std::string> all(texts);
    for (std::size_t start = 0; start < all.size(); start += kMaxTextsPerRequest) {
        const auto chunk = all.subspan(start, std::min(kMaxTextsPerRequest, all.size() - start));
        auto response = co_await client_.post_json(address, to_json(EmbeddingsRequest{model_, chunk}));
        if (!response) co_return std::unexpected(Error(std::move(response.error())));
        auto parsed = parse_embeddings_response(response->body);
        if (!parsed) co_return std::unexpected(Error(HttpError::decode(std::move(response->url))));
        // The indexes only order the items: neither their range nor their
        // number is held against the texts sent.
        std::ranges::stable_sort(parsed->data, {}, &EmbeddingItem::index);
        for (EmbeddingItem& item : parsed->data) vectors.push_back(std::move(item.embedding));
    }
    co_return vectors;
}

}  // namespace zorva::providers
