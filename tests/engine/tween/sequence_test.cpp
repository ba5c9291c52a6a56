// Sequences: layout, order of tweens and callbacks, start values, long frames, loops, kill and
// complete, dead members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tween_fixture.h"

using namespace engine;
using namespace tweentest;

namespace {

// Timelines are built from tweens, intervals and callbacks, then stepped with Seconds or Frames,
// and two things are compared: the order of names in the log and the values left on the
// transforms. Callbacks write to the log through Note, so a missing, repeated or misplaced entry
// shows what the sequence did wrong. The log belongs to the fixture and is shared by the whole
// test, so a test that runs several scenarios clears it before each one.
class SequenceTest : public TweenTest {
protected:
    std::vector<std::string> log;
    // Nothing is logged by the call itself: it returns a callback that owns its copy of the text
    // and logs it when run. The callback holds the fixture's address, so it must not run after the
    // test has ended.
    auto Note(std::string s) {
        return [this, s = std::move(s)] { log.push_back(s); };
    }
};

TEST_F(SequenceTest, ItemsPlayInTimelineOrderAndEachStepStartsWhereThePreviousEnded) {
    Transform* t = MakeTransform();
    Transform* side = MakeTransform("Side");
    float scaleAtCallback = 0.0f;
    Sequence s = Tweens::NewSequence();
    // The timeline in seconds: a 0 to 0.01, b 0.01 to 0.51, the joined move starts with b but
    // waits and runs 0.26 to 0.51, cb at 0.51, c 0.51 to 0.71, then the interval up to 1.0, where
    // last runs. InsertCallback puts first at 0 although it is added late.
    s.Append(Tweens::Scale(t, 0.5f, 0.01f).SetEase(Ease::Linear).OnComplete(Note("a")))
        .Append(Tweens::Scale(t, 1.2f, 0.5f).SetEase(Ease::Linear).OnComplete(Note("b")))
        .Join(Tweens::LocalMove(side, {3, 0, 0}, 0.25f).SetDelay(0.25f).OnComplete(Note("join")))
        .AppendCallback([&] {
            log.push_back("cb");
            scaleAtCallback = t->LocalScale().x;
        })
        .Append(Tweens::Scale(t, 1.0f, 0.2f).OnComplete(Note("c")))
        .AppendInterval(0.29f)
        .InsertCallback(0.0f, Note("first"))
        .AppendCallback(Note("last"))
        .OnComplete(Note("done"));
    EXPECT_NEAR(s.Duration(), 1.0f, 1e-6f);

    Seconds(0.25f);  // 0.24 s into the 0.5 -> 1.2 step
    // 0.24 of 0.5 s is 0.48 of the step, so about 0.836; a start value taken from the object's
    // scale when the tween was made would give about 1.096.
    EXPECT_NEAR(t->LocalScale().x, 0.5f + 0.7f * 0.48f, 0.02f);  // from 0.5, not from 1
    EXPECT_EQ(side->LocalPosition().x, 0.0f) << "the joined tween still waits for its delay";
    Seconds(0.51f);
    // The clock is at 0.76 s and c has already moved the scale on, which is why the callback saved
    // what it saw.
    EXPECT_EQ(scaleAtCallback, 1.2f);  // the callback after a tween sees its end value
    EXPECT_EQ(side->LocalPosition().x, 3.0f);
    Seconds(0.24f);
    // b and the joined move end at the same moment and report in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "a", "b", "join", "cb", "c", "last", "done"}));
    EXPECT_EQ(t->LocalScale().x, 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, ALongFrameRunsEveryCrossedItemInOrder) {
    Transform* t = MakeTransform();
    float seen = 0.0f;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::LocalMove(t, {1, 0, 0}, 0.05f).OnComplete(Note("x1")))
        .AppendCallback([&] {
            log.push_back("cb");
            seen = t->LocalPosition().x;
        })
        .Append(Tweens::LocalMove(t, {2, 0, 0}, 0.05f).OnComplete(Note("x2")))
        .Append(Tweens::LocalMove(t, {2, 5, 0}, 0.05f).OnComplete(Note("y")))
        .OnComplete(Note("done"));
    Frames(1, 1.0f / 60.0f);
    // The timeline is 0.15 s long and the first frame covered about 0.017 s, so this one frame
    // ends the first move and runs all the rest.
    Frames(1, 0.3f);  // one stall crosses the whole timeline
    EXPECT_EQ(log, (std::vector<std::string>{"x1", "cb", "x2", "y", "done"}));
    // The callback saw x = 1, not 2: later items are not applied before an earlier callback has
    // run.
    EXPECT_EQ(seen, 1.0f);
    EXPECT_EQ(t->LocalPosition(), glm::vec3(2, 5, 0));
}

TEST_F(SequenceTest, KillWithCompleteRunsTheRestOfTheTimelineOnceAndKillAloneStops) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "kill");
        log.clear();
        Transform* t = MakeTransform();
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::Scale(t, 2.0f, 0.5f).OnComplete(Note("a")))
            .AppendCallback(Note("cb"))
            .Append(Tweens::Scale(t, 3.0f, 0.5f).OnComplete(Note("b")))
            .OnComplete(Note("done"));
        Seconds(0.25f);
        const float mid = t->LocalScale().x;
        s.Kill(complete);
        // Kill(true) finishes the items still to come, callbacks included. A plain kill runs
        // nothing, not even the sequence's own OnComplete, and leaves the scale where it was.
        const std::vector<std::string> expected =
            complete ? std::vector<std::string>{"a", "cb", "b", "done"} : std::vector<std::string>{};
        EXPECT_EQ(log, expected);
        EXPECT_EQ(t->LocalScale().x, complete ? 3.0f : mid);
        // Another second, longer than what was left of the timeline, shows that nothing is run
        // late or twice.
        Seconds(1.0f);
        EXPECT_EQ(log, expected);
        EXPECT_EQ(t->LocalScale().x, complete ? 3.0f : mid);
        Destroy(t->Owner());
        Frames(1);
    }
}

