// Search indexes kept by PostgreSQL update with the row itself; only the
// external engines need a job in the outbox, which their workers consume.
#include "core/ir/compiler/stmt/search_enqueue.hpp"

#include <string>

#include "core/schema/descriptors.hpp"
#include "core/schema/qualified_name.hpp"

namespace zorva::compiler {

// Turns the search indexes declared in the schema into job records, which it only returns to the
// caller. The polymorphic variant looks up each implementor's descriptor and passes it to the
// single-type one, joining the results in order. The name and operation views are copied into each
// job, so the jobs may outlive them.
std::vector<ir::SearchEnqueueInfo> collect_search_enqueue(const schema::TypeDescriptor& type,
                                                          std::string_view type_name, std::string_view operation) {
    std::vector<ir::SearchEnqueueInfo> out;
    for (const auto& index : type.search_indexes) {
        // Any backend other than Postgres counts as external, so a newly added one gets jobs with
        // no change here.
        if (index.backend == schema::SearchBackend::Postgres) continue;
        out.push_back(ir::SearchEnqueueInfo{.type_name = std::string(type_name),
                                            .index_name = index.index_name,
                                            .operation = std::string(operation),
                                            .backend = index.backend});
    }
    return out;
}

std::vector<ir::SearchEnqueueInfo> collect_poly_search_enqueue(const std::vector<ir::IrPolyImplementor>& implementors,
                                                               const schema::SchemaDescriptor& schema,
                                                               std::string_view operation) {
    std::vector<ir::SearchEnqueueInfo> out;
    for (const auto& impl : implementors) {
        for (const auto& type : schema.types) {
            if (!schema::is_qualified_name(impl.type_name, type.module, type.name)) continue;
            for (auto& info : collect_search_enqueue(type, impl.type_name, operation)) out.push_back(std::move(info));
            // The first matching type ends the scan, so one implementor never queues jobs from two
            // descriptors.
            break;
        }
    }
    return out;
}

}  // namespace zorva::compiler
