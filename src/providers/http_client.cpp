#include "providers/http_client.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "providers/request_url.hpp"
#include "providers/transfer.hpp"

namespace zorva::providers {
namespace {

constexpr long kMaxRedirects = 10;

// libcurl's global set-up, once per process, before the first handle.
bool curl_ready() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result == CURLE_OK;
}

struct EasyDeleter {
    void operator()(CURL* e) const noexcept { curl_easy_cleanup(e); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

void append(std::unique_ptr<curl_slist, ListDeleter>& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

// What the header and body callbacks learn about the exchange. A new status
// line (a redirect's target answering, or an interim 1xx response) starts it
// afresh.
struct Exchange {
    std::uint16_t status = 0;
    std::string reason;
    bool has_location = false;
    // The headers of the response that ends the exchange are in: a failure
    // from here on is one of reading its body.
    bool final_headers = false;
    std::string body;
};

bool is_error_status(std::uint16_t status) { return status >= 400 && status <= 599; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void read_status_line(std::string_view line, Exchange& ex) {
    ex = Exchange{};
    // "HTTP/1.1 401 Unauthorized": the version, a blank, three digits, and
    // the reason phrase after one more blank, when the server sent one.
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4) return;
    const std::string_view code = line.substr(blank + 1, 3);
    unsigned value = 0;
    const auto parsed = std::from_chars(code.data(), code.data() + code.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != code.data() + code.size()) return;
    ex.status = static_cast<std::uint16_t>(value);
    if (line.size() > blank + 5 && line[blank + 4] == ' ') ex.reason = std::string(line.substr(blank + 5));
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        read_status_line(line, ex);
    } else if (line.empty()) {
        // libcurl follows a 3xx answer that names a Location (but a 304).
        const bool followed = ex.status >= 300 && ex.status < 400 && ex.status != 304 && ex.has_location;
        if (ex.status >= 200 && !followed) {
            ex.final_headers = true;
            // An error status ends the exchange here; its body is not read.
            if (is_error_status(ex.status)) return 0;
        }
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (equals_ignoring_case(line.substr(0, colon), "location") && !value.empty()) ex.has_location = true;
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    ex.body.append(data, size * count);
    return size * count;
}

}  // namespace

HttpClient::HttpClient(Config config) : config_(std::move(config)) {}

asio::awaitable<std::expected<HttpResponse, HttpError>> HttpClient::post_json(std::string url_text,
                                                                               std::string body) const {
    using Out = std::expected<HttpResponse, HttpError>;
    const auto url = parse_request_url(url_text);
    if (!url) co_return std::unexpected(HttpError::builder());
    // libcurl speaks file:, ftp: and more; only the web's schemes are let through.
    if (!url->web || !curl_ready()) co_return std::unexpected(HttpError::builder(url->shown));

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw std::bad_alloc();
    std::unique_ptr<curl_slist, ListDeleter> headers;
    append(headers, "Content-Type: application/json");
    // A large body would otherwise wait for "100 Continue" first.
    append(headers, "Expect:");
    for (const auto& [name, value] : config_.default_headers) {
        // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
        append(headers, value.empty() ? name + ";" : name + ": " + value);
    }
    Exchange exchange;

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // libcurl itself leaves an Authorization header out when a redirect
    // leads to another host, port or scheme.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(config_.timeout.count()));
    // A proxy's answer to CONNECT is not the server's response.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The system trust store is libcurl's default bundle; verification stays on.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // An abandoned name lookup is left to finish on its own thread instead
    // of being waited for on the runtime's.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);

    const CURLcode code = co_await run_transfer(e);

    char* effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    std::string shown = effective != nullptr ? shown_url(effective) : url->shown;
    if (exchange.final_headers && is_error_status(exchange.status)) {
        co_return std::unexpected(HttpError::status(exchange.status, std::move(exchange.reason), std::move(shown)));
    }
    switch (code) {
        case CURLE_OK:
            co_return Out(HttpResponse{exchange.status, std::move(shown), std::move(exchange.body)});
        case CURLE_OUT_OF_MEMORY:
            throw std::bad_alloc();
        case CURLE_TOO_MANY_REDIRECTS:
        // The address was checked before sending: only a redirect's Location can be malformed.
        case CURLE_URL_MALFORMAT:
            co_return std::unexpected(HttpError::redirect(std::move(shown)));
        case CURLE_UNSUPPORTED_PROTOCOL:
            // A redirect to a refused scheme, which is the same refusal as
            // for the request's own address. Otherwise (an HTTP/0.9 answer)
            // the server's answer was not HTTP.
            if (const auto target = parse_request_url(shown); target && !target->web) {
                co_return std::unexpected(HttpError::builder(std::move(shown)));
            }
            break;
        default:
            break;
    }
    if (exchange.final_headers) co_return std::unexpected(HttpError::body(std::move(shown)));
    co_return std::unexpected(HttpError::request(std::move(shown)));
}

}  // namespace zorva::providers
