/*
 * Checks the JSON written for an embeddings request and the parser for its answer. The request is
 * compared byte for byte, the answer through its parsed fields or its refusal. The parser passes
 * over keys it does not know and keeps items as they came, but it is strict about the type, range
 * and repetition of the keys it reads. The tests share no state and need no network.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "providers/records.hpp"

namespace {

using zorva::providers::EmbeddingsRequest;
using zorva::providers::parse_embeddings_response;
using zorva::providers::to_json;

TEST(EmbeddingsRequest, IsCompactJsonWithModelFirst) {
    const std::vector<std::string> input{"hello", "q\"\\\n\t\x01\x7f/é"};
    // The request is given a span, so the vector must outlive the call that writes the JSON.
    EXPECT_EQ(to_json(EmbeddingsRequest{"m", std::span(input).first(1)}), R"({"model":"m","input":["hello"]})");
    EXPECT_EQ(to_json(EmbeddingsRequest{"m\"", input}),
              "{\"model\":\"m\\\"\",\"input\":[\"hello\",\"q\\\"\\\\\\n\\t\\u0001\x7f/é\"]}");
    EXPECT_EQ(to_json(EmbeddingsRequest{"", {}}), R"({"model":"","input":[]})");
}

TEST(EmbeddingsResponse, ReadsItemsInTheirOrderAndIgnoresOtherKeys) {
    // Index 1 comes first and stays first, so ordering is left to the caller. The "index" and
    // "data" inside "extra" must not count as repeats of the real keys, and white space around the
    // document is accepted.
    const auto r = parse_embeddings_response(
        " {\"object\":\"list\",\"data\":[{\"object\":\"embedding\",\"index\":1,\"embedding\":[0.5,-2,3e0]},"
        "{\"embedding\":[],\"index\":0,\"extra\":{\"index\":[1,{\"data\":null}]}}],"
        "\"usage\":{\"prompt_tokens\":1},\"model\":\"m\"}\r\n\t ");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->data.size(), 2u);
    EXPECT_EQ(r->data[0].index, 1u);
    EXPECT_EQ(r->data[0].embedding, (std::vector<float>{0.5f, -2.0f, 3.0f}));
    EXPECT_EQ(r->data[1].index, 0u);
    EXPECT_TRUE(r->data[1].embedding.empty());
    EXPECT_TRUE(parse_embeddings_response(R"({"data":[]})")->data.empty());
}

TEST(EmbeddingsResponse, KeepsComponentsAsTheNearest32BitFloat) {
    const auto r = parse_embeddings_response(
        R"({"data":[{"index":18446744073709551615,"embedding":[0.1,16777217,1e39,-3.4028235e38,1e-50]}]})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data[0].index, std::numeric_limits<std::uint64_t>::max());
    const auto& e = r->data[0].embedding;
    // Widening to double shows exactly which float was stored for 0.1.
    EXPECT_EQ(static_cast<double>(e[0]), 0.10000000149011612);
    // 16777217 is 2^24 + 1, halfway between two floats, and the tie goes to the even one,
    // 16777216.
    EXPECT_EQ(e[1], 16777216.0f);
    // A number too large for a float but not for a double becomes infinity; 1e400, too large for
    // both, is refused.
    EXPECT_EQ(e[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(e[3], -std::numeric_limits<float>::max());  // just above the largest float still rounds down to it
    // 1e-50 lies below the smallest float above zero, so it becomes 0 and is not an error.
    EXPECT_EQ(e[4], 0.0f);
}

TEST(EmbeddingsResponse, RefusesWhatIsNotAnAnswer) {
    // An index must be written as a plain unsigned integer. The spellings -0, 1.0 and 1e2 are
    // refused although their values are whole, and 18446744073709551616 is one too many for 64
    // bits.
    const char* const bad[] = {
        "",
        "[]",
        "null",
        "{}",                                                    // no data
        R"({"data":null})",
        R"({"data":{}})",
        R"({"data":[1]})",
        R"({"data":[{"index":0}]})",                             // no embedding
        R"({"data":[{"embedding":[1]}]})",                       // no index
        R"({"data":[{"index":-1,"embedding":[1]}]})",
        R"({"data":[{"index":-0,"embedding":[1]}]})",
        R"({"data":[{"index":1.5,"embedding":[1]}]})",
        R"({"data":[{"index":1.0,"embedding":[1]}]})",
        R"({"data":[{"index":1e2,"embedding":[1]}]})",
        R"({"data":[{"index":18446744073709551616,"embedding":[1]}]})",
        R"({"data":[{"index":"0","embedding":[1]}]})",
        R"({"data":[{"index":0,"embedding":[1,"2"]}]})",
        R"({"data":[{"index":0,"embedding":[[1]]}]})",
        R"({"data":[{"index":0,"embedding":[null]}]})",
        R"({"data":[{"index":0,"embedding":[1e400]}]})",         // out of range even for a double
        R"({"data":[{"index":0,"embedding":{}}]})",
        R"({"data":[{"index":0,"index":1,"embedding":[1]}]})",   // repeated keys
        R"({"data":[{"index":0,"embedding":[1],"embedding":[2]}]})",
        R"({"data":[],"data":[]})",
        R"({"data":[{"index":0,"embedding":[1]}]} x)",          // trailing garbage
        R"({"data":[{"index":0,"embedding":[1]}]}{})",
        R"({"data":[{"index":0,"embedding":[1]}])",              // cut short
        R"({"data":[{"index":0,"embedding":[1]}],})",
        "{\"data\":[],\"\xff\":1}",                                 // a key that is not UTF-8
    };
    for (const char* text : bad) EXPECT_FALSE(parse_embeddings_response(text)) << text;
}

}  // namespace
