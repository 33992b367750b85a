#include "tween/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace prelude {
namespace {

// Has no exact binary form, so sums of it drift slightly. The frame counts expected below hold
// only if the runner tolerates that drift.
constexpr float kFrame = 1.0f / 60.0f;

// Stands in for a scene object: counts writes so a test can tell that a dead target is left alone.
struct Body {
    Vec3 scale = Vec3::One();
    Vec3 position;
    // Shared with the targets made from this body. Tests clear its alive flag while the Body
    // itself stays in memory, so a stray write is counted instead of touching freed storage.
    std::shared_ptr<ObjectLife> life = std::make_shared<ObjectLife>();
    int writes = 0;

    // The accessors capture this, so the Body must stay at its address for as long as a tween may
    // call them. Each setter call adds one write, whichever axes changed.
    TweenTarget Target() {
        return {[this] { return scale; },
                [this](Vec3 v) { scale = v, ++writes; },
                [this] { return position; },
                [this](Vec3 v) { position = v, ++writes; },
                life};
    }
};

// For values partway through a tween, where rounding is expected. End values are compared with
// EXPECT_EQ instead, since they must be exact.
void ExpectVec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(TweenRunner, CompletesOnTheFrameItsTimeIsUp) {
    struct Row {
        float duration, delay, dt;
        int frame;
    };
    // The last number is the frame on which completion is due, with 0 for never. A delay of 0.25 s
    // and a duration of 0.1 s make 0.35 * 60 = 21 frames, and 0.25 s at 30 frames a second is 7.5,
    // so it ends on frame 8. Zero and negative durations still need one Advance.
    const std::vector<Row> rows = {
        {0.25f, 0, kFrame, 15},     {0.2f, 0, kFrame, 12},  {0.15f, 0, kFrame, 9},
        {1.0f, 0, kFrame, 60},      {10.0f, 0, kFrame, 600}, {kFrame, 0, kFrame, 1},
        {0, 0, kFrame, 1},          {-1, 0, kFrame, 1},      {0.1f, 0.25f, kFrame, 21},
        {0, 0.5f, kFrame, 30},      {0.25f, 0, 1.0f / 30, 8}, {0.25f, 0, 0, 0},
        // Three float tenths add up to just under the float 0.3.
        {0.3f, 0, 0.1f, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.duration << " s after " << row.delay << " s, dt " << row.dt);
        TweenRunner runner;
        Body body;
        int completedOn = 0, frame = 0;
        auto tween = runner.Scale(body.Target(), {2, 2, 2}, row.duration)
                         .set_delay(row.delay)
                         .set_onComplete([&] { completedOn = frame; });
        // The cap ends the row whose dt is 0, as its tween stays active. The longest timed row
        // needs 600 frames.
        while (tween.IsActive() && frame < 1000) {
            // Counted before Advance, so the callback sees the number of the frame it runs in,
            // starting from 1.
            ++frame;
            runner.Advance(row.dt);
        }
        EXPECT_EQ(completedOn, row.frame);
        // A frame time of 0 never ends a timed tween.
        EXPECT_EQ(tween.IsActive(), row.frame == 0);
    }
}

TEST(TweenRunner, ScaleEasesFromTheValueAtStart) {
    TweenRunner runner;
    Body body;
    body.scale = {0, 0, 0};
    // Starts at a value the tween never produces, so the check below fails if the callback does
    // not run.
    Vec3 seenAtCompletion{-1, -1, -1};
    runner.Scale(body.Target(), Vec3::One(), 0.2f)
        .set_ease(Ease::InOutQuad)
        .set_onComplete([&] { seenAtCompletion = body.scale; });
    // The 0.2 s last 12 frames. Three of them are a quarter of the way, where InOutQuad gives 2 *
    // 0.25 * 0.25 = 0.125, and six are the midpoint, 0.5.
    for (int i = 0; i < 3; ++i) runner.Advance(kFrame);
    ExpectVec(body.scale, {0.125f, 0.125f, 0.125f});
    for (int i = 0; i < 3; ++i) runner.Advance(kFrame);
    ExpectVec(body.scale, {0.5f, 0.5f, 0.5f});
    for (int i = 0; i < 6; ++i) runner.Advance(kFrame);
    // The final value must be written before the callback runs, so that a callback reading the
    // object finds it at its goal.
    EXPECT_EQ(seenAtCompletion, Vec3::One());
    EXPECT_EQ(body.scale, Vec3::One());
}

TEST(TweenRunner, MoveLocalDrivesAllAxes) {
    TweenRunner runner;
    Body body;
    // Ends chosen so that a lerp at 1 misses them in float: the last frame must write them as given.
    body.position = {3.3f, -0.3f, 1.1f};
    runner.MoveLocal(body.Target(), {0.7f, 0.9f, 0.35f}, 1.0f).set_ease(Ease::Linear);
    runner.Advance(0.25f);
    // A quarter of the way on x is 3.3 + 0.25 * (0.7 - 3.3) = 2.65, and on y it is -0.3 + 0.25 *
    // 1.2 = 0.
    ExpectVec(body.position, {2.65f, 0, 0.9125f});
    for (int i = 0; i < 3; ++i) runner.Advance(0.25f);
    EXPECT_EQ(body.position, (Vec3{0.7f, 0.9f, 0.35f}));
    EXPECT_EQ(body.scale, Vec3::One());
}

TEST(TweenRunner, SingleAxisMovesLeaveTheOtherAxesToOthers) {
    using Start = Tween (TweenRunner::*)(const TweenTarget&, float, float);
    struct Row {
        Start start;
        int axis;
    };
    const std::vector<Row> rows = {
        {&TweenRunner::MoveLocalX, 0}, {&TweenRunner::MoveLocalY, 1}, {&TweenRunner::MoveLocalZ, 2}};
    // Returns a reference, so the expected vector can be changed on the row's axis alone.
    auto at = [](Vec3& v, int axis) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.axis);
        TweenRunner runner;
        Body body;
        body.position = {1, 1, 1};
        (runner.*row.start)(body.Target(), 9, 1.0f).set_ease(Ease::Linear);
        runner.Advance(0.5f);
        Vec3 expected{1, 1, 1};
        at(expected, row.axis) = 5;
        ExpectVec(body.position, expected);
        // Someone else moves the whole object mid-tween: only the tweened axis is taken over.
        body.position = {7, 7, 7};
        // The tween has to read the position again before writing. A whole vector kept from the
        // start would put the other axes back to 1 instead of leaving them at 7.
        runner.Advance(0.5f);
        expected = {7, 7, 7};
        at(expected, row.axis) = 9;
        EXPECT_EQ(body.position, expected);
    }
}

