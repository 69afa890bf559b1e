#pragma once
// The uuids and decimals one hydration has made, by their value, so that a
// value repeated across rows (the same product in many orders) is made once.
//
// Open addressing with linear probing over a power-of-two table: the lookup
// runs for every uuid and decimal of a result, where a node-based map's
// division by a prime, its allocation per entry and its pointer chase cost as
// much as making the value.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "py/bind/ref.hpp"

namespace zorva::py::hydration {

template <class Key, class Hash>
class ValueMemo {
public:
    // The value kept for `key`, or null. `key` is compared by ==.
    PyObject* find(const Key& key) const {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash{}(key) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.key == key) return s.value.get();
        }
    }

    // Keeps `value` for a key find() did not find.
    void add(const Key& key, Ref value) {
        if ((used_ + 1) * 2 > slots_.size()) grow();
        place(Slot{key, std::move(value)});
        ++used_;
    }

private:
    struct Slot {
        Key key{};
        Ref value;  // null: the slot is free
    };

    void place(Slot slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Hash{}(slot.key) & mask;
        while (slots_[i].value) i = (i + 1) & mask;
        slots_[i] = std::move(slot);
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, slots_.size() * 2)));
        for (Slot& s : old) {
            if (s.value) place(std::move(s));
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace zorva::py::hydration
