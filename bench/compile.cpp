// Cold compile time of one typical read: parse, compile and SQL writing from
// the text each time (no cache), beside the parse alone, in microseconds, for
// the User/Post schema of the golden cases and for generated schemas of 30,
// 300 and 1,000 types with interfaces and subtypes, User and Post listed last so
// that a lookup by name that walked the list would walk all of it. The time per
// compile should not grow with the schema: the last column is the time over the
// 2-type case's (target: 1.5 or less at 1,000 types). Then the same for a
// filter written as a chain of `or` of 10, 100 and 1,000 terms, with the time
// per term, which should not grow with the chain.
//   bench_compile [seconds per case]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/sql/emit.hpp"
#include "timing.hpp"

namespace {

namespace s = zorva::schema;

const char* const kQuery =
    "select User { name, posts := .<author[is Post] { title } } filter .name = $n order by .name";

s::PropertyDescriptor property(std::string name, std::string pg_type, bool key = false) {
    s::PropertyDescriptor p;
    p.name = std::move(name);
    p.pg_type = std::move(pg_type);
    p.is_pk = key;
    return p;
}

s::LinkDescriptor link(std::string name, std::string target) {
    s::LinkDescriptor l;
    l.name = std::move(name);
    l.target = std::move(target);
    return l;
}

s::TypeDescriptor object_type(std::string name) {
    s::TypeDescriptor t;
    t.table = name;
    t.name = std::move(name);
    t.module = "default";
    t.properties.push_back(property("id", "uuid", true));
    return t;
}

// `extra` generated types, then User and Post. Every fourth type is an
// abstract interface that the next three implement; each of those three but
// the first extends the one before it.
s::SchemaDescriptor schema_with(std::size_t extra) {
    s::SchemaLists lists;
    std::string interface;
    for (std::size_t i = 0; i < extra; ++i) {
        s::TypeDescriptor t = object_type(fmt::format("T{}", i));
        t.properties.push_back(property("label", "text"));
        if (i % 4 == 0) {
            t.abstract_ = true;
            interface = "default::" + t.name;
        } else {
            t.interfaces.push_back(interface);
            if (i % 4 != 1) t.bases.push_back(fmt::format("default::T{}", i - 1));
            t.links.push_back(link("owner", "default::User"));
        }
        lists.types.push_back(std::move(t));
    }
    s::TypeDescriptor user = object_type("User");
    user.properties.push_back(property("name", "text"));
    user.links.push_back(link("best_friend", "default::User"));
    s::TypeDescriptor post = object_type("Post");
    post.properties.push_back(property("title", "text"));
    post.links.push_back(link("author", "default::User"));
    lists.types.push_back(std::move(user));
    lists.types.push_back(std::move(post));
    return *s::SchemaDescriptor::make(std::move(lists));
}

// "select User { name } filter .name = 'user0' or .name = 'user1' or ...".
std::string or_chain(std::size_t terms) {
    std::string out = "select User { name } filter ";
    for (std::size_t i = 0; i < terms; ++i) out += fmt::format("{}.name = 'user{}'", i == 0 ? "" : " or ", i);
    return out;
}

// Parse, compile and write the SQL of `text`; the length of the SQL.
std::size_t compile(const std::string& text, const s::SchemaDescriptor& schema) {
    auto stmt = zorva::parse::parse(text);
    if (!stmt) {
        std::fprintf(stderr, "does not parse: %s\n", stmt.error().message.c_str());
        std::exit(1);
    }
    auto ir = zorva::compiler::compile_with_config(*stmt, schema, false);
    if (!ir) {
        std::fprintf(stderr, "does not compile: %s\n", ir.error().message().c_str());
        std::exit(1);
    }
    return zorva::sql::emit(*ir).sql.size();
}

}  // namespace

int main(int argc, char** argv) {
    using zorva::bench::median_us;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
    std::size_t sink = 0;
    std::printf("%6s %9s %9s %9s\n", "types", "parse us", "total us", "vs 2");
    double smallest = 0;
    for (std::size_t extra : {std::size_t{0}, std::size_t{28}, std::size_t{298}, std::size_t{998}}) {
        const s::SchemaDescriptor schema = schema_with(extra);
        const std::string text = kQuery;
        sink += compile(text, schema);
        const double parse = median_us([&] { sink += zorva::parse::parse(text).has_value(); }, seconds);
        const double total = median_us([&] { sink += compile(text, schema); }, seconds);
        const std::size_t types = schema.types.size();
        if (smallest == 0) smallest = total;
        std::printf("%6zu %9.2f %9.2f %9.2f\n", types, parse, total, total / smallest);
    }
    std::printf("\n%8s %9s %9s\n", "or terms", "total us", "us/term");
    const s::SchemaDescriptor schema = schema_with(0);
    for (std::size_t terms : {std::size_t{10}, std::size_t{100}, std::size_t{1000}}) {
        const std::string text = or_chain(terms);
        const double total = median_us([&] { sink += compile(text, schema); }, seconds);
        std::printf("%8zu %9.2f %9.3f\n", terms, total, total / static_cast<double>(terms));
    }
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