TEST(TweenRunner, ValueFollowsItsEaseAndEndsExactlyOnTarget) {
    struct Row {
        Ease ease;
        float halfway;
    };
    const std::vector<Row> rows = {{Ease::Unset, 0.75f}, {Ease::Linear, 0.5f}, {Ease::InQuad, 0.25f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.ease));
        TweenRunner runner;
        std::vector<float> seen;
        runner.Value(3.3f, 0.35f, 1.0f, [&](float v) { seen.push_back(v); }).set_ease(row.ease);
        runner.Advance(0.5f);
        runner.Advance(0.5f);
        // One step past the end: the setter must not be called again, hence exactly two values.
        runner.Advance(0.5f);
        ASSERT_EQ(seen.size(), 2u);
        // The distance is 3.3 - 0.35 = 2.95. With the ease unset, 0.75 of it is covered at half
        // time, which gives 1.0875.
        EXPECT_NEAR(seen[0], 3.3f - 2.95f * row.halfway, 1e-5f);
        EXPECT_EQ(seen[1], 0.35f);
    }
}

TEST(TweenRunner, DelayedTweenTakesItsStartWhenTheDelayEnds) {
    TweenRunner runner;
    Body body;
    auto tween = runner.MoveLocalX(body.Target(), 10, 1.0f).set_ease(Ease::Linear).set_delay(0.5f);
    runner.Advance(0.25f);
    EXPECT_EQ(body.writes, 0);
    body.position.x = 6;
    // The delay is used up exactly here and no tween time has passed yet. The start is read now,
    // as 6 and not the position at creation, and x stays there.
    runner.Advance(0.25f);
    EXPECT_FLOAT_EQ(body.position.x, 6);
    tween.set_delay(5);  // too late: the tween has started
    runner.Advance(0.5f);
    // Half of the way from 6 to 10. A start taken at creation would give another value, and an
    // accepted new delay would leave x at 6.
    EXPECT_FLOAT_EQ(body.position.x, 8);
}

