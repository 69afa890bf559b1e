/*
 * Checks how request addresses are parsed, judged and written for display. Parsing either refuses
 * a text or gives its shown form and a flag for web schemes, and shown_url gives that same form
 * or, for a refused text, the text itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "providers/request_url.hpp"

namespace {

using zorva::providers::parse_request_url;
using zorva::providers::shown_url;

TEST(RequestUrl, IsShownNormalised) {
    // A port is dropped only when it is the scheme's default: 80 goes from http but stays with
    // https. Scheme and host are lowercased, the path keeps its case.
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:8080/v1/embeddings", "http://127.0.0.1:8080/v1/embeddings"},
        {"HTTP://Api.Example.COM:80/V1/embeddings", "http://api.example.com/V1/embeddings"},
        {"https://h:443/e", "https://h/e"},
        {"https://h:80/e", "https://h:80/e"},
        {"http://h", "http://h/"},
        {"http://h/e?Q=1#F", "http://h/e?Q=1#F"},
        {"http://[::1]:80/e", "http://[::1]/e"},
        {"http://[::1]:8080/e", "http://[::1]:8080/e"},
        // The password is not shown.
        {"http://user:secret@h/e", "http://user@h/e"},
        {"ftp://h/e", "ftp://h/e"},
    };
    for (const auto& [given, shown] : cases) {
        const auto url = parse_request_url(given);
        ASSERT_TRUE(url) << given;
        EXPECT_EQ(url->shown, shown) << given;
        EXPECT_EQ(shown_url(given), shown) << given;
    }
}

TEST(RequestUrl, OnlyTheWebsSchemesAreForWeb) {
    EXPECT_TRUE(parse_request_url("http://h/e")->web);
    EXPECT_TRUE(parse_request_url("HTTPS://h/e")->web);
    for (const char* other : {"ftp://h/e", "file:///etc/passwd", "gopher://h/e", "unknown://h/e"}) {
        const auto url = parse_request_url(other);
        ASSERT_TRUE(url) << other;
        EXPECT_FALSE(url->web) << other;
    }
}

TEST(RequestUrl, RefusesWhatIsNotAnAbsoluteAddress) {
    // The last text is given a length so that its NUL byte stays inside; a plain literal would end
    // at "e".
    const std::string bad[] = {
        "", "not a url", "/v1/embeddings", "127.0.0.1:8080/v1", "http://", "http://h:99999/e",
        "http://a b/e", "http://[::1/e", std::string("http://h/e\0/x", 12),
    };
    for (const auto& text : bad) EXPECT_FALSE(parse_request_url(text)) << text;
    EXPECT_EQ(shown_url("not a url"), "not a url");
}

}  // namespace
