/*
 * Provides one shared, immutable empty fanout map, created on first use.
 */
#include "core/ir/ir.hpp"

namespace zorva::ir {

const std::shared_ptr<const FanoutMap>& no_fanouts() {
    static const std::shared_ptr<const FanoutMap> empty = std::make_shared<const FanoutMap>();
    return empty;
}

}  // namespace zorva::ir
