// Time to export a 50-type schema as DDL (three modules, interfaces with views and junction
// views, polymorphic links, junction tables, deletion policies, exclusive pointers, functions,
// triggers, rewrites, signals, checks, plain and search indexes): the median over timed batches,
// printed beside the time to write the same schema as JSON, in milliseconds. The query-language
// items compile to fixed texts here, so the figure is the export's own work; compiling them is the
// compiler's to measure.
//   bench_export [seconds]
#include <cstdio>
#include <cstdlib>

#include "core/export/export_schema.hpp"
#include "core/schema/schema_json.hpp"
#include "fifty_types.hpp"

using namespace zorva::bench;

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const SchemaDescriptor schema = fifty_types();
    const FixedCompiler compiler;
    const auto script = zorva::export_::export_schema(schema, compiler);
    if (!script) {
        std::fprintf(stderr, "export failed: %s\n", script.error().message().c_str());
        return 1;
    }
    std::size_t sink = 0;
    const double json = median_ms([&] { sink += to_json(schema).size(); }, seconds);
    const double ddl = median_ms([&] { sink += zorva::export_::export_schema(schema, compiler)->size(); }, seconds);
    std::printf("%zu types; DDL %zu bytes, JSON %zu bytes\n", schema.types.size(), script->size(), to_json(schema).size());
    std::printf("export_schema %.3f ms median (target 5 ms); to_json %.3f ms; ratio %.1f\n", ddl, json, ddl / json);
    std::printf("(checksum %zu)\n", sink);
    return 0;
}
