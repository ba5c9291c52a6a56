// engine/render — the live instances of one component type, for the frame builder to walk
// without searching the scene. A component adds itself when made and removes itself when deleted
// (swap-remove: O(1), order not kept). Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class ComponentList {
public:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
    static void Add(T* c, size_t& slot) {
        slot = Items().size();
        Items().push_back(c);
    }
    static void Remove(T* c, size_t& slot) {
        auto& v = Items();
        if (slot < v.size() && v[slot] == c) {
            v[slot] = v.back();
            v[slot]->listSlot_ = slot;
            v.pop_back();
        }
        slot = static_cast<size_t>(-1);
    }
};

}  // namespace engine
