#pragma once
// Embeddings from an endpoint in the OpenAI request form: POST
// "{api_url}/embeddings" with {"model":...,"input":[...]}, the vectors read
// from the answer's "data" in the order of their "index".
//
// A provider is made for one call and dropped with it: its HTTP client keeps
// no connection between requests.
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "providers/error.hpp"
#include "providers/http_client.hpp"

namespace zorva::providers {

// The most texts one request carries; a longer batch is sent in chunks.
inline constexpr std::size_t kMaxTextsPerRequest = 2048;
// From sending a request until its whole answer has been read.
inline constexpr std::chrono::milliseconds kRequestTimeout{60'000};

class OpenAiProvider {
public:
    // With a key, every request carries "Authorization: Bearer {key}". A key
    // holding a byte a header value cannot carry (0 to 8, 10 to 31, 127) is
    // refused here, before anything is built or sent. The trailing "/"s of
    // `api_url` are dropped; the address itself is checked when sending.
    static std::expected<OpenAiProvider, Error> create(std::string_view api_url, std::string model,
                                                       std::optional<std::string_view> api_key);

    // One vector per item the endpoint returned, chunk after chunk, each
    // chunk's in the order of the items' indexes (items with equal indexes in
    // the order they came). The first failing request ends the batch. The
    // provider must outlive the returned awaitable.
    asio::awaitable<std::expected<std::vector<std::vector<float>>, Error>> embed_batch(
        std::vector<std::string> texts) const;

    const std::string& api_url() const noexcept { return api_url_; }
    const std::string& model() const noexcept { return model_; }

private:
    OpenAiProvider(std::string api_url, std::string model, HttpClient client)
        : api_url_(std::move(api_url)), model_(std::move(model)), client_(std::move(client)) {}

    std::string api_url_;
    std::string model_;
    HttpClient client_;
};

}  // namespace zorva::providers
