// Time to check a schema against the state it was last migrated to, as a migration run does when
// nothing changed: the 50-type schema's implied state, then the migration diff of the schema
// against it (which must find no steps). The median over timed calls, in milliseconds, beside
// the state alone. The query-language items compile to fixed texts, as in bench_export.
//   bench_diff [seconds]
#include <cstdio>
#include <cstdlib>

#include "core/diff/diff_engine.hpp"
#include "core/diff/implied_state.hpp"
#include "fifty_types.hpp"

using namespace zorva::bench;

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const SchemaDescriptor schema = fifty_types();
    const FixedCompiler compiler;
    const auto state = zorva::diff::schema_to_db_state(schema, compiler);
    const auto steps = zorva::diff::diff_inner(schema, state, true, {}, compiler);
    if (!steps) {
        std::fprintf(stderr, "diff failed: %s\n", steps.error().c_str());
        return 1;
    }
    if (!steps->empty()) {
        std::fprintf(stderr, "the diff against the schema's own state has %zu steps, the first: %s\n", steps->size(),
                     steps->front().prompt.c_str());
        return 1;
    }
    std::size_t sink = 0;
    const double implied = median_ms([&] { sink += zorva::diff::schema_to_db_state(schema, compiler).tables.size(); }, seconds);
    const double both = median_ms(
        [&] {
            const auto current = zorva::diff::schema_to_db_state(schema, compiler);
            sink += zorva::diff::diff_inner(schema, current, true, {}, compiler)->size();
        },
        seconds);
    std::printf("%zu types, %zu tables in the state\n", schema.types.size(), state.tables.size());
    std::printf("schema_to_db_state + migration diff %.3f ms median (target 20 ms); schema_to_db_state alone %.3f ms\n", both,
                implied);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
