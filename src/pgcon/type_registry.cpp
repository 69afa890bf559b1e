/*
 * Builds a registry from discovery rows in one pass: the one-letter kind picks the set or map that
 * takes the OID, and the name is tested separately, whatever the kind.
 */
#include "pgcon/type_registry.hpp"

namespace zorva::pgcon {

ExtensionOids ExtensionOids::from_discovery_rows(const std::vector<DiscoveryRow>& rows) {
    ExtensionOids out;
    for (const auto& row : rows) {
        // OIDs are unsigned 32-bit; the query widens them to int8 for transport.
        const auto oid = static_cast<std::uint32_t>(row.oid);
        const auto base = static_cast<std::uint32_t>(row.base_oid);
        if (row.typtype.size() == 1) {
            switch (row.typtype[0]) {
                case 'A': out.array_oids.insert(oid); break;
                case 'c': out.composite_oids.insert(oid); break;
                case 'd':
                    // Zero means no base was found; storing it would make domain_base return 0
                    // instead of nothing.
                    if (base != 0) out.domain_bases[oid] = base;
                    break;
                case 'e': out.enum_oids.insert(oid); break;
                case 'r':
                    if (base != 0) out.range_subtypes[oid] = base;
                    break;
                case 'm':
                    if (base != 0) out.multirange_subtypes[oid] = base;
                    break;
                case 'M':
                    // Column 2 is a digit count here, not an OID; outside 0 to 10 the earlier
                    // scale stays.
                    if (row.base_oid >= 0 && row.base_oid <= 10) out.money_scale = static_cast<std::uint8_t>(row.base_oid);
                    break;
                default: break;
            }
        }
        if (row.typname == "vector") out.vector_oid = oid;
    }
    return out;
}

}  // namespace zorva::pgcon
