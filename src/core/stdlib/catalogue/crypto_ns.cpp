// The crypto namespace: the digest, salt and password functions of pgcrypto.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_crypto(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "crypto");
    ns.add("digest", {pos("data", "str"), pos("type", "str")}, "bytes", function("digest"));
    ns.add("digest", {pos("data", "bytes"), pos("type", "str")}, "bytes", function("digest"));
    ns.add("hmac", {pos("data", "str"), pos("key", "str"), pos("type", "str")}, "bytes", function("hmac"));
    ns.add("hmac", {pos("data", "bytes"), pos("key", "bytes"), pos("type", "str")}, "bytes", function("hmac"));
    // pgcrypto's gen_salt requires an algorithm name, so this form supplies one. All the gen_salt
    // rows are volatile because each call must return a new random salt.
    ns.add("gen_salt", {}, "str", sql_template("gen_salt('bf')"), Volatility::Volatile);
    ns.add("gen_salt", {pos("type", "str")}, "str", function("gen_salt"), Volatility::Volatile);
    // pgcrypto declares the count as int4, and PostgreSQL does not narrow a bigint argument
    // implicitly.
    ns.add("gen_salt", {pos("type", "str"), pos("iter_count", "int64")}, "str",
        sql_template("gen_salt($1, $2::int4)"), Volatility::Volatile);
    // Depends only on its arguments: given a stored hash as the salt, the right password
    // reproduces that hash.
    ns.add("crypt", {pos("password", "str"), pos("salt", "str")}, "str", function("crypt"));
}

}  // namespace zorva::stdlib::catalogue
