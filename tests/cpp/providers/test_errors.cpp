// The texts users read, and the refusal of keys a header cannot carry.
#include <gtest/gtest.h>

#include <string>

#include "providers/error.hpp"
#include "providers/http_error.hpp"
#include "providers/openai_provider.hpp"

namespace {

using zorva::providers::Error;
using zorva::providers::HttpError;
using zorva::providers::OpenAiProvider;
using zorva::providers::UnexpectedResponse;

// Each row turns one error into the shared Error type and compares the whole text. Without a url
// the "for url" tail is left out. An empty reason falls back on the standard phrase for the code,
// or on "<unknown status code>" for codes such as 499 and 599 that have none, while a reason given
// by the server wins. Codes 401 and 499 read as client errors, 503 and 599 as server errors.
TEST(ProviderError, Texts) {
    const std::string url = "http://h/embeddings";
    const std::pair<Error, std::string> cases[] = {
        {HttpError::builder(), "builder error"},
        {HttpError::builder("ftp://h/embeddings"), "builder error for url (ftp://h/embeddings)"},
        {HttpError::request(url), "error sending request for url (http://h/embeddings)"},
        {HttpError::redirect(url), "error following redirect for url (http://h/embeddings)"},
        {HttpError::body(url), "request or response body error for url (http://h/embeddings)"},
        {HttpError::decode(url), "error decoding response body for url (http://h/embeddings)"},
        {HttpError::status(401, "", url), "HTTP status client error (401 Unauthorized) for url (http://h/embeddings)"},
        {HttpError::status(401, "Who Are You", url),
         "HTTP status client error (401 Who Are You) for url (http://h/embeddings)"},
        {HttpError::status(499, "", url),
         "HTTP status client error (499 <unknown status code>) for url (http://h/embeddings)"},
        {HttpError::status(503, "", url),
         "HTTP status server error (503 Service Unavailable) for url (http://h/embeddings)"},
        {HttpError::status(599, "", url),
         "HTTP status server error (599 <unknown status code>) for url (http://h/embeddings)"},
        {UnexpectedResponse{"failed to parse header value"},
         "unexpected response shape from provider: failed to parse header value"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
}

TEST(OpenAiProvider, RefusesKeysWithBytesAHeaderValueCannotCarry) {
    // An int counter is needed here, since an 8-bit one would wrap after 255 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        // Appending the byte as a char keeps byte 0 inside a three-byte string. The letters on
        // both sides keep the byte under test away from the ends.
        const std::string key = std::string("k") + static_cast<char>(b) + "k";
        const auto provider = OpenAiProvider::create("http://h", "m", key);
        // Tab, 32 to 126 and 128 to 255 pass, so 10, 13 and 127 are among those refused.
        const bool allowed = b == 9 || (b >= 32 && b != 127);
        // This must be fatal, because error() below may only be read when no provider was made.
        ASSERT_EQ(provider.has_value(), allowed) << b;
        if (!allowed) {
            EXPECT_EQ(provider.error().text(), "unexpected response shape from provider: failed to parse header value");
            // The key is never quoted back.
            EXPECT_EQ(provider.error().text().find(key), std::string::npos);
        }
    }
    // An empty key and a missing key are both accepted.
    EXPECT_TRUE(OpenAiProvider::create("http://h", "m", "").has_value());
    EXPECT_TRUE(OpenAiProvider::create("http://h", "m", std::nullopt).has_value());
}

// Stripping has no lower bound, so "///" ends as an empty address, and creation still succeeds
// with it.
TEST(OpenAiProvider, DropsEveryTrailingSlashOfTheAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/v1//", "http://h/v1"},
        {"http://h/v1", "http://h/v1"},
        {"http://h/", "http://h"},
        {"///", ""},
    };
    for (const auto& [given, kept] : cases) EXPECT_EQ(OpenAiProvider::create(given, "m", std::nullopt)->api_url(), kept);
}

}  // namespace
