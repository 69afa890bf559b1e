/*
 * Words either kind of failure as text, prefixing only the unexpected response's reason.
 */
#include "providers/error.hpp"

namespace zorva::providers {

std::string Error::text() const {
    if (const auto* e = http()) return e->text();
    return "unexpected response shape from provider: " + std::get<UnexpectedResponse>(variant_).reason;
}

}  // namespace zorva::providers
