// The std bitwise, byte and encoding functions, with the two of enc among them.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {
namespace {

// PostgreSQL's Base64 text breaks lines every 76 characters; the results never do. The
// alphabet is a member of enc::Base64Alphabet.
constexpr std::string_view kBase64Encode =
    R"(SELECT CASE WHEN $2 = 'standard' AND $3 THEN translate(encode($1, 'base64'), E'\n', '') )"
    R"(WHEN $2 = 'standard' AND NOT $3 THEN translate(rtrim(encode($1, 'base64'), '='), E'\n', '') )"
    R"(WHEN $2 = 'urlsafe' AND $3 THEN translate(encode($1, 'base64'), E'+/\n', '-_') )"
    R"(WHEN $2 = 'urlsafe' AND NOT $3 THEN translate(rtrim(encode($1, 'base64'), '='), E'+/\n', '-_') )"
    R"(ELSE _zorva.raise_invalid_parameter('base64_encode(): invalid alphabet ' || quote_literal($2)) END)";

// Without padding the missing "=" are appended before decoding.
constexpr std::string_view kBase64Decode =
    R"(SELECT CASE WHEN $2 = 'standard' AND $3 THEN decode($1, 'base64') )"
    R"(WHEN $2 = 'standard' AND NOT $3 THEN decode($1 || repeat('=', (4 - length($1) % 4) % 4), 'base64') )"
    R"(WHEN $2 = 'urlsafe' AND $3 THEN decode(translate($1, '-_', '+/'), 'base64') )"
    R"(WHEN $2 = 'urlsafe' AND NOT $3 THEN )"
    R"(decode(translate($1, '-_', '+/') || repeat('=', (4 - length($1) % 4) % 4), 'base64') )"
    R"(ELSE _zorva.raise_invalid_parameter('base64_decode(): invalid alphabet ' || quote_literal($2))::bytea END)";

// The encoding name goes to PostgreSQL as given; a name it does not know raises an error.
constexpr std::string_view kToBytes = R"(SELECT convert_to($1, $2))";
// The text form has 32 hex digits and four hyphens. Without the hyphens it decodes to 16 bytes, in
// the order in which they are written.
constexpr std::string_view kToBytesUuid = R"(SELECT decode(replace(($1)::text, '-', ''), 'hex'))";

// The byte order is a member of std::Endian; anything but 'Big' reads and writes
// little-endian. The big-endian reading converts every byte, the little-endian one the
// first N in reverse.
constexpr std::string_view kToInt16Bytes =
    R"(SELECT ((CASE WHEN $2 = 'Big' THEN ('x' || encode($1, 'hex'))::bit(16)::int4 )"
    R"(ELSE ('x' || encode(substr($1, 2, 1) || substr($1, 1, 1), 'hex'))::bit(16)::int4 END )"
    R"(+ 32768) % 65536 - 32768)::int2)";
// The 'x' prefix makes the hex text a bit string. Casting bit(32) to int4 keeps the bit pattern,
// sign included, so the wrap-around arithmetic of the int16 version is not needed: FF FF FF FE
// read as 'Big' is -2.
constexpr std::string_view kToInt32Bytes =
    R"(SELECT CASE WHEN $2 = 'Big' THEN ('x' || encode($1, 'hex'))::bit(32)::int4 )"
    R"(ELSE ('x' || encode(substr($1, 4, 1) || substr($1, 3, 1) || substr($1, 2, 1) || substr($1, 1, 1), )"
    R"('hex'))::bit(32)::int4 END)";
// The same method over eight bytes. Seven zero bytes followed by 01 read as 1 with 'Big', and as
// 72057594037927936 (2 to the 56th) otherwise, because the last byte then becomes the most
// significant.
constexpr std::string_view kToInt64Bytes =
    R"(SELECT CASE WHEN $2 = 'Big' THEN ('x' || encode($1, 'hex'))::bit(64)::int8 )"
    R"(ELSE ('x' || encode(substr($1, 8, 1) || substr($1, 7, 1) || substr($1, 6, 1) || substr($1, 5, 1) || )"
    R"(substr($1, 4, 1) || substr($1, 3, 1) || substr($1, 2, 1) || substr($1, 1, 1), 'hex'))::bit(64)::int8 END)";

// t.b is the value's two's complement, most significant byte first.
constexpr std::string_view kToBytesInt16 =
    R"(SELECT CASE WHEN $2 = 'Big' THEN t.b ELSE substr(t.b, 2, 1) || substr(t.b, 1, 1) END )"
    R"(FROM (SELECT decode(lpad(to_hex($1::int4 & 65535), 4, '0'), 'hex') AS b) AS t)";
// to_hex drops leading zeros, so lpad restores the full width; without it decode could meet an odd
// number of digits or give too few bytes. 258 becomes '102', then '00000102', so 'Big' gives 00 00
// 01 02 and the other order 02 01 00 00. No mask is needed, as the int4 already has the right
// width.
constexpr std::string_view kToBytesInt32 =
    R"(SELECT CASE WHEN $2 = 'Big' THEN t.b )"
    R"(ELSE substr(t.b, 4, 1) || substr(t.b, 3, 1) || substr(t.b, 2, 1) || substr(t.b, 1, 1) END )"
    R"(FROM (SELECT decode(lpad(to_hex($1), 8, '0'), 'hex') AS b) AS t)";
// Sixteen digits for eight bytes. A negative value fills them by itself: -1 is sixteen times f.
constexpr std::string_view kToBytesInt64 =
    R"(SELECT CASE WHEN $2 = 'Big' THEN t.b )"
    R"(ELSE substr(t.b, 8, 1) || substr(t.b, 7, 1) || substr(t.b, 6, 1) || substr(t.b, 5, 1) || )"
    R"(substr(t.b, 4, 1) || substr(t.b, 3, 1) || substr(t.b, 2, 1) || substr(t.b, 1, 1) END )"
    R"(FROM (SELECT decode(lpad(to_hex($1), 16, '0'), 'hex') AS b) AS t)";

}  // namespace

