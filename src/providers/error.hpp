#pragma once
// The provider's error: a failure of the HTTP exchange, or an answer the
// provider cannot use.
#include <string>
#include <utility>
#include <variant>

#include "providers/http_error.hpp"

namespace zorva::providers {

// An answer, or a request setting, that the provider refuses for a reason of
// its own; `reason` is the part after "unexpected response shape from provider: ".
struct UnexpectedResponse {
    std::string reason;
};

class Error {
public:
    // Implicit: either kind of failure is returned where an Error is expected.
    Error(HttpError e) : variant_(std::move(e)) {}
    Error(UnexpectedResponse e) : variant_(std::move(e)) {}

    // The HTTP client's error, or null for an UnexpectedResponse.
    const HttpError* http() const noexcept { return std::get_if<HttpError>(&variant_); }
    const UnexpectedResponse* unexpected_response() const noexcept {
        return std::get_if<UnexpectedResponse>(&variant_);
    }

    // The HTTP client's text, or "unexpected response shape from provider: {}".
    std::string text() const;

private:
    std::variant<HttpError, UnexpectedResponse> variant_;
};

}  // namespace zorva::providers
