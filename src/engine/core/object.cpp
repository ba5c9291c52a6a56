/*
 * Gives each Object a slot in one shared table while it lives, and frees the slot for reuse when
 * it is destroyed. The table's address and size are published in object_detail, where Resolve
 * reads them.
 */
#include "engine/core/object.h"

#include <cassert>
#include <vector>

namespace engine {

namespace object_detail {
Slot* slots = nullptr;
uint32_t slotCount = 0;
}  // namespace object_detail

namespace {

using object_detail::Slot;

struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays null
    std::vector<uint32_t> freeList;
    size_t live = 0;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

Object::Object() {
    SlotTable& t = Table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
        // Growing the vector can move its storage, so the published pointer must follow.
        object_detail::slots = t.slots.data();
        object_detail::slotCount = static_cast<uint32_t>(t.slots.size());
    }
    Slot& s = t.slots[index];
    s.object = this;
    // Raised on each reuse: an old handle {5, 1} no longer matches slot 5 at generation 2.
    ++s.generation;
    handle_ = {index, s.generation};
    ++t.live;
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[handle_.index];
    assert(s.object == this && "object slot corrupted");
    s.object = nullptr;
    t.freeList.push_back(handle_.index);
    --t.live;
}

size_t LiveObjectCount() { return Table().live; }

}  // namespace engine
