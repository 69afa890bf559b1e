#pragma once
// Request addresses: read with libcurl's own URL parser, so that what is
// checked here is what the transfer will use, and shown in error texts in one
// normalised form: scheme and host in lower case, the scheme's default port
// left out, and the password, if the address carries one, never shown.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::providers {

struct RequestUrl {
    std::string url;    // the address as the transfer is given it
    std::string shown;  // the normalised form, for error texts
    bool web = false;   // the scheme is http or https
};

// The parsed address, or nothing when the text is not an absolute URL.
std::optional<RequestUrl> parse_request_url(std::string_view text);

// The normalised form of an address libcurl reports (the one a redirect led
// to); the text unchanged if it does not parse.
std::string shown_url(std::string_view text);

}  // namespace zorva::providers
