// engine/core — the base of everything a handle can point at.
//
// Scene objects and components are reached from other systems (tweens, routines, delayed calls,
// pools, UI bindings) through `Ref<T>`: a slot index plus a generation. A ref to a deleted object
// reads as null instead of dangling. Slots are reused; generations are not, so a stale ref never
// aliases a newer object. Main thread only.
#pragma once

#include <cstdint>
#include <cstddef>

namespace engine {

struct Handle {
    uint32_t index = 0;       // 0 is the null slot
    uint32_t generation = 0;
    bool operator==(const Handle&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle GetHandle() const { return handle_; }

private:
    Handle handle_;
};

namespace object_detail {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};
// The slot table's storage, kept visible so that resolving a ref (hundreds of thousands a
// second in a full crowd) is a bounds check and a compare, not a call. Slot 0 stays null with
// generation 0, so the null handle resolves to nullptr with no test of its own; before the first
// object exists the count is 0.
extern Slot* slots;
extern uint32_t slotCount;
}  // namespace object_detail

// The live object behind `h`, or nullptr once it has been deleted.
inline Object* Resolve(Handle h) {
    if (h.index >= object_detail::slotCount) return nullptr;
    const object_detail::Slot& s = object_detail::slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}
// Number of live objects (for leak checks in tests).
size_t LiveObjectCount();

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : h_(p ? static_cast<const Object*>(p)->GetHandle() : Handle{}) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return static_cast<T*>(Resolve(h_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return h_ == o.h_; }
    bool operator==(const T* p) const { return Get() == p; }
    Handle GetHandle() const { return h_; }
    void Reset() { h_ = {}; }

private:
    Handle h_;
};

}  // namespace engine
