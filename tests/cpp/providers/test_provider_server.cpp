// The provider and its HTTP client against a scripted endpoint on 127.0.0.1.
#include <gtest/gtest.h>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/use_future.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "providers/fake_http.hpp"
#include "providers/http_client.hpp"
#include "providers/openai_provider.hpp"
#include "runtime/runtime.hpp"
#include "runtime/task_runner.hpp"

namespace {

using namespace std::chrono_literals;
using zorva::providers::HttpClient;
using zorva::providers::OpenAiProvider;
using zorva::testing::FakeHttpServer;
using zorva::testing::HttpAnswer;
using zorva::testing::HttpRequest;
using zorva::testing::http_response;
using Vectors = std::vector<std::vector<float>>;

// Each test has a runtime of its own, whose threads end with the test: a
// thread still running when the process's exit handlers clean OpenSSL up
// would leave its per-thread state behind.
using zorva::runtime::Runtime;
using zorva::testing::with_workers;

// The arguments are taken by value so that they live in the coroutine's frame, whatever happens to
// the caller's temporaries while it is suspended. A refused provider comes back through the same
// result type as a failed request, so tests check one value.
asio::awaitable<std::expected<Vectors, zorva::providers::Error>> embed(std::string url, std::vector<std::string> texts) {
    auto provider = OpenAiProvider::create(url, "m", std::nullopt);
    if (!provider) co_return std::unexpected(provider.error());
    // The provider is a local of this coroutine, so it outlives the awaited batch.
    co_return co_await provider->embed_batch(std::move(texts));
}

// Gives a text for success too, because error() may not be read on a result that holds vectors.
std::string error_text(const std::expected<Vectors, zorva::providers::Error>& result) {
    return result ? "no error" : result.error().text();
}

// Echoes every text back as a vector: one item per input, in reverse order of
// index, whose components are the text's number repeated `width` times.
HttpAnswer echo_numbers(const HttpRequest& request, std::size_t width) {
    const auto input = nlohmann::json::parse(request.body).at("input");
    std::string body = "{\"object\":\"list\",\"data\":[";
    // Testing before decrementing lets an unsigned counter reach 0 without wrapping: three inputs
    // give 2, 1, 0, and no input gives no round.
    for (std::size_t i = input.size(); i-- > 0;) {
        const std::string text = input[i].get<std::string>();
        body += fmt::format("{{\"object\":\"embedding\",\"index\":{},\"embedding\":[", i);
        // Dropping the first letter leaves the number, so "t17" with width 3 becomes 17,17,17.
        for (std::size_t c = 0; c < width; ++c) body += fmt::format("{}{}", c == 0 ? "" : ",", text.substr(1));
        // Index 0 is written last, so it is the item without a comma after it.
        body += i == 0 ? "]}" : "]},";
    }
    body += "],\"model\":\"m\"}";
    return {http_response("HTTP/1.1 200 OK", body)};
}

// The 2049 texts need two requests, and the server numbers the items of each from 0. Text "t2048"
// therefore comes back with index 0 in the second answer, so sorting must stay within one chunk
// and the chunks must be joined in the order sent.
TEST(OpenAiProvider, SendsLongBatchesInChunksOf2048AndKeepsTheirOrder) {
    Runtime rt(with_workers(2));
    // Wide vectors make the first answer megabytes long, read in many pieces.
    constexpr std::size_t width = 384;
    // The lambda may use width without capturing it because it is a constant read only by value.
    FakeHttpServer server([](const HttpRequest& r) { return echo_numbers(r, width); });
    std::vector<std::string> texts;
    for (int i = 0; i < 2049; ++i) texts.push_back(fmt::format("t{}", i));

    // The address ends in a slash on purpose: the request line checked below shows one slash
    // before "embeddings", not two.
    const auto vectors = zorva::testing::run(rt, embed(server.url("/v1/"), texts));

    ASSERT_TRUE(vectors) << error_text(vectors);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::size_t> sizes;
    for (const auto& r : requests) {
        EXPECT_EQ(r.request_line(), "POST /v1/embeddings HTTP/1.1");
        sizes.push_back(nlohmann::json::parse(r.body).at("input").size());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2048, 1}));
    ASSERT_EQ(vectors->size(), 2049u);
    for (std::size_t i = 0; i < vectors->size(); ++i) {
        // Exact comparison is sound here, since whole numbers up to 2048 have exact float values.
        ASSERT_EQ((*vectors)[i], std::vector<float>(width, static_cast<float>(i))) << i;
    }
}

