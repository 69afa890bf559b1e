#pragma once
// The HTTP client the provider posts with, on libcurl: HTTP/1.1, redirects
// followed up to 10 (to http and https only, and an Authorization header never
// carried to another host, port or scheme), TLS with the system's trust store
// and peer verification, and proxies taken from the environment as libcurl
// reads them: http_proxy (in lower case only; HTTP_PROXY is ignored, since a
// CGI-style server may set it from a request's Proxy header), HTTPS_PROXY or
// https_proxy, ALL_PROXY or all_proxy, and NO_PROXY or no_proxy.
//
// Each request is a new transfer with connections of its own, run on the
// calling task's executor without blocking it (transfer.hpp).
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "providers/http_error.hpp"

namespace zorva::providers {

struct HttpResponse {
    std::uint16_t status = 0;
    std::string url;  // the address that answered, normalised (request_url.hpp)
    std::string body;
};

class HttpClient {
public:
    struct Config {
        // Sent with every request, in this order, as name and value.
        std::vector<std::pair<std::string, std::string>> default_headers;
        // From sending until the whole response body has been read.
        std::chrono::milliseconds timeout{60'000};
    };

    explicit HttpClient(Config config);

    // POSTs `body` with "Content-Type: application/json". A final status from
    // 400 to 599 is an error, reported without reading the body; any other
    // completed exchange is a response. Cancelling the calling task aborts
    // the request and closes its connection.
    asio::awaitable<std::expected<HttpResponse, HttpError>> post_json(std::string url, std::string body) const;

private:
    Config config_;
};

}  // namespace zorva::providers
