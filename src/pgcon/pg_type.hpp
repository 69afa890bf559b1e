#pragma once
// The type the server inferred for a statement parameter: the encoder writes
// each parameter for exactly this type.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorva::pgcon {

struct PgType;
using PgTypePtr = std::shared_ptr<const PgType>;

struct PgField {
    std::string name;
    PgTypePtr type;
};

struct PgType {
    enum class Kind : std::uint8_t { Simple, Pseudo, Enum, Array, Range, Multirange, Domain, Composite };

    std::uint32_t oid = 0;
    std::string name;  // pg_type.typname, e.g. "int4"
    Kind kind = Kind::Simple;
    // The element type of an array, the subtype of a range or multirange, the
    // base type of a domain; empty for the other kinds.
    PgTypePtr inner;
    // The fields of a composite type, in order.
    std::vector<PgField> fields;

    static PgTypePtr simple(std::uint32_t oid, std::string name);
    static PgTypePtr enumeration(std::uint32_t oid, std::string name);
    static PgTypePtr array_of(std::uint32_t oid, std::string name, PgTypePtr element);
    static PgTypePtr range_of(std::uint32_t oid, std::string name, PgTypePtr subtype);
    static PgTypePtr domain_over(std::uint32_t oid, std::string name, PgTypePtr base);
    static PgTypePtr composite(std::uint32_t oid, std::string name, std::vector<PgField> fields);

    // The type itself, or for a domain its base type, repeatedly.
    const PgType& resolved() const noexcept;
};

// The built-in types by OID, for tests and for callers that know the type
// without asking the server. Unknown OIDs give a simple type named by number.
PgTypePtr builtin_type(std::uint32_t oid);
// The built-in type when this table knows the OID, else null (the caller then
// asks the catalogue).
PgTypePtr known_builtin_type(std::uint32_t oid);

}  // namespace zorva::pgcon
