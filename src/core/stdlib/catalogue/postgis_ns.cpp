// The postgis namespace: the functions, conversions and operators of the PostGIS extension.
// Each row only names SQL that the extension provides; nothing is created in the database
// for it, and a call fails there, with the database's own error, where PostGIS is missing.
// The names drop the "st_" prefix of the PostgreSQL functions (postgis::area calls st_area).
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_postgis(std::vector<FnDescriptor>& out) {
    add_postgis_rows1(out);
    add_postgis_rows2(out);
    add_postgis_rows3(out);
    add_postgis_rows4(out);
}

}  // namespace zorva::stdlib::catalogue
