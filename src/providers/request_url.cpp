/*
 * Parses an address into a libcurl URL handle, then reads it back part by part. The handle yields
 * two texts: libcurl's own whole address for the transfer, and a rebuilt one for messages. Text
 * that does not parse gives a null handle, which parse_request_url turns into nothing and
 * shown_url into the text as it came.
 */
#include "providers/request_url.hpp"

#include <curl/curl.h>

#include <memory>
#include <new>

namespace zorva::providers {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of the address, or nothing when it is absent.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    // The string is libcurl's allocation, so it is copied out and released with curl_free. Any
    // error code reads as an absent part.
    if (curl_url_get(u, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

void lower_ascii(std::string& s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

UrlHandle parse(std::string_view text) {
    // A NUL would end the text early for the C parser and hide the rest.
    if (text.find('\0') != std::string_view::npos) return nullptr;
    UrlHandle u(curl_url());
    if (!u) throw std::bad_alloc();
    // Any scheme parses, so that a refused one is reported with its address.
    const std::string copy(text);
    if (curl_url_set(u.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return nullptr;
    return u;
}

std::string normalised(CURLU* u) {
    std::string scheme = part(u, CURLUPART_SCHEME).value_or("");
    lower_ascii(scheme);
    std::string out = scheme + "://";
    if (auto user = part(u, CURLUPART_USER)) {
        out += *user;
        out += '@';
    }
    std::string host = part(u, CURLUPART_HOST).value_or("");
    lower_ascii(host);
    // libcurl reports the zone apart from the bracketed host, so it goes back in before the "]":
    // "[fe80::1]" with zone "eth0" becomes "[fe80::1%25eth0]".
    if (auto zone = part(u, CURLUPART_ZONEID); zone && !host.empty() && host.back() == ']') {
        host.insert(host.size() - 1, "%25" + *zone);
    }
    out += host;
    if (auto port = part(u, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) {
        out += ':';
        out += *port;
    }
    out += part(u, CURLUPART_PATH).value_or("/");
    if (auto query = part(u, CURLUPART_QUERY)) {
        out += '?';
        out += *query;
    }
    if (auto fragment = part(u, CURLUPART_FRAGMENT)) {
        out += '#';
        out += *fragment;
    }
    return out;
}

}  // namespace

std::optional<RequestUrl> parse_request_url(std::string_view text) {
    UrlHandle u = parse(text);
    if (!u) return std::nullopt;
    auto url = part(u.get(), CURLUPART_URL);
    if (!url) return std::nullopt;
    std::string scheme = part(u.get(), CURLUPART_SCHEME).value_or("");
    lower_ascii(scheme);
    // Another scheme still gives a result, with web false.
    return RequestUrl{std::move(*url), normalised(u.get()), scheme == "http" || scheme == "https"};
}

std::string shown_url(std::string_view text) {
    UrlHandle u = parse(text);
    return u ? normalised(u.get()) : std::string(text);
}

}  // namespace zorva::providers
