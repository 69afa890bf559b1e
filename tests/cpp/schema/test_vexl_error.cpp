/*
 * Checks that VexlError keeps its variants, messages and positions apart, comparing what the
 * factories build by accessor and by equality. The displayed text carries neither kind nor
 * position, so callers that need those must read them from the accessors.
 */
#include <gtest/gtest.h>

#include "core/error/vexl_error.hpp"

namespace {

using zorva::error::Position;
using zorva::error::UnknownKind;
using zorva::error::VexlError;
using zorva::error::VexlSyntaxError;

TEST(VexlError, TextIsTheMessageAlone) {
    const VexlError errors[] = {
        VexlError::syntax({"unexpected character '$'", 3, 1}),
        VexlError::type("operator '+' cannot be applied to str and int64"),
        VexlError::unknown(UnknownKind::Link, "object type 'default::User' has no link or property 'nme'"),
        VexlError::invalid("bad query", {2, 5}),
        VexlError::schema("error in function 'default::f' body: boom", "default::f"),
    };
    for (const auto& e : errors) EXPECT_EQ(e.display(), e.message());
    EXPECT_EQ(errors[4].display(), "error in function 'default::f' body: boom");
    EXPECT_EQ(errors[4].subject(), "default::f");
    EXPECT_EQ(errors[2].unknown_kind(), UnknownKind::Link);
}

TEST(VexlError, PositionsPassThroughAndLineZeroMeansNone) {
    EXPECT_EQ(VexlError::syntax({"x", 1, 1}).position(), (Position{1, 1}));
    EXPECT_EQ(VexlError::syntax({"x", 3, 1}).position(), (Position{3, 1}));
    EXPECT_EQ(VexlError::invalid("x", {2, 9}).position(), (Position{2, 9}));
    EXPECT_FALSE(VexlError::syntax({"trigger handlers may not contain query parameters", 0, 0}).position());
    EXPECT_FALSE(VexlError::type("x").position());
    EXPECT_FALSE(VexlError::unknown(UnknownKind::Type, "unknown type 'X'").position());
    EXPECT_FALSE(VexlError::schema("x", "schema").position());
}

TEST(VexlError, VariantsStayDistinct) {
    // Three variants become the same Python class but stay apart here.
    EXPECT_NE(VexlError::type("m"), VexlError::invalid("m"));
    EXPECT_NE(VexlError::syntax({"m", 0, 0}), VexlError::type("m"));
    EXPECT_NE(VexlError::unknown(UnknownKind::Type, "m"), VexlError::unknown(UnknownKind::Parameter, "m"));
    // The subject takes part in equality even where the messages match.
    EXPECT_NE(VexlError::schema("m", "a::b"), VexlError::schema("m", "schema"));
}

}  // namespace
