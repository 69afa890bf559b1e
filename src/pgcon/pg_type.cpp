/*
 * Builds the type descriptions that tell how a value of a given OID is put together. The factories
 * for the different kinds go through one helper, and the result is shared and read-only, so
 * descriptions can point at each other through inner. The built-in table sits on top:
 * known_builtin_type picks a factory by OID and calls builtin_type for the element or subtype,
 * which calls back into the table. That recursion is shallow, because the elements and subtypes
 * named there are neither arrays nor ranges.
 */
#include "pgcon/pg_type.hpp"

#include <fmt/format.h>

#include "pgcon/oids.hpp"

namespace zorva::pgcon {
namespace {

// The object can be changed only in here; it leaves as a pointer to const. inner is stored
// unchecked, so a null element or base stays null.
PgTypePtr make(std::uint32_t oid, std::string name, PgType::Kind kind, PgTypePtr inner,
               std::vector<PgField> fields = {}) {
    auto t = std::make_shared<PgType>();
    t->oid = oid;
    t->name = std::move(name);
    t->kind = kind;
    t->inner = std::move(inner);
    t->fields = std::move(fields);
    return t;
}

}  // namespace

PgTypePtr PgType::simple(std::uint32_t oid, std::string name) {
    return make(oid, std::move(name), Kind::Simple, nullptr);
}
PgTypePtr PgType::enumeration(std::uint32_t oid, std::string name) {
    return make(oid, std::move(name), Kind::Enum, nullptr);
}
PgTypePtr PgType::array_of(std::uint32_t oid, std::string name, PgTypePtr element) {
    return make(oid, std::move(name), Kind::Array, std::move(element));
}
PgTypePtr PgType::range_of(std::uint32_t oid, std::string name, PgTypePtr subtype) {
    return make(oid, std::move(name), Kind::Range, std::move(subtype));
}
PgTypePtr PgType::domain_over(std::uint32_t oid, std::string name, PgTypePtr base) {
    return make(oid, std::move(name), Kind::Domain, std::move(base));
}
PgTypePtr PgType::composite(std::uint32_t oid, std::string name, std::vector<PgField> fields) {
    return make(oid, std::move(name), Kind::Composite, nullptr, std::move(fields));
}

// Follows domains only: a domain over a domain over int4 takes two hops to int4, but an array of a
// domain is returned as it is. The reference points into the chain this object keeps alive, so it
// must not outlive this object.
const PgType& PgType::resolved() const noexcept {
    const PgType* t = this;
    // A domain chain is finite in any real catalogue; the bound only keeps a
    // hand-built cycle from spinning forever.
    for (int hops = 0; t->kind == Kind::Domain && t->inner && hops < 64; ++hops) t = t->inner.get();
    // This can still be a domain, when its base is null or 64 hops were used up.
    return *t;
}

PgTypePtr builtin_type(std::uint32_t oid) {
    if (auto known = known_builtin_type(oid)) return known;
    // The fallback never returns null: an OID without a case, say 869, becomes a simple type named
    // "869".
    return PgType::simple(oid, fmt::format("{}", oid));
}

// Builds new objects on every call, so compare types by oid, not by pointer.
PgTypePtr known_builtin_type(std::uint32_t oid) {
    using namespace pgcon::oid;
    const auto s = [oid](const char* name) { return PgType::simple(oid, name); };
    const auto arr = [oid](const char* name, std::uint32_t element) {
        // builtin_type rather than this function, so that inner is not null even for an element
        // without a case of its own.
        return PgType::array_of(oid, name, builtin_type(element));
    };
    const auto rng = [oid](const char* name, std::uint32_t subtype) {
        return PgType::range_of(oid, name, builtin_type(subtype));
    };
    switch (oid) {
        case kBool: return s("bool");
        case kBytea: return s("bytea");
        case kChar: return s("char");
        case kName: return s("name");
        case kInt8: return s("int8");
        case kInt2: return s("int2");
        case kInt4: return s("int4");
        case kText: return s("text");
        case kOid: return s("oid");
        case kJson: return s("json");
        case kFloat4: return s("float4");
        case kFloat8: return s("float8");
        // A pseudo-type, as is record below: neither carries an inner type or fields.
        case kUnknown: return make(oid, "unknown", PgType::Kind::Pseudo, nullptr);
        case kBpchar: return s("bpchar");
        case kVarchar: return s("varchar");
        case kDate: return s("date");
        case kTime: return s("time");
        case kTimestamp: return s("timestamp");
        case kTimestamptz: return s("timestamptz");
        case kInterval: return s("interval");
        case kNumeric: return s("numeric");
        case kRecord: return make(oid, "record", PgType::Kind::Pseudo, nullptr);
        case kUuid: return s("uuid");
        case kJsonb: return s("jsonb");
        // The leading underscore is how PostgreSQL itself names array types in pg_type.
        case kBoolArray: return arr("_bool", kBool);
        case kByteaArray: return arr("_bytea", kBytea);
        case kInt2Array: return arr("_int2", kInt2);
        case kInt4Array: return arr("_int4", kInt4);
        case kTextArray: return arr("_text", kText);
        case kBpcharArray: return arr("_bpchar", kBpchar);
        case kVarcharArray: return arr("_varchar", kVarchar);
        case kInt8Array: return arr("_int8", kInt8);
        case kFloat4Array: return arr("_float4", kFloat4);
        case kFloat8Array: return arr("_float8", kFloat8);
        case kNumericArray: return arr("_numeric", kNumeric);
        case kRecordArray: return arr("_record", kRecord);
        case kUuidArray: return arr("_uuid", kUuid);
        case kJsonbArray: return arr("_jsonb", kJsonb);
        case kInt4Range: return rng("int4range", kInt4);
        case kNumRange: return rng("numrange", kNumeric);
        case kTsRange: return rng("tsrange", kTimestamp);
        case kTstzRange: return rng("tstzrange", kTimestamptz);
        case kDateRange: return rng("daterange", kDate);
        case kInt8Range: return rng("int8range", kInt8);
        // Also reached by numbers that oids.hpp does name, such as kTimetz, kMoney and the
        // multiranges.
        default: return nullptr;
    }
}

}  // namespace zorva::pgcon