TEST(TweenRunner, KillStopsWhereItIsAndKillCompleteJumpsToTheEnd) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        TweenRunner runner;
        Body body;
        int completions = 0;
        auto tween = runner.MoveLocal(body.Target(), {8, 0, 0}, 1.0f)
                         .set_ease(Ease::Linear)
                         .set_onComplete([&] { ++completions; });
        runner.Advance(0.5f);
        tween.Kill(complete);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_EQ(runner.Count(), 0u);
        EXPECT_FLOAT_EQ(body.position.x, complete ? 8 : 4);
        EXPECT_EQ(completions, complete ? 1 : 0);
        const int writes = body.writes;
        // A second kill through the same handle must neither write nor complete again, even when
        // it asks for completion.
        tween.Kill(true);
        runner.Advance(1.0f);
        EXPECT_EQ(body.writes, writes);
        EXPECT_EQ(completions, complete ? 1 : 0);
    }
}

TEST(TweenRunner, KillCompleteFromItsOwnUpdateCompletesOnce) {
    TweenRunner runner;
    std::vector<float> seen;
    int completions = 0;
    // Declared before the call so that the setter can capture it by reference. The handle is
    // assigned by the time the first Advance runs the setter.
    Tween tween;
    tween = runner.Value(0, 1, 1.0f, [&](float v) {
                      seen.push_back(v);
                      // At 0.5 the kill writes the end value at once, so the setter is entered
                      // again with 1.0 while the call for 0.5 is still running. That inner call
                      // kills once more, which must do nothing, or the completion would be counted
                      // twice.
                      if (v > 0.4f) tween.Kill(true);
                  })
                .set_ease(Ease::Linear)
                .set_onComplete([&] { ++completions; });
    runner.Advance(0.25f);
    runner.Advance(0.25f);
    runner.Advance(0.25f);
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(completions, 1);
}

TEST(TweenRunner, ATweenWhoseTargetDiesEndsEarlyAndStillCompletes) {
    // How the target goes: between frames, before the delay is over, or by a kill that asks for
    // completion. Whatever the way, nothing more is written and the completion runs exactly once.
    enum class Death { BetweenFrames, DuringDelay, ThenKillComplete, BeforeTheFirstFrame };
    using Start = std::function<Tween(TweenRunner&, Body&)>;
    // The value tween has no TweenTarget, so it is given the life as an extra argument. Its setter
    // counts into the same writes field, which lets one set of checks serve the four kinds.
    const std::vector<std::pair<const char*, Start>> kinds = {
        {"move", [](TweenRunner& r, Body& b) { return r.MoveLocal(b.Target(), {5, 5, 5}, 1.0f); }},
        {"scale", [](TweenRunner& r, Body& b) { return r.Scale(b.Target(), {5, 5, 5}, 1.0f); }},
        {"axis", [](TweenRunner& r, Body& b) { return r.MoveLocalY(b.Target(), 5, 1.0f); }},
        {"value", [](TweenRunner& r, Body& b) { return r.Value(0, 1, 1.0f, [&b](float) { ++b.writes; }, b.life); }},
    };
    for (const auto& [name, start] : kinds) {
        for (Death death : {Death::BetweenFrames, Death::DuringDelay, Death::ThenKillComplete, Death::BeforeTheFirstFrame}) {
            SCOPED_TRACE(testing::Message() << name << " death " << static_cast<int>(death));
            TweenRunner runner;
            Body body;
            int completions = 0;
            Tween tween = start(runner, body).set_onComplete([&] { ++completions; });
            if (death == Death::DuringDelay) tween.set_delay(0.5f);
            // In the delay case this uses 0.1 s of the 0.5 s, so the target dies before anything
            // has been written.
            if (death != Death::BeforeTheFirstFrame) runner.Advance(0.1f);
            const int writes = body.writes;
            body.life->alive = false;
            if (death == Death::ThenKillComplete) {
                tween.Kill(true);
                EXPECT_EQ(completions, 1) << "the kill itself reports the end";
            }
            // Two seconds are more than the longest case needs, 0.5 s of delay and 1 s of tween. A
            // tween that overlooked the death would have written or completed again by then.
            for (int i = 0; i < 20; ++i) runner.Advance(0.1f);
            EXPECT_EQ(body.writes, writes);
            EXPECT_EQ(completions, 1);
            EXPECT_FALSE(tween.IsActive());
            EXPECT_EQ(runner.Count(), 0u);
        }
    }
}

