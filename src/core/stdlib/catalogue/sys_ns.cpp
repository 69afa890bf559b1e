// The sys namespace.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_sys(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "sys");
    // current_database() is of type name.
    ns.add("get_current_database", {}, "str", sql_template("current_database()::text"), Volatility::Stable);
    ns.add("get_version_as_str", {}, "str", sql_template("'0.7.0'::text"));
    // The casts fix the tuple's types: bare numbers would be int4, and PostgreSQL cannot type an
    // empty array without one. The leading 0 and 7 repeat those of the text version above.
    ns.add("get_version", {}, "tuple<int64, int64, str, int64, array<str>>",
        sql_template("ROW(0::int8, 7::int8, 'dev'::text, 0::int8, ARRAY[]::text[])"));
}

}  // namespace zorva::stdlib::catalogue
