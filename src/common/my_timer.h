// Frame-stepped timers that a caller advances by hand with the frame time.
#pragma once

namespace game {

// Counts up from 0 to DurationTime.
class MyTimer {
public:
    bool IsFinish = false;
    float timer = 0.0f;
    float DurationTime = 0.0f;

    MyTimer() = default;
    explicit MyTimer(float duration) : DurationTime(duration) {}
    void OnUpdate(float deltalTime);
    void ReStart();
    void SetFinish() { IsFinish = true; }
    float GetRatioComplete() const { return DurationTime > 0 ? timer / DurationTime : 1.0f; }
    float GetRatioRemaining() const { return 1.0f - GetRatioComplete(); }
};

// Edge detector over a boolean sampled once per update.
class SignedTimer {
public:
    bool IsPressDown = false;
    bool IsPressUp = false;
    bool lastSate = false;
    void OnUpdate(bool state);
};

// Runs forwards and backwards alternately.
class PingPongTimer {
public:
    MyTimer myTimer;
    bool isMoveToEnd = true;
    explicit PingPongTimer(float duration) : myTimer(duration) {}
    void OnUpdate(float deltalTime);
    float timer() const;
    float DurationTime() const { return myTimer.DurationTime; }
    void SetDurationTime(float d) { myTimer.DurationTime = d; }
};

class ITimerBase {
public:
    bool IsFinish = false;
    MyTimer mytimer;
    SignedTimer signedTimer;

    explicit ITimerBase(float DurationTime) : mytimer(DurationTime) {}
    virtual ~ITimerBase() = default;
    virtual void OnUpdate(float deltaTime, bool state) {}
    virtual void ReStart();
    virtual void SetFinish() {}
    bool IsPressDown() const { return signedTimer.IsPressDown; }
    bool IsPressUp() const { return signedTimer.IsPressUp; }
};

// Finishes when a state has been held for DurationTime.
class LongPressTimer : public ITimerBase {
public:
    using ITimerBase::ITimerBase;
    void OnUpdate(float deltaTime, bool state) override;
    void SetFinish() override;
};

// Counts presses within a time window; finishes at Count presses or when the window runs out.
class ManyClickTimer : public ITimerBase {
public:
    int clickCount = 0;
    int Count = 2;
    ManyClickTimer(float window, int count) : ITimerBase(window), Count(count) {}
    void OnUpdate(float deltaTime, bool state) override;
    void ReStart() override;
    void SetFinish() override;
};

}  // namespace game
