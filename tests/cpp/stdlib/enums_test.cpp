/*
 * Pins the enum types built into the standard library and the spellings under which they are
 * found. One test compares the full list with its modules and members in order, the other feeds
 * lookup_enum good and bad names and then checks that both accepted spellings lead to the same
 * record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stdlib/enums.hpp"

namespace {

using zorva::stdlib::lookup_enum;

TEST(StdlibEnums, ListInOrder) {
    const auto& enums = zorva::stdlib::stdlib_enums();
    ASSERT_EQ(enums.size(), 3u);
    EXPECT_EQ(enums[0], (zorva::schema::EnumDescriptor{"Endian", "std", {"Little", "Big"}}));
    EXPECT_EQ(enums[1], (zorva::schema::EnumDescriptor{
                            "JsonEmpty", "std", {"ReturnEmpty", "ReturnTarget", "Error", "UseNull", "DeleteKey"}}));
    EXPECT_EQ(enums[2], (zorva::schema::EnumDescriptor{"Base64Alphabet", "enc", {"standard", "urlsafe"}}));
}

TEST(StdlibEnums, LookupByNameOrQualifiedName) {
    struct Case {
        const char* text;
        const char* want;  // nullptr: none
    };
    // A qualified name matches only under the enum's own module, and case counts. "stdxxEndian" is
    // as long as "std::Endian", so it would slip through a lookup that skipped five characters
    // without comparing the separator.
    const Case cases[] = {
        {"Endian", "Endian"},
        {"std::Endian", "Endian"},
        {"JsonEmpty", "JsonEmpty"},
        {"std::JsonEmpty", "JsonEmpty"},
        {"Base64Alphabet", "Base64Alphabet"},
        {"enc::Base64Alphabet", "Base64Alphabet"},
        {"std::Base64Alphabet", nullptr},
        {"enc::Endian", nullptr},
        {"endian", nullptr},
        {"std::endian", nullptr},
        {"std:Endian", nullptr},
        {"stdxxEndian", nullptr},
        {"::Endian", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto* e = lookup_enum(c.text);
        if (c.want == nullptr) {
            EXPECT_EQ(e, nullptr) << c.text;
        } else {
            // Fatal, since the next line dereferences the pointer.
            ASSERT_NE(e, nullptr) << c.text;
            EXPECT_EQ(e->name, c.want) << c.text;
        }
    }
    // The same record every time, members in declaration order.
    EXPECT_EQ(lookup_enum("Endian"), lookup_enum("std::Endian"));
    EXPECT_EQ(lookup_enum("Endian")->members, (std::vector<std::string>{"Little", "Big"}));
    EXPECT_EQ(lookup_enum("JsonEmpty")->members.front(), "ReturnEmpty");
    EXPECT_EQ(lookup_enum("JsonEmpty")->members.back(), "DeleteKey");
}

}  // namespace
