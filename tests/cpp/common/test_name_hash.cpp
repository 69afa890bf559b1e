#include <gtest/gtest.h>

#include <string>

#include "common/name_hash.hpp"

namespace {

using zorva::sql::capped_index_name;
using zorva::sql::name_hash;

TEST(NameHash, IsFnv1aOverFieldsEachFollowedByABar) {
    EXPECT_EQ(name_hash({}), "cbf29ce484222325");  // the offset basis
    EXPECT_EQ(name_hash({std::string(64, 'a')}), "8087fea889f8c4fb");
    // Every field, the empty one included, ends with its bar, so the cut between fields counts.
    EXPECT_EQ(name_hash({"ab", ""}), "fc43a583ee2c69fa");
    EXPECT_EQ(name_hash({"a", "b"}), "0e4df783f8980dfe");
}

TEST(CappedIndexName, ShortNamesStayAndLongOnesKeep54CharactersAndAHash) {
    const std::string bytes63(63, 'x');
    EXPECT_EQ(capped_index_name(bytes63), bytes63);
    EXPECT_EQ(capped_index_name(std::string(64, 'a')), std::string(54, 'a') + "_8087fea8");
    for (std::size_t n : {64, 65, 200}) EXPECT_EQ(capped_index_name(std::string(n, 'q')).size(), 63u) << n;

    // Sharing the first 54 characters, names still differ by their hash.
    const std::string common(54, 'c');
    EXPECT_NE(capped_index_name(common + "_one_suffix"), capped_index_name(common + "_two_suffix"));
}

TEST(CappedIndexName, CountsCharactersNotBytes) {
    std::string e40;
    for (int i = 0; i < 40; ++i) e40 += "\xc3\xa9";  // é
    // 80 bytes but only 40 characters: the whole name is kept and the result exceeds 63 bytes.
    EXPECT_EQ(capped_index_name(e40), e40 + "_34645f4e");
    EXPECT_EQ(capped_index_name(e40).size(), 89u);

    std::string mixed = std::string(53, 'a') + "\xe6\x97\xa5\xe6\x97\xa5" + std::string(10, 'b');  // 日日
    const std::string capped = capped_index_name(mixed);
    EXPECT_EQ(capped.substr(0, 56), std::string(53, 'a') + "\xe6\x97\xa5");
    EXPECT_EQ(capped[56], '_');
    EXPECT_EQ(capped.size(), 65u);
}

}  // namespace
