/*
 * Advances timers by the time the caller passes in and turns completion into edges. LongPressTimer
 * and ManyClickTimer feed IsFinish into signedTimer at the end of OnUpdate, so IsPressDown is set
 * in the update where a finish first appears. A finished MyTimer stands still until ReStart.
 */
#include "common/my_timer.h"

#include <algorithm>

namespace game {

void MyTimer::OnUpdate(float d) {
    if (IsFinish) return;
    timer = timer + d;
    if (timer <= 0.0f) timer = 0.0f;
    if (timer >= DurationTime) {
        timer = DurationTime;
        IsFinish = true;
    }
}

void MyTimer::ReStart() {
    timer = 0.0f;
    IsFinish = false;
}

void SignedTimer::OnUpdate(bool state) {
    IsPressDown = state && !lastSate;
    IsPressUp = !state && lastSate;
    lastSate = state;
}

void PingPongTimer::OnUpdate(float d) {
    myTimer.OnUpdate(d);
    if (myTimer.IsFinish) {
        myTimer.ReStart();
        isMoveToEnd = !isMoveToEnd;
    }
}

float PingPongTimer::timer() const {
    // On the way back the elapsed time is mirrored: with DurationTime 2 and 0.5 elapsed this reads
    // 1.5.
    return isMoveToEnd ? myTimer.timer : myTimer.DurationTime - myTimer.timer;
}

void ITimerBase::ReStart() {
    IsFinish = false;
    mytimer.IsFinish = false;
    mytimer.timer = 0.0f;
}

void LongPressTimer::OnUpdate(float d, bool state) {
    if (state) {
        mytimer.OnUpdate(d);
    } else {
        // Any update without the state discards the time held so far, so the hold must be
        // unbroken.
        ReStart();
    }
    IsFinish = mytimer.IsFinish;
    signedTimer.OnUpdate(IsFinish);
}

void LongPressTimer::SetFinish() {
    IsFinish = true;
    mytimer.SetFinish();
}

void ManyClickTimer::OnUpdate(float d, bool state) {
    if (state) {
        // Every update with a true state counts as a press, so pass true for one update per press.
        // Each press also restarts the window.
        clickCount = std::min(clickCount + 1, Count);
        mytimer.ReStart();
        if (clickCount >= Count) IsFinish = true;
    } else if (clickCount > 0) {
        mytimer.OnUpdate(d);
        if (mytimer.IsFinish) SetFinish();
    }
    if (clickCount > 0) signedTimer.OnUpdate(IsFinish);
}

void ManyClickTimer::ReStart() {
    clickCount = 0;
    IsFinish = false;
    mytimer.ReStart();
}

void ManyClickTimer::SetFinish() {
    IsFinish = true;
    clickCount = Count;
    mytimer.ReStart();
}

}  // namespace game