// Two Namespace objects share one output vector, so std and enc entries are added in the order of
// the calls below. Overloads of one name, such as to_bytes, are told apart by their parameter
// types and count. Each helper body reads its arguments by number, so the order of the parameters
// here must match $1, $2 and $3 there.
void add_std_bytes(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "std");
    Namespace enc(out, "enc");
    // PostgreSQL's bitwise operators return the type of their operands, so one template serves all
    // three widths without a cast.
    ns.add("bit_and", {pos("l", "int16"), pos("r", "int16")}, "int16", sql_template("($1 & $2)"));
    ns.add("bit_and", {pos("l", "int32"), pos("r", "int32")}, "int32", sql_template("($1 & $2)"));
    ns.add("bit_and", {pos("l", "int64"), pos("r", "int64")}, "int64", sql_template("($1 & $2)"));
    ns.add("bit_or", {pos("l", "int16"), pos("r", "int16")}, "int16", sql_template("($1 | $2)"));
    ns.add("bit_or", {pos("l", "int32"), pos("r", "int32")}, "int32", sql_template("($1 | $2)"));
    ns.add("bit_or", {pos("l", "int64"), pos("r", "int64")}, "int64", sql_template("($1 | $2)"));
    // Exclusive or is # in PostgreSQL; ^ would raise to a power.
    ns.add("bit_xor", {pos("l", "int16"), pos("r", "int16")}, "int16", sql_template("($1 # $2)"));
    ns.add("bit_xor", {pos("l", "int32"), pos("r", "int32")}, "int32", sql_template("($1 # $2)"));
    ns.add("bit_xor", {pos("l", "int64"), pos("r", "int64")}, "int64", sql_template("($1 # $2)"));
    // The complement of a signed value n is -n - 1, so 5 gives -6.
    ns.add("bit_not", {pos("r", "int16")}, "int16", sql_template("(~$1)"));
    ns.add("bit_not", {pos("r", "int32")}, "int32", sql_template("(~$1)"));
    ns.add("bit_not", {pos("r", "int64")}, "int64", sql_template("(~$1)"));
    // PostgreSQL has no cast from int2 to bit, so the value goes through int4, and bit(16) then
    // keeps the low 16 bits. The width matters for negative values: -1 counts 16 here, where
    // bit(32) would count 32.
    ns.add("bit_count", {pos("val", "int16")}, "int64", sql_template("bit_count($1::int4::bit(16))"));
    ns.add("bit_count", {pos("val", "int32")}, "int64", sql_template("bit_count($1::bit(32))"));
    ns.add("bit_count", {pos("val", "int64")}, "int64", sql_template("bit_count($1::bit(64))"));
    ns.add("bit_count", {pos("val", "bytes")}, "int64", function("bit_count"));
    // PostgreSQL takes an int4 here; a bigint argument needs the cast.
    ns.add("bit_lshift", {pos("val", "int16"), pos("n", "int64")}, "int16",
        sql_template("(($1::int8 << ($2)::int4)::int2)"));
    // The shift is done in int8 and the result cast back, so a value that leaves the int32 range
    // raises an error instead of wrapping: 1 shifted by 31 is 2147483648, one too many for int4.
    ns.add("bit_lshift", {pos("val", "int32"), pos("n", "int64")}, "int32",
        sql_template("(($1::int8 << ($2)::int4)::int4)"));
    // There is no wider integer to shift in, so bits pushed past the top are lost without an
    // error.
    ns.add("bit_lshift", {pos("val", "int64"), pos("n", "int64")}, "int64", sql_template("($1 << ($2)::int4)"));
    // The shift keeps the sign, so -8 shifted by 1 is -4. For n from 0 to 63 the result moves
    // towards 0 or -1, so the cast back fits.
    ns.add("bit_rshift", {pos("val", "int16"), pos("n", "int64")}, "int16",
        sql_template("(($1::int8 >> ($2)::int4)::int2)"));
    ns.add("bit_rshift", {pos("val", "int32"), pos("n", "int64")}, "int32",
        sql_template("(($1::int8 >> ($2)::int4)::int4)"));
    ns.add("bit_rshift", {pos("val", "int64"), pos("n", "int64")}, "int64", sql_template("($1 >> ($2)::int4)"));
    // The narrower types are widened to int8 first, so a negative value is sign-extended and -1
    // gives sixteen f digits whatever its declared width.
    ns.add("to_hex", {pos("n", "int16")}, "str", sql_template("to_hex($1::int8)"));
    ns.add("to_hex", {pos("n", "int32")}, "str", sql_template("to_hex($1::int8)"));
    ns.add("to_hex", {pos("n", "int64")}, "str", function("to_hex"));
    // get_bit and get_byte answer in int4.
    ns.add("bytes_get_bit", {pos("b", "bytes"), pos("n", "int64")}, "int64", sql_template("get_bit($1, $2)::int8"));
    // get_byte takes an int4 position, hence the cast that the bit version does without. Bytes
    // count from 0, and a position outside the value raises an error.
    ns.add("bytes_get", {pos("b", "bytes"), pos("n", "int64")}, "int64",
        sql_template("get_byte($1, ($2)::int4)::int8"));
    // An odd number of digits or a character that is no hex digit raises an error.
    ns.add("from_hex", {pos("s", "str")}, "bytes", sql_template("decode($1, 'hex')"));
    enc.add("base64_encode",
        {pos("data", "bytes"), named("alphabet", "str", DefaultStr{"standard"}),
         named("padding", "bool", DefaultBool{true})},
        "str", helper("base64_encode", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kBase64Encode));
    // The defaults equal those of base64_encode, so text encoded with the defaults decodes with
    // them too.
    enc.add("base64_decode",
        {pos("data", "str"), named("alphabet", "str", DefaultStr{"standard"}),
         named("padding", "bool", DefaultBool{true})},
        "bytes", helper("base64_decode", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kBase64Decode));
    ns.add("to_bytes", {pos("s", "str")}, "bytes", sql_template("convert_to($1, 'UTF8')"));
    ns.add("to_bytes", {pos("s", "str"), pos("encoding", "str")}, "bytes",
        helper("to_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBytes));
    // The bytes are those of PostgreSQL's own text form of the json value.
    ns.add("to_bytes", {pos("j", "json")}, "bytes", sql_template("convert_to($1::text, 'UTF8')"));
    ns.add("to_bytes", {pos("val", "uuid")}, "bytes",
        helper("to_bytes_uuid", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBytesUuid));
    ns.add("to_int16", {pos("val", "bytes"), pos("endian", "str")}, "int16",
        helper("to_int16_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToInt16Bytes));
    ns.add("to_int32", {pos("val", "bytes"), pos("endian", "str")}, "int32",
        helper("to_int32_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToInt32Bytes));
    ns.add("to_int64", {pos("val", "bytes"), pos("endian", "str")}, "int64",
        helper("to_int64_bytes", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToInt64Bytes));
    // The inverse of to_int16 for the same byte order: -2 with 'Big' gives FF FE, which reads back
    // as -2.
    ns.add("to_bytes", {pos("val", "int16"), pos("endian", "str")}, "bytes",
        helper("to_bytes_int16", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBytesInt16));
    ns.add("to_bytes", {pos("val", "int32"), pos("endian", "str")}, "bytes",
        helper("to_bytes_int32", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBytesInt32));
    ns.add("to_bytes", {pos("val", "int64"), pos("endian", "str")}, "bytes",
        helper("to_bytes_int64", FnLanguage::Sql, PgVolatility::Immutable, Strict::Yes, kToBytesInt64));
}

}  // namespace zorva::stdlib::catalogue