TEST(TweenRunner, KillingATweenOfADeadTargetWithoutCompletingStaysQuiet) {
    TweenRunner runner;
    Body body;
    int completions = 0;
    Tween tween = runner.Scale(body.Target(), {5, 5, 5}, 1.0f).set_onComplete([&] { ++completions; });
    runner.Advance(0.1f);
    body.life->alive = false;
    tween.Kill();
    // The kill comes before the runner has had a frame to notice the death. This frame must not
    // report the completion that a dead target would otherwise bring.
    runner.Advance(0.1f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween.IsActive());
}

TEST(TweenRunner, CallbacksMayStartAndKillTweensDuringAdvance) {
    TweenRunner runner;
    Body first, victim, chained;
    int frame = 0, chainedDoneOn = 0, victimCompletions = 0;
    Tween victimTween;
    // Due on frame 15, as 0.25 * 60 = 15. The callback uses victimTween, which is assigned further
    // down but before the first Advance.
    runner.MoveLocalX(first.Target(), 1, 0.25f).set_onComplete([&] {
        runner.Advance(kFrame);  // re-entrant: ignored, or it would finish the victim and the chain early
        victimTween.Kill();
        runner.MoveLocalX(chained.Target(), 1, 0.25f).set_onComplete([&] { chainedDoneOn = frame; });
    });
    // Due on the same frame as the first tween but after it in order, so the kill reaches it first.
    victimTween = runner.MoveLocalX(victim.Target(), 5, 0.25f).set_onComplete([&] { ++victimCompletions; });
    // The loop counter is the variable the callbacks read, so chainedDoneOn receives the number of
    // the running frame.
    for (frame = 1; frame <= 40; ++frame) runner.Advance(kFrame);
    EXPECT_FLOAT_EQ(first.position.x, 1);
    EXPECT_EQ(victimCompletions, 0);
    // Reaching 5 would mean the victim still got its last write on frame 15, after it had been
    // killed.
    EXPECT_LT(victim.position.x, 5.0f);
    EXPECT_EQ(chainedDoneOn, 30);  // started within frame 15, first advanced on frame 16
    EXPECT_EQ(runner.Count(), 0u);
}

