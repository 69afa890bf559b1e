#pragma once
// The HTTP client's one error type. Its text is what users read inside the
// provider's message, so the wording of each kind is fixed; the address, when
// the failure has one, follows as " for url (...)".
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zorva::providers {

class HttpError {
public:
    enum class Kind : std::uint8_t {
        Builder,   // the request cannot be made: the address does not parse or its scheme is refused
        Request,   // connecting, TLS, sending, or the time-out before the response headers
        Redirect,  // too many redirects, or a redirect that cannot be followed
        Status,    // a final response with a status from 400 to 599
        Body,      // reading the response body failed, the time-out while reading it included
        Decode,    // the body is not what the caller expected
    };

    static HttpError builder(std::optional<std::string> url = std::nullopt) {
        return HttpError(Kind::Builder, std::move(url));
    }
    static HttpError request(std::string url) { return HttpError(Kind::Request, std::move(url)); }
    static HttpError redirect(std::string url) { return HttpError(Kind::Redirect, std::move(url)); }
    static HttpError body(std::string url) { return HttpError(Kind::Body, std::move(url)); }
    static HttpError decode(std::string url) { return HttpError(Kind::Decode, std::move(url)); }
    // `reason` is the phrase of the response's status line, empty when it sent none.
    static HttpError status(std::uint16_t code, std::string reason, std::string url);

    Kind kind() const noexcept { return kind_; }
    const std::optional<std::string>& url() const noexcept { return url_; }
    // The status code of a Status error, else 0.
    std::uint16_t status_code() const noexcept { return status_; }

    // "HTTP status client error (401 Unauthorized) for url (http://host/x)" and the like.
    std::string text() const;

private:
    HttpError(Kind kind, std::optional<std::string> url) : kind_(kind), url_(std::move(url)) {}

    Kind kind_;
    std::uint16_t status_ = 0;
    std::string reason_;
    std::optional<std::string> url_;
};

// The standard reason phrase of a status code ("Unauthorized" for 401), or
// null for a code without one.
const char* standard_reason(std::uint16_t code) noexcept;

}  // namespace zorva::providers
