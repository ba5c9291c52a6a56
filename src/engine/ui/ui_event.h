// engine/ui — an interface event (a click, a new slider value): first the calls written in data
// (UiCall, see ui_action.h), then the listeners added in code, in the order they were added. A
// listener added during an event runs from the next event on.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ui_action.h"

namespace engine {

template <class... Args>
class UiEvent {
public:
    std::vector<UiCall> calls;

    int AddListener(std::function<void(Args...)> fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_) {
            if (l.id == id) l.fn = nullptr;
        }
        Compact();
    }
    void RemoveAllListeners() {
        if (invoking_ == 0) {
            listeners_.clear();
            return;
        }
        for (auto& l : listeners_) l.fn = nullptr;
    }
    size_t ListenerCount() const {
        size_t n = calls.size();
        for (const auto& l : listeners_) n += l.fn ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        Json value = nullptr;
        if constexpr (sizeof...(Args) == 1) value = Json(args...);
        for (const UiCall& c : calls) UiActions::Invoke(c, value);
        // By index: a listener may add or remove listeners. Ids only grow, so those added from
        // here on (even after all were removed) are told apart from the ones this event calls.
        const int firstAdded = nextId_;
        ++invoking_;
        for (size_t i = 0; i < listeners_.size() && listeners_[i].id < firstAdded; ++i) {
            if (auto fn = listeners_[i].fn) fn(args...);
        }
        --invoking_;
        Compact();
    }

private:
    struct Listener {
        int id;
        std::function<void(Args...)> fn;
    };
    // Removed listeners leave the list when no call is running over it.
    void Compact() {
        if (invoking_ > 0) return;
        std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
    }
    std::vector<Listener> listeners_;
    int nextId_ = 1;
    int invoking_ = 0;
};

}  // namespace engine