TEST(TweenRunner, HandlesStaySafeAfterTheTweenAndTheRunnerAreGone) {
    Tween none;
    EXPECT_FALSE(none.IsActive());
    // A handle that never had a tween accepts the whole chain, so callers need no check before
    // using one.
    none.set_ease(Ease::InBack).set_delay(1).set_onComplete([] {}).Kill(true);

    int completions = 0;
    Tween finished, orphan;
    Body body;
    {
        TweenRunner runner;
        finished = runner.Value(0, 1, 0, [](float) {});
        orphan = runner.Scale(body.Target(), {2, 2, 2}, 1.0f);
        runner.Advance(kFrame);
        EXPECT_FALSE(finished.IsActive());
        EXPECT_TRUE(orphan.IsActive());
        // The tween is over, so a callback attached now must not run, neither from the kill nor
        // from the next Advance.
        finished.set_onComplete([&] { ++completions; }).Kill(true);
        runner.Advance(kFrame);
    }
    // The runner was destroyed with this tween unfinished. The handle outlives it and has to
    // report inactive rather than reach into it.
    EXPECT_FALSE(orphan.IsActive());
    const Vec3 before = body.scale;
    orphan.set_ease(Ease::Linear).set_onComplete([&] { ++completions; }).Kill(true);
    EXPECT_EQ(body.scale, before);
    EXPECT_EQ(completions, 0);
}

TEST(TweenRunner, BadFrameTimesDoNotMoveTweens) {
    TweenRunner runner;
    Body body;
    int frames = 0;
    auto tween = runner.Scale(body.Target(), {2, 2, 2}, 0.25f);
    // A negative time could move the tween backwards, and one NaN added to its elapsed time would
    // stay there for good.
    runner.Advance(-1.0f);
    runner.Advance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(body.scale, Vec3::One());
    while (tween.IsActive() && frames < 100) {
        runner.Advance(kFrame);
        ++frames;
    }
    // 0.25 s is 15 frames, so the two bad calls neither added nor took away time.
    EXPECT_EQ(frames, 15);
    EXPECT_FALSE(std::isnan(body.scale.x));
}

TEST(TweenRunner, KillAllEndsEverythingWithoutCompletion) {
    TweenRunner runner;
    Body a, b;
    int completions = 0;
    // The first tween lasts 0.1 s and so completes inside Advance(0.5f). Its callback clears the
    // runner while that call is still going through the tweens, then starts one more and clears
    // again, so a tween born during the frame must be ended too.
    runner.Scale(a.Target(), {2, 2, 2}, 0.1f).set_onComplete([&] {
        runner.KillAll();  // also ends what this frame has not reached yet
        runner.Value(0, 1, 1, [](float) {}).set_onComplete([&] { ++completions; });
        runner.KillAll();
    });
    runner.MoveLocal(b.Target(), {2, 2, 2}, 1.0f).set_onComplete([&] { ++completions; });
    EXPECT_EQ(runner.Count(), 2u);
    runner.Advance(0.5f);
    EXPECT_EQ(runner.Count(), 0u);
    // The move comes second in order and had not been reached when the callback ended it, so not
    // even its first write happens.
    EXPECT_EQ(b.writes, 0);
    for (int i = 0; i < 5; ++i) runner.Advance(0.5f);
    EXPECT_EQ(completions, 0);
}

TEST(TweenRunner, TargetsWithoutTheNeededAccessorsAreRefused) {
    Body body;
    // Each of the two targets lacks just one accessor, a getter here and a setter below, because
    // half a pair is already enough for a refusal.
    TweenTarget scaleOnly = body.Target();
    scaleOnly.localPosition = nullptr;
    TweenTarget positionOnly = body.Target();
    positionOnly.set_localScale = nullptr;
    TweenRunner runner;
    EXPECT_THROW(runner.Scale(TweenTarget{}, {}, 1), std::invalid_argument);
    EXPECT_THROW(runner.Scale(positionOnly, {}, 1), std::invalid_argument);
    EXPECT_THROW(runner.MoveLocal(scaleOnly, {}, 1), std::invalid_argument);
    EXPECT_THROW(runner.MoveLocalY(scaleOnly, 0, 1), std::invalid_argument);
    EXPECT_THROW(runner.Value(0, 1, 1, nullptr), std::invalid_argument);
    // Only the accessors a tween uses are required, so a missing scale setter does not stop a
    // move.
    EXPECT_NO_THROW(runner.MoveLocal(positionOnly, {}, 1));
    // The one tween is the accepted move: the calls that threw left nothing behind in the runner.
    EXPECT_EQ(runner.Count(), 1u);
}

}  // namespace
}  // namespace prelude