// The items arrive with indexes 1, 0, 1, 0 and values 3, 1, 4, 2. A stable sort by index gives 1,
// 2, 3, 4, while an unstable one could swap equal indexes. Four vectors also come back for a
// single text, so surplus items are passed on rather than refused.
TEST(OpenAiProvider, ItemsWithEqualIndexesKeepTheOrderTheyCameIn) {
    Runtime rt(with_workers(2));
    FakeHttpServer server([](const HttpRequest&) {
        return HttpAnswer{http_response(
            "HTTP/1.1 200 OK",
            R"({"data":[{"index":1,"embedding":[3]},{"index":0,"embedding":[1]},)"
            R"({"index":1,"embedding":[4]},{"index":0,"embedding":[2]}]})")};
    });
    const auto vectors = zorva::testing::run(rt, embed(server.url(), {"a"}));
    ASSERT_TRUE(vectors) << error_text(vectors);
    EXPECT_EQ(*vectors, (Vectors{{1}, {2}, {3}, {4}}));
}

TEST(OpenAiProvider, AnEmptyBatchSendsNothing) {
    Runtime rt(with_workers(2));
    // The script has no usable answer to give, so success here depends on nothing being sent.
    FakeHttpServer server([](const HttpRequest&) { return HttpAnswer{}; });
    const auto vectors = zorva::testing::run(rt, embed(server.url(), {}));
    ASSERT_TRUE(vectors);
    EXPECT_TRUE(vectors->empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST(OpenAiProvider, ASecondChunkFailingEndsTheBatch) {
    Runtime rt(with_workers(2));
    // The counter lives in the lambda, hence mutable. It needs no lock because the server answers
    // one connection at a time: call 1 is echoed, call 2 gets the 500.
    FakeHttpServer server([calls = 0](const HttpRequest& r) mutable {
        if (++calls == 2) return HttpAnswer{http_response("HTTP/1.1 500 Internal Server Error", "")};
        return echo_numbers(r, 1);
    });
    // The texts may all be equal, as only their number matters: 2049 is one more than fits in a
    // chunk.
    std::vector<std::string> texts(2049, "t1");
    const auto result = zorva::testing::run(rt, embed(server.url(), texts));
    // The vectors of the first chunk are dropped, and the caller sees only the error, with the
    // full request address in it.
    EXPECT_EQ(error_text(result), fmt::format("HTTP status server error (500 Internal Server Error) for url ({})",
                                              server.url("/embeddings")));
}

// The client's time-out covers the whole exchange; where it strikes decides the text.
TEST(HttpClient, TimeOutTextsDependOnWhetherTheHeadersHadArrived) {
    Runtime rt(with_workers(2));
    struct Case {
        const char* what;
        std::string answer;
        const char* text;
    };
    // The blank line that ends the headers is the dividing point. Before it a time-out counts as a
    // failure to send, even when a status line has come; after it, as a failure of the body.
    const std::vector<Case> cases{
        {"no answer at all", "", "error sending request"},
        {"a status line only", "HTTP/1.1 200 OK\r\n", "error sending request"},
        {"the headers, part of the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"data\":",
         "request or response body error"},
    };
    for (const auto& c : cases) {
        // Holding the connection means the server does not end the exchange, so only the client's
        // limit can. The lambda refers to the current case, which outlives the server made in the
        // same round.
        FakeHttpServer server([&](const HttpRequest&) { return HttpAnswer{c.answer, true}; });
        const HttpClient client(HttpClient::Config{{}, 300ms});
        const auto result =
            zorva::testing::run(rt, client.post_json(server.url("/x"), "{}"));
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().text(), fmt::format("{} for url ({})", c.text, server.url("/x"))) << c.what;
        // The abandoned connection is closed, not left to the server.
        EXPECT_TRUE(server.wait_for_closed(1, 5s)) << c.what;
    }
}

TEST(HttpClient, AnErrorStatusIsReportedWithoutWaitingForTheBody) {
    Runtime rt(with_workers(2));
    FakeHttpServer server([](const HttpRequest&) {
        // The headers promise 1000 bytes but only 7 follow and the connection stays open. A client
        // that read the body before judging the status would run into its 10 s limit and report a
        // body error instead of the 429.
        return HttpAnswer{"HTTP/1.1 429 Slow Down\r\nContent-Length: 1000\r\n\r\npartial", true};
    });
    const HttpClient client(HttpClient::Config{{}, 10s});
    const auto result = zorva::testing::run(rt, client.post_json(server.url(), "{}"));
    ASSERT_FALSE(result);
    // The server's own phrase "Slow Down" is shown in place of the standard one, and the address
    // without a path is shown with "/".
    EXPECT_EQ(result.error().text(),
              fmt::format("HTTP status client error (429 Slow Down) for url ({})", server.url("/")));
}

TEST(HttpClient, DefaultHeadersAreSentAsGiven) {
    Runtime rt(with_workers(2));
    FakeHttpServer server([](const HttpRequest&) { return HttpAnswer{http_response("HTTP/1.1 200 OK", "{}")}; });
    // The configured list does not name a content type, so the Content-Type line expected below
    // has to come from post_json itself.
    const HttpClient client(HttpClient::Config{{{"Authorization", "Bearer k"}, {"X-Empty", ""}}, 10s});
    const auto result = zorva::testing::run(rt, client.post_json(server.url("/p"), R"({"a":1})"));
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "{}");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0].head;
    // Searching with the line breaks on both sides matches a whole header line, not part of a
    // longer name or value.
    EXPECT_NE(head.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAuthorization: Bearer k\r\n"), std::string::npos) << head;
    // A header with an empty value must still be sent, as its name and a colon with nothing after
    // it.
    EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
    // With an Expect header a client asks for a go-ahead before it sends the body, and this
    // server's script has none to give.
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
    EXPECT_EQ(requests[0].body, R"({"a":1})");
}

