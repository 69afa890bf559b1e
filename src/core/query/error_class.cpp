#include "core/query/error_class.hpp"

namespace zorva::query {

ErrorClass ErrorClass::from_sqlstate(std::string_view code) noexcept {
    // Serialization failures and deadlocks are retried by callers; check them
    // before their class so the exact codes never depend on the class rule.
    if (code == "40001" || code == "40P01") return Contention;
    // A cancelled statement and a lock that could not be taken in time.
    if (code == "57014" || code == "55P03") return Timeout;
    if (code.size() < 2) return Other;
    const std::string_view cls = code.substr(0, 2);
    if (cls == "23") return ConstraintViolation;
    if (cls == "08") return Connection;
    if (cls == "40") return Contention;
    return Other;
}

std::string_view ErrorClass::text() const noexcept {
    switch (value_) {
        case ConstraintViolation: return "constraint_violation";
        case Contention: return "contention";
        case Timeout: return "timeout";
        case Connection: return "connection";
        case Other: break;
    }
    return "other";
}

}  // namespace zorva::query
