// Notifications inside a trigger handler, whose rows only the handler's compile
// binds: a golden case cannot bind them. The payload is the row's id, and a
// payload outside any subject reads the new row when both rows are bound.
#include <gtest/gtest.h>

#include <string>

#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/sql/emit.hpp"
#include "support/compile.hpp"
#include "support/compiler_probe.hpp"

namespace {

using Probe = zorva::compiler::CompilerProbe;

using zorva::compiler::Compiler;
// The scope a statement starts in: no construct around it.
const zorva::compiler::ShapeScope notify_root_scope;
using zorva::compiler::CompileFailure;
using zorva::compiler::ExprContext;

const zorva::schema::SchemaDescriptor& notify_fixture() {
    static const zorva::schema::SchemaDescriptor schema = zorva::testing::golden_schema("notify");
    return schema;
}

// The SQL of one expression compiled in a handler of `events` on User, or the
// error's message.
std::string in_handler(std::string_view text, bool with_old) {
    Compiler c = Compiler::with_config(notify_fixture(), false);
    const zorva::schema::TypeDescriptor& user = notify_fixture().types.front();
    Probe::scopes(c).bind("__new__", zorva::compiler::Binding::RowVar{&user, "NEW"});
    if (with_old) Probe::scopes(c).bind("__old__", zorva::compiler::Binding::RowVar{&user, "OLD"});
    auto parsed = zorva::parse::parse_expr(text);
    if (!parsed) return "syntax";
    try {
        return zorva::sql::emit_expr(c.compile_expr_ctx(*parsed, ExprContext::free(notify_root_scope)));
    } catch (const CompileFailure& f) {
        return f.error.message();
    }
}

TEST(Notify, TriggerRowsAsPayloads) {
    EXPECT_EQ(in_handler("notify(UserEvents, __new__)", false), R"(pg_notify('user_events', (NEW."id")::text))");
    EXPECT_EQ(in_handler("notify(UserEvents, __old__)", true), R"(pg_notify('user_events', (OLD."id")::text))");
    EXPECT_EQ(in_handler("notify(UserEvents, __old__)", false),
              "notify(): '__old__' cannot be used here — it's only bound inside a trigger handler");
    EXPECT_EQ(in_handler("notify(Events, .name)", true), R"(pg_notify('events', (NEW."name")::text))");
    EXPECT_EQ(in_handler("notify(Events, .name)", false), R"(pg_notify('events', (NEW."name")::text))");
}

}  // namespace
