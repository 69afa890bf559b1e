// A partition is built by pg_partman over a time column of the type's own table,
// with future partitions made ahead of the writes that need them.
#include <fmt/format.h>

#include "core/schema/descriptors.hpp"
#include "core/validate/validate.hpp"

namespace zorva::validate {
namespace {

// The match is on the exact text, with no canonical form taken first, so a column type has to
// arrive in one of these three short spellings.
bool is_time_type(std::string_view pg_type) {
    return pg_type == "date" || pg_type == "timestamp" || pg_type == "timestamptz";
}

// The checks run from the type to the column to the settings. The first two end the function,
// because without a table or a property there is nothing further to test. The last three are
// independent: an optional text property with premake 0 gives three problems.
void check_partition(const schema::TypeDescriptor& type, const schema::PartitionDescriptor& partition,
                     std::vector<error::VexlError>& out) {
    const std::string qualified = schema::qualified_name(type);
    const std::string label = fmt::format("{} (partition)", qualified);
    const auto problem = [&](std::string message) { out.push_back(error::VexlError::schema(std::move(message), label)); };
    if (type.abstract_) {
        // Both kinds of abstract type are refused; the flag only picks the wording, so that an
        // interface's author is told about its view.
        if (type.materialized) {
            problem(fmt::format("type '{}' is an interface, backed by a view rather than a table, so it cannot declare "
                                "a Partition — declare it on each implementing type instead",
                                qualified));
        } else {
            problem(fmt::format("type '{}' is abstract and has no table of its own, so it cannot declare a Partition "
                                "— declare it on each concrete type instead",
                                qualified));
        }
        return;
    }
    const schema::PropertyDescriptor* property = nullptr;
    for (const auto& p : type.properties) {
        if (p.name == partition.pointer) {
            property = &p;
            break;
        }
    }
    // The search covers properties alone, so a partition that names a link ends here too.
    if (property == nullptr) {
        problem(fmt::format("Partition on '{}' names pointer '{}', which is not a property of this type", qualified,
                            partition.pointer));
        return;
    }
    // No return follows, so a wrong type does not hide an optional key or a zero premake.
    if (!is_time_type(property->pg_type)) {
        problem(fmt::format("Partition on '{}' names property '{}' of type '{}' — the partition key must be a datetime "
                            "or date property",
                            qualified, property->name, property->pg_type));
    }
    if (property->nullable) {
        problem(fmt::format("Partition on '{}' names optional property '{}' — a partition key can never be empty",
                            qualified, property->name));
    }
    if (partition.premake == 0) {
        problem(fmt::format("Partition on '{}' has premake=0 — with no future partitions pre-created, the first write "
                            "past the current range fails",
                            qualified));
    }
}

}  // namespace

std::vector<error::VexlError> validate_partitions(const schema::SchemaDescriptor& schema) {
    std::vector<error::VexlError> out;
    for (const auto& type : schema.types) {
        // Types without a partition add nothing, so the result may be empty.
        if (type.partition) check_partition(type, *type.partition, out);
    }
    return out;
}

}  // namespace zorva::validate
