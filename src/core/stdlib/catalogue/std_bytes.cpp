// The std bitwise, byte and encoding functions, with the two of enc among them.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_std_bytes(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    Namespace enc(out, "enc");
    ns.add("bit_and", {pos("l", "int16"), pos("r", "int16")}, "int16", sql_template("($1 & $2)"));
    ns.add("bit_and", {pos("l", "int32"), pos("r", "int32")}, "int32", sql_template("($1 & $2)"));
    ns.add("bit_and", {pos("l", "int64"), pos("r", "int64")}, "int64", sql_template("($1 & $2)"));
    ns.add("bit_or", {pos("l", "int16"), pos("r", "int16")}, "int16", sql_template("($1 | $2)"));
    ns.add("bit_or", {pos("l", "int32"), pos("r", "int32")}, "int32", sql_template("($1 | $2)"));
    ns.add("bit_or", {pos("l", "int64"), pos("r", "int64")}, "int64", sql_template("($1 | $2)"));
    ns.add("bit_xor", {pos("l", "int16"), pos("r", "int16")}, "int16", sql_template("($1 # $2)"));
    ns.add("bit_xor", {pos("l", "int32"), pos("r", "int32")}, "int32", sql_template("($1 # $2)"));
    ns.add("bit_xor", {pos("l", "int64"), pos("r", "int64")}, "int64", sql_template("($1 # $2)"));
    ns.add("bit_not", {pos("r", "int16")}, "int16", sql_template("(~$1)"));
    ns.add("bit_not", {pos("r", "int32")}, "int32", sql_template("(~$1)"));
    ns.add("bit_not", {pos("r", "int64")}, "int64", sql_template("(~$1)"));
    ns.add("bit_count", {pos("val", "int16")}, "int64", sql_template("bit_count($1::int4::bit(16))"));
    ns.add("bit_count", {pos("val", "int32")}, "int64", sql_template("bit_count($1::bit(32))"));
    ns.add("bit_count", {pos("val", "int64")}, "int64", sql_template("bit_count($1::bit(64))"));
    ns.add("bit_count", {pos("val", "bytes")}, "int64", function("bit_count"));
    // PostgreSQL takes an int4 here; a bigint argument needs the cast.
    ns.add("bit_lshift", {pos("val", "int16"), pos("n", "int64")}, "int16",
        sql_template("(($1::int8 << ($2)::int4)::int2)"));
    ns.add("bit_lshift", {pos("val", "int32"), pos("n", "int64")}, "int32",
        sql_template("(($1::int8 << ($2)::int4)::int4)"));
    ns.add("bit_lshift", {pos("val", "int64"), pos("n", "int64")}, "int64", sql_template("($1 << ($2)::int4)"));
    ns.add("bit_rshift", {pos("val", "int16"), pos("n", "int64")}, "int16",
        sql_template("(($1::int8 >> ($2)::int4)::int2)"));
    ns.add("bit_rshift", {pos("val", "int32"), pos("n", "int64")}, "int32",
        sql_template("(($1::int8 >> ($2)::int4)::int4)"));
    ns.add("bit_rshift", {pos("val", "int64"), pos("n", "int64")}, "int64", sql_template("($1 >> ($2)::int4)"));
    ns.add("to_hex", {pos("n", "int16")}, "str", sql_template("to_hex($1::int8)"));
    ns.add("to_hex", {pos("n", "int32")}, "str", sql_template("to_hex($1::int8)"));
    ns.add("to_hex", {pos("n", "int64")}, "str", function("to_hex"));
    ns.add("bytes_get_bit", {pos("b", "bytes"), pos("n", "int64")}, "int64", function("get_bit"));
    ns.add("bytes_get", {pos("b", "bytes"), pos("n", "int64")}, "int64", sql_template("get_byte($1, ($2)::int4)"));
    ns.add("from_hex", {pos("s", "str")}, "bytes", sql_template("decode($1, 'hex')"));
    enc.add("base64_encode",
        {pos("data", "bytes"), named("alphabet", "str", DefaultStr{"standard"}),
         named("padding", "bool", DefaultBool{true})},
        "str", helper("base64_encode", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    enc.add("base64_decode",
        {pos("data", "str"), named("alphabet", "str", DefaultStr{"standard"}),
         named("padding", "bool", DefaultBool{true})},
        "bytes", helper("base64_decode", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_bytes", {pos("s", "str")}, "bytes", sql_template("convert_to($1, 'UTF8')"));
    ns.add("to_bytes", {pos("s", "str"), pos("encoding", "str")}, "bytes",
        helper("to_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_bytes", {pos("j", "json")}, "bytes", sql_template("convert_to($1::text, 'UTF8')"));
    ns.add("to_bytes", {pos("val", "uuid")}, "bytes",
        helper("to_bytes_uuid", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_int16", {pos("val", "bytes"), pos("endian", "str")}, "int16",
        helper("to_int16_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_int32", {pos("val", "bytes"), pos("endian", "str")}, "int32",
        helper("to_int32_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_int64", {pos("val", "bytes"), pos("endian", "str")}, "int64",
        helper("to_int64_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_bytes", {pos("val", "int16"), pos("endian", "str")}, "bytes",
        helper("to_bytes_int16", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_bytes", {pos("val", "int32"), pos("endian", "str")}, "bytes",
        helper("to_bytes_int32", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
    ns.add("to_bytes", {pos("val", "int64"), pos("endian", "str")}, "bytes",
        helper("to_bytes_int64", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes));
}

}  // namespace zorva::stdlib::catalogue
