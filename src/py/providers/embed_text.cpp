// embed_text: a text's embedding vector from an HTTP embeddings endpoint, as
// an asyncio awaitable. The arguments are converted on the calling thread, so
// a wrong type is raised by the call itself; the request runs in a task
// without the interpreter lock, and cancelling the awaitable aborts it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "providers/openai_provider.hpp"
#include "py/async/bridge.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/providers/providers_err.hpp"
#include "py/steps.hpp"

namespace zorva::py {
namespace {

using Outcome = std::expected<std::vector<float>, providers::Error>;

// Runtime thread, no interpreter lock.
asio::awaitable<Outcome> embed_task(std::string api_style, std::string api_url, std::string model, std::string text,
                                    std::optional<std::string> api_key) {
    if (api_style == "anthropic") {
        throw async::TaskError(PyExc_NotImplementedError, "AnthropicProvider does not support embeddings");
    }
    std::optional<std::string_view> key;
    if (api_key) key = *api_key;
    auto provider = providers::OpenAiProvider::create(api_url, std::move(model), key);
    if (!provider) co_return std::unexpected(std::move(provider.error()));
    std::vector<std::string> texts;
    texts.push_back(std::move(text));
    auto vectors = co_await provider->embed_batch(std::move(texts));
    if (!vectors) co_return std::unexpected(std::move(vectors.error()));
    // An answer with no item has no vector to give, which must not pass for one.
    if (vectors->empty()) {
        co_return std::unexpected(providers::Error(providers::UnexpectedResponse{"the response's data is empty"}));
    }
    co_return std::move(vectors->back());
}

// The loop's thread, under the interpreter lock.
PyObject* float_list(Outcome&& outcome) {
    return guard([&] {
        if (!outcome) raise_providers_err(outcome.error());
        const auto n = static_cast<Py_ssize_t>(outcome->size());
        Ref list = Ref::checked(PyList_New(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            const float component = (*outcome)[static_cast<std::size_t>(i)];
            PyList_SET_ITEM(list.get(), i, Ref::checked(PyFloat_FromDouble(component)).release());
        }
        return list;
    });
}

const Signature kEmbedText{"embed_text(api_style, api_url, model, text, api_key=None)"};
constexpr std::string_view kEmbedTextDoc =
    "Returns the embedding vector for `text`.\n"
    "\n"
    "Returns an awaitable of a list of floats: the vector that the embeddings\n"
    "endpoint at `api_url` computes for `text` with `model`. The request has the\n"
    "OpenAI form: a POST to `api_url`, without its trailing \"/\", followed by\n"
    "\"/embeddings\", carrying \"Authorization: Bearer <api_key>\" when a key is\n"
    "given. The style \"anthropic\" raises NotImplementedError when awaited, as\n"
    "AnthropicProvider does not support embeddings; every other style uses the\n"
    "OpenAI form.\n"
    "\n"
    "A failed request raises RuntimeError(\"model provider request failed: ...\").\n"
    "A request has 60 seconds to complete. Proxies come from the environment:\n"
    "http_proxy in lower case only (HTTP_PROXY is ignored), HTTPS_PROXY,\n"
    "ALL_PROXY and NO_PROXY in either case.";

Ref embed_text(PyObject*, const CallArgs& call) {
    auto [api_style, api_url, model, input, api_key] = kEmbedText.bind(call, text, text, text, text, opt(text));
    return Ref::checked(async::spawn(
        embed_task(std::move(api_style), std::move(api_url), std::move(model), std::move(input), std::move(api_key)),
        &float_list));
}

}  // namespace

int register_providers(PyObject* module) {
    return guard_status([&] {
        static const Callable embed = function<&embed_text>(kEmbedText, kEmbedTextDoc);
        add_function(module, embed);
    });
}

}  // namespace zorva::py