// Cancels once before any answer and once in the middle of a body. Both must end the call with
// operation_aborted and close the connection, although the server holds it open.
TEST(HttpClient, CancellingAbortsTheRequestAndClosesItsConnection) {
    Runtime rt(with_workers(2));
    struct Case {
        const char* what;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"waiting for the answer", ""},
        {"reading the body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"data\":"},
    };
    for (const auto& c : cases) {
        FakeHttpServer server([&](const HttpRequest&) { return HttpAnswer{c.answer, true}; });
        // The limit is far longer than the test should take, so a time-out is not mistaken for the
        // cancellation.
        const HttpClient client(HttpClient::Config{{}, 30s});
        // The request and the emit share this strand because a cancellation signal is not
        // thread-safe: emitting from the test's thread could race with the coroutine installing
        // its handler.
        auto strand = rt.make_strand();
        asio::cancellation_signal signal;
        auto done = asio::co_spawn(strand, client.post_json(server.url(), "{}"),
                                   asio::bind_cancellation_slot(signal.slot(), asio::use_future));
        // Waiting for the request to be read makes sure that the cancellation strikes an exchange
        // under way and not one still connecting.
        ASSERT_TRUE(server.wait_for_requests(1, 5s)) << c.what;
        std::this_thread::sleep_for(50ms);  // lets the answer, if any, arrive
        asio::post(strand, [&signal] { signal.emit(asio::cancellation_type::terminal); });
        // Cancellation surfaces as an exception from the future, not as an Error in the result, so
        // a normal return of either kind is a failure.
        try {
            (void)zorva::testing::wait_for(done);
            ADD_FAILURE() << c.what << ": the request was not aborted";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), asio::error::operation_aborted) << c.what;
        }
        EXPECT_TRUE(server.wait_for_closed(1, 5s)) << c.what;
    }
}

}  // namespace