TEST_F(SequenceTest, ACallbackMayKillItsOwnSequence) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "kill(complete) from inside" : "kill from inside");
        log.clear();
        Transform* t = MakeTransform();
        Sequence s = Tweens::NewSequence();
        // The callback reaches its own sequence through `s`, captured by reference, so `s` has to
        // stay in scope for as long as the timeline can run.
        s.AppendCallback([&, complete] {
             log.push_back("cb");
             s.Kill(complete);
         })
            .AppendCallback(Note("same pass"))
            .Append(Tweens::Scale(t, 2.0f, 0.25f).OnComplete(Note("scaled")))
            .OnComplete(Note("done"));
        Seconds(0.5f);
        // Completing from inside carries on after the running callback, so cb is logged once. A
        // plain kill also drops the callback due at the same moment, and the scale tween never
        // starts, so the scale stays 1.
        const std::vector<std::string> expected =
            complete ? std::vector<std::string>{"cb", "same pass", "scaled", "done"}
                     : std::vector<std::string>{"cb"};
        EXPECT_EQ(log, expected);
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(t->LocalScale().x, complete ? 2.0f : 1.0f);
        Destroy(t->Owner());
        Frames(1);
    }
}

TEST_F(SequenceTest, RestartLoopsRewindTheMembersAndRepeatTheCallbacks) {
    float v = -1.0f;
    int steps = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::Float(0, 1, 0.25f, [&](float x) { v = x; }).SetEase(Ease::Linear))
        .AppendCallback(Note("cb"))
        .AppendInterval(0.25f)
        .SetLoops(3)
        .OnStepComplete([&] { ++steps; })
        .OnComplete(Note("done"));
    // One loop is 0.25 s of tween and 0.25 s of interval, so 0.6 s is 0.1 s into the second loop
    // and v is 0.1 / 0.25 = 0.4.
    Seconds(0.6f);  // 0.1 s into the second loop: rewound and playing again
    EXPECT_NEAR(v, 0.4f, 0.05f);
    EXPECT_EQ(steps, 1);
    Seconds(0.9f);
    // At 1.5 s the three loops are over: cb ran once in each, done once in all. OnStepComplete
    // counts the last loop too, and v is not rewound after it.
    EXPECT_EQ(log, (std::vector<std::string>{"cb", "cb", "cb", "done"}));
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(SequenceTest, AMemberWhoseTargetDiesDropsOutAndTheRestPlaysOn) {
    Transform* doomed = MakeTransform("Doomed");
    Transform* keeper = MakeTransform("Keeper");
    Sequence s = Tweens::NewSequence();
    // Without this the sequence would take the target of its first member, Doomed, and die with
    // it.
    s.SetTarget(keeper)
        .Append(Tweens::Scale(doomed, 2.0f, 0.5f).OnComplete(Note("doomed")))
        .Join(Tweens::Scale(keeper, 2.0f, 0.5f).OnComplete(Note("keeper")))
        .AppendCallback(Note("cb"))
        .OnComplete(Note("done"));
    Frames(10);
    Destroy(doomed->Owner());
    Seconds(1.0f);
    // The dropped tween does not report completion, yet the callback placed after it still runs.
    EXPECT_EQ(log, (std::vector<std::string>{"keeper", "cb", "done"}));
    EXPECT_EQ(keeper->LocalScale().x, 2.0f);

    // A sequence dies with its own target: by default the first member's.
    log.clear();
    Transform* solo = MakeTransform("Solo");
    Sequence t = Tweens::NewSequence();
    t.Append(Tweens::Scale(solo, 2.0f, 0.5f)).AppendCallback(Note("never")).OnComplete(Note("never"));
    Frames(5);
    Destroy(solo->Owner());
    Seconds(1.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.empty());
}

TEST_F(SequenceTest, LayoutIsRefusedOnceStartedAndMembersAreControlledByTheSequence) {
    Transform* t = MakeTransform();
    Tween a = Tweens::Scale(t, 2.0f, 0.5f);
    Sequence s = Tweens::NewSequence();
    s.Append(a);
    a.Kill();  // refused: the sequence owns it
    EXPECT_TRUE(a.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 1);  // the sequence alone is top-level

    Tween started = Tweens::Scale(MakeTransform("S"), 2.0f, 1.0f);
    Frames(2);
    s.Append(started);  // refused: already playing
    EXPECT_NEAR(s.Duration(), 0.5f, 1e-6f);
    s.AppendInterval(5.0f);  // refused: the sequence has started
    EXPECT_NEAR(s.Duration(), 0.5f, 1e-6f);
    // This ends the 0.5 s sequence and its member with it. The refused tween goes on by itself,
    // since its own 1 s is not over.
    Seconds(0.5f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(started.IsActive());
}

TEST_F(SequenceTest, AnUnscaledSequenceDrivesItsMembersOnRealTime) {
    Transform* t = MakeTransform();
    Sequence s = Tweens::NewSequence();
    // SetUnscaled comes after the members were added and still governs them.
    s.Append(Tweens::Scale(t, 2.0f, 0.25f)).AppendCallback(Note("cb")).SetUnscaled();
    // With game time stopped, a member running on its own scaled clock would leave the scale at
    // its start value.
    Time::SetScale(0.0f);
    Seconds(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"cb"}));
    EXPECT_EQ(t->LocalScale().x, 2.0f);
}

}  // namespace
