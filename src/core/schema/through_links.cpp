/*
 * Picks a through type's owner and target links in list order, returning pointers into
 * through.links that are valid only while that vector lives unchanged.
 */
#include "core/schema/through_links.hpp"

namespace zorva::schema {

ThroughLinks through_links(const TypeDescriptor& through, std::string_view owner_name, std::string_view target) {
    ThroughLinks out;
    for (const auto& l : through.links) {
        if (l.target == owner_name) {
            out.owner = &l;
            break;
        }
    }
    for (const auto& l : through.links) {
        // For a self link the name test passes over the owner's link: links a and b, both to User,
        // give owner a and target b.
        if (l.target == target && (out.owner == nullptr || l.name != out.owner->name)) {
            out.target = &l;
            break;
        }
    }
    if (out.target == nullptr) {
        for (const auto& l : through.links) {
            if (l.target == target) {
                out.target = &l;
                break;
            }
        }
    }
    return out;
}

}  // namespace zorva::schema
