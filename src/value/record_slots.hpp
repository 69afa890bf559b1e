#pragma once
// The slots of a decoded row as the readers that walk it along the result shape take them:
// the Value decoder (client/decode), the result JSON (client/result_json) and hydration
// (py/hydrate). Where they differ on purpose, the difference is an option named here, a
// template argument so that each reader's walk compiles to its own plain code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result_shape.hpp"
#include "value/decoded_value.hpp"

namespace zorva::value {

// What holds slots.
enum class Slots : std::uint8_t {
    OfRecords,          // a composite only (the Value decoder, the result JSON)
    OfRecordsAndLists,  // a composite or an array (hydration, which reads a JSON array's
                        // members by position too)
};

// What an Array node reads where its slot is not there at all (past the record's end, or
// no record).
enum class MissingList : std::uint8_t {
    AsNull,   // as a null slot (the Value decoder, the result JSON)
    AsEmpty,  // an empty list, whatever the element (hydration)
};

// What an object's type text is where slot 0 of its record holds the empty text.
enum class EmptyTypeText : std::uint8_t {
    NodeType,   // the node's own type, as for a slot without a text (the Value decoder)
    AsWritten,  // the empty text (hydration, which then finds no class for it)
};

inline const DecodedValue& null_slot() noexcept {
    static const DecodedValue null;
    return null;
}

// Slot i of `value`; null when there is none.
template <Slots from>
const DecodedValue* slot_or_none(const DecodedValue& value, std::size_t i) noexcept {
    const std::vector<DecodedValue>* items = nullptr;
    if (const auto* c = value.get_if<Composite>()) {
        items = &c->items;
    } else if constexpr (from == Slots::OfRecordsAndLists) {
        if (const auto* a = value.get_if<Array>()) items = &a->items;
    }
    return items != nullptr && i < items->size() ? &(*items)[i] : nullptr;
}

// Slot i of `value`; Null when there is none.
template <Slots from>
const DecodedValue& slot(const DecodedValue& value, std::size_t i) noexcept {
    const DecodedValue* s = slot_or_none<from>(value, i);
    return s != nullptr ? *s : null_slot();
}

// The type text of an object's record: slot 0's text, or the node's own type where slot 0
// holds none.
template <Slots from, EmptyTypeText empty>
std::string_view type_text(const DecodedValue& record, const std::string& node_type) noexcept {
    const DecodedValue* first = slot_or_none<from>(record, 0);
    const auto* text = first != nullptr ? first->get_if<Str>() : nullptr;
    if (text == nullptr) return node_type;
    if constexpr (empty == EmptyTypeText::NodeType) {
        if (text->value.empty()) return node_type;
    }
    return text->value;
}

// What an Array node reads at `position` of `value`: the items of the list there; none and
// `null` where the value stays absent; none alone for an empty list. An absent multi-link
// (a list of objects) is an empty list; an absent array of values stays null; a slot that
// holds anything else than a list or a null reads as an empty list.
struct ListSlot {
    const std::vector<DecodedValue>* items = nullptr;
    bool null = false;
};

template <Slots from, MissingList missing>
ListSlot list_slot(const DecodedValue& value, std::size_t position, const sql::ShapeNode& element) noexcept {
    const DecodedValue* s = slot_or_none<from>(value, position);
    if (s == nullptr) {
        if constexpr (missing == MissingList::AsEmpty) return {};
        s = &null_slot();
    }
    if (const auto* a = s->get_if<Array>()) return {&a->items, false};
    return {nullptr, s->is_null() && !element.is<sql::ShapeNode::Object>()};
}

}  // namespace zorva::value
