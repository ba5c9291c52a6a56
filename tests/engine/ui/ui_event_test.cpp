// An interface event's listeners: added during an event, they wait for the next one; removed,
// they leave the list.
#include "engine/ui/ui_event.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(UiEvent, ListenersAddedDuringAnEventRunFromTheNextOne) {
    engine::UiEvent<> ev;
    std::string log;
    // A listener that rebinds the event: it removes every listener and adds new ones.
    ev.AddListener([&] {
        log += "rebind;";
        ev.RemoveAllListeners();
        ev.AddListener([&] { log += "new1;"; });
        ev.AddListener([&] { log += "new2;"; });
    });
    ev.AddListener([&] { log += "old2;"; });
    ev.Invoke();
    EXPECT_EQ(log, "rebind;");
    log.clear();
    ev.Invoke();
    EXPECT_EQ(log, "new1;new2;");
    EXPECT_EQ(ev.ListenerCount(), 2u);

    // One that adds a listener while the others still run.
    engine::UiEvent<int> values;
    std::vector<std::pair<std::string, int>> seen;
    values.AddListener([&](int v) {
        seen.emplace_back("a", v);
        values.AddListener([&](int w) { seen.emplace_back("late", w); });
    });
    values.AddListener([&](int v) { seen.emplace_back("b", v); });
    values.Invoke(1);
    const std::vector<std::pair<std::string, int>> once = {{"a", 1}, {"b", 1}};
    EXPECT_EQ(seen, once);
}

TEST(UiEvent, RemovedListenersAreNotCalledEvenWhenTheyRemoveThemselves) {
    engine::UiEvent<> ev;
    int calls = 0;
    const int kept = ev.AddListener([&] { ++calls; });
    for (int i = 0; i < 1000; ++i) ev.RemoveListener(ev.AddListener([&] { calls += 100; }));
    // One that removes itself while the event runs is gone after it.
    int self = 0;
    self = ev.AddListener([&] {
        ++calls;
        ev.RemoveListener(self);
    });
    ev.Invoke();
    ev.Invoke();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ev.ListenerCount(), 1u);
    ev.RemoveListener(kept);
    EXPECT_EQ(ev.ListenerCount(), 0u);
}

}  // namespace
