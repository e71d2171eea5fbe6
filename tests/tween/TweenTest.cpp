// The tween runner: frame order of values and callbacks, loops, from-tweens,
// scaled time, destroyed and inactive objects, bad times, sharing an object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/tween/TweenSystem.h"

using namespace pc;

namespace {

// Answers a few method names and writes what it heard, with the object's x
// at that moment.
struct Listener : Behaviour {
  // Filled in the order the callbacks arrive, so comparing the whole list checks order as well as
  // content, and a callback that comes twice or too late shows up.
  std::vector<std::string> heard;
  Listener() {
    for (const char* name : {"OnUpd", "OnDone", "OnDoneAgain"}) {
      // `name` is captured as a pointer, which stays good because it points at a string literal.
      // One handler is registered per name, so the line written says which callback was heard.
      OnMessage(name, [this, name](const MessageArg& arg) {
        std::string line = name;
        if (auto* f = std::get_if<float>(&arg)) line += "(" + Fmt(*f) + ")";
        if (auto* v = std::get_if<Vector3>(&arg)) line += "(" + Fmt(v->x) + ")";
        // The position after "@" is read while the callback runs. It tells whether the tween had
        // already written its value: "OnDone@6" on a move to 8 means the completion came before
        // the last write.
        line += "@" + Fmt(transform().position().x);
        heard.push_back(line);
      });
    }
  }
  // "%g" drops trailing zeros, so 2.0 becomes "2" and 0.25 stays "0.25", and the expected lists
  // can be written by hand.
  static std::string Fmt(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", f);
    return b;
  }
};

// Members are built in the order declared, so the engine exists before the object, its listener
// and the tween system reference are set up, and it is destroyed after them.
struct TweenTest : ::testing::Test {
  Engine engine;
  GameObject* go = GameObject::Create("Element");
  Listener* listener = go->AddComponent<Listener>();
  TweenSystem& tweens = engine.System<TweenSystem>();

  // A step of 0.25 is exact in binary, so four of them add up to exactly 1 and many tests can
  // compare floats for equality. A tween of one second needs five frames: the first shows the
  // start, the fifth the end.
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }
  float X() const { return go->transform().position().x; }
  // x after each of n frames.
  std::vector<float> XPerFrame(int n, double dt = 0.25) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
      engine.Step(dt);
      out.push_back(X());
    }
    return out;
  }
};

using Floats = std::vector<float>;

TEST_F(TweenTest, AppliesThenAdvancesAndEndsOnTheExactValue) {
  Tween::MoveTo(go).x(10).time(1).ease(Ease::linear).Start();
  // The fifth frame writes 10 and ends the tween; the sixth is there to show that the value stays.
  EXPECT_EQ(XPerFrame(6), (Floats{0, 2.5f, 5, 7.5f, 10, 10}));
  EXPECT_FALSE(Tween::IsTweening(go));
  EXPECT_EQ(tweens.count(), 0);
}

TEST_F(TweenTest, DefaultsAreOneSecondEaseOutExpoWorld) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform().setPosition({100, 0, 0});
  // With `false` the child keeps its local position, so it stands at world x 100. Heading for
  // world 110 must therefore leave local x at 10, which tells a world move from a local one.
  go->transform().SetParent(&parent->transform(), false);
  Tween::MoveTo(go).x(110).Start();
  Frames(2);  // p = 0, then 0.25
  EXPECT_NEAR(X(), 100 + 10 * Easing::Curve(Ease::easeOutExpo, 0.25f), 1e-4);
  Frames(3);
  EXPECT_FLOAT_EQ(X(), 110);
  EXPECT_FLOAT_EQ(go->transform().localPosition().x, 10);
}

TEST_F(TweenTest, OnlyTheNamedAxesAreDriven) {
  Tween::MoveTo(go).x(10).time(1).ease(Ease::linear).Start();
  Frames(2);
  // Passing X() back keeps the tween's own 2.5 while y and z change. If the tween wrote the whole
  // position instead of x alone, the 7 and -3 would be gone at the end.
  go->transform().setPosition({X(), 7, -3});  // someone else moves y and z
  Frames(3);
  EXPECT_EQ(go->transform().position(), (Vector3{10, 7, -3}));
}

TEST_F(TweenTest, UpdateEachFrameThenCompletionThenTheExactFinalValue) {
  Tween::Value(go, 0.0f, 1.0f).time(1).ease(Ease::linear).onUpdate("OnUpd").onComplete("OnDone").Start();
  Frames(6);
  // The "@0" stays throughout because a value tween does not move its object. The last update,
  // with 1, follows the completion, so a completion handler cannot count on the final update
  // having been heard.
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"OnUpd(0)@0", "OnUpd(0.25)@0", "OnUpd(0.5)@0",
                                                       "OnUpd(0.75)@0", "OnDone@0", "OnUpd(1)@0"}));
}

TEST_F(TweenTest, AMoveCompletesBeforeItsFinalPositionIsWritten) {
  Tween::MoveTo(go).x(8).time(1).ease(Ease::linear).onUpdate("OnUpd").onComplete("OnDone").Start();
  Frames(5);
  // During the move the argument and the position agree ("OnUpd(2)@2"), so the update is sent
  // after the write. The final frame sends the completion but no update, and x goes from 6 to 8
  // after it.
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"OnUpd(0)@0", "OnUpd(2)@2", "OnUpd(4)@4", "OnUpd(6)@6",
                                                       "OnDone@6"}));
  EXPECT_FLOAT_EQ(X(), 8);
}

// `x` holds the expected position after each frame, and its length also sets how many frames are
// run. `completions` is what must be heard within that many frames.
struct LoopCase {
  const char* name;
  LoopType loop;
  Floats x;
  int completions;
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, EachLegEndsAsATweenDoes) {
  const LoopCase& c = GetParam();
  Tween::MoveTo(go).x(10).time(1).ease(Ease::linear).loop(c.loop).onComplete("OnDone").Start();
  EXPECT_EQ(XPerFrame(static_cast<int>(c.x.size())), c.x);
  // A completion is heard at each leg's end, not once per round trip: the ping-pong reaches 10 on
  // frame 5 and 0 on frame 9, which makes 2.
  EXPECT_EQ(static_cast<int>(listener->heard.size()), c.completions);
  EXPECT_EQ(Tween::IsTweening(go), c.loop != LoopType::none);
}

INSTANTIATE_TEST_SUITE_P(
    Legs, TweenLoops,
    ::testing::Values(LoopCase{"none", LoopType::none, {0, 2.5f, 5, 7.5f, 10, 10, 10}, 1},
                      // The frame that writes a leg's end is the first frame of the next leg.
                      LoopCase{"loop", LoopType::loop, {0, 2.5f, 5, 7.5f, 10, 2.5f, 5, 7.5f, 10, 2.5f}, 2},
                      // The way back runs the same curve backwards.
                      LoopCase{"pingPong", LoopType::pingPong,
                               {0, 2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5}, 2}),
    [](const ::testing::TestParamInfo<LoopCase>& p) { return std::string(p.param.name); });

TEST_F(TweenTest, ALoopingLegLastsItsTimeInFrames) {
  // A 0.2 s ping-pong at 60 frames a second: a leg every 12 frames, a round trip in 24.
  Tween::ScaleTo(go).x(1.2f).y(1.2f).local().time(0.2f).ease(Ease::linear).loop(LoopType::pingPong)
      .onComplete("OnDone").Start();
  // The gaps between leg ends are what is compared, so it does not matter on which frame the first
  // one falls. Neither 0.2 nor 1/60 is exact in binary, and the rounding must not add up to a leg
  // of 11 or 13 frames.
  std::vector<int> legEnds;
  for (int frame = 1; frame <= 100; ++frame) {
    size_t before = listener->heard.size();
    engine.Step(1.0 / 60);
    if (listener->heard.size() > before) legEnds.push_back(frame);
  }
  ASSERT_GE(legEnds.size(), 6u);
  for (size_t i = 1; i < legEnds.size(); ++i) EXPECT_EQ(legEnds[i] - legEnds[i - 1], 12) << i;
}

TEST_F(TweenTest, PingPongRunsTheEaseBackwardsOnTheReturnLeg) {
  Tween::MoveTo(go).x(1).time(1).ease(Ease::easeInQuad).loop(LoopType::pingPong).Start();
  Frames(5);  // forward leg done; its last frame starts the way back
  Floats back = XPerFrame(4);
  Floats expected;
  // The way back evaluates the same curve at falling p. One frame in, p is 0.75 and x is 0.5625;
  // easing the return leg afresh would give 1 - 0.0625 = 0.9375 instead.
  for (float p : {0.75f, 0.5f, 0.25f, 0.0f}) expected.push_back(Easing::Curve(Ease::easeInQuad, p));
  for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], expected[i], 1e-6) << i;
}

TEST_F(TweenTest, FromTweensPutTheObjectOnTheStartAtOnce) {
  go->transform().setPosition({5, 5, 5});
  go->transform().setLocalScale({2, 2, 2});
  Tween::MoveFrom(go).y(-100).time(1).delay(1).Start();
  Tween::ScaleFrom(go).x(0).y(0).time(1).delay(1).Start();
  // No frame has been stepped yet, so the jump to the start must happen inside Start(), in spite
  // of the delay. Otherwise the object would show at its resting place until the delay was over.
  // Axes not named keep their values, as scale z does with 2.
  EXPECT_EQ(go->transform().position(), (Vector3{5, -100, 5}));
  EXPECT_EQ(go->transform().localScale(), (Vector3{0, 0, 2}));
  Frames(4);  // the delay
  EXPECT_EQ(go->transform().position(), (Vector3{5, -100, 5}));
  Frames(5);
  EXPECT_EQ(go->transform().position(), (Vector3{5, 5, 5}));
  EXPECT_EQ(go->transform().localScale(), (Vector3{2, 2, 2}));
}

// A page shown again before its entrance began: the entrance starts over from
// its start, and grows back to the scale the page was given meanwhile (here
// 1) or, left alone, to the scale the first entrance was heading for (here 2).
TEST_F(TweenTest, AFromAskedForAgainWhileItWaitsStartsOverFromItsStart) {
  // Both rounds use the same object and tween system. The second can start clean because the first
  // runs its entrance to the end, and the scale is set to 2 again at the top.
  for (bool movedMeanwhile : {true, false}) {
    SCOPED_TRACE(movedMeanwhile ? "scale put back to 1 meanwhile" : "left on its start");
    go->transform().setLocalScale({2, 2, 2});
    auto entrance = [&] { return Tween::ScaleFrom(go).x(0).y(0).time(1).delay(1).ease(Ease::linear).Start(); };
    TweenHandle first = entrance();
    // Half of the one second delay, so the first entrance is still waiting when the second is
    // asked for. At that point x and y read 0, and taking those as the resting scale would make
    // the page grow to nothing.
    Frames(2);
    if (movedMeanwhile) go->transform().setLocalScale({1, 1, 1});
    TweenHandle again = entrance();
    // Putting the scale back to 1 also sets z, which the entrance does not drive; left alone, z
    // keeps the 2 from the top of the round.
    const float z = movedMeanwhile ? 1 : 2;
    const float rest = movedMeanwhile ? 1 : 2;
    EXPECT_EQ(go->transform().localScale(), (Vector3{0, 0, z}));
    EXPECT_FALSE(first.running());
    EXPECT_EQ(Tween::Count(go), 1);
    Frames(4);  // the delay counts from the second request
    EXPECT_EQ(go->transform().localScale(), (Vector3{0, 0, z}));
    Frames(2);
    // Two frames past the delay show p = 0 and then 0.25, so x is 0.25 when heading for 1 and 0.5
    // when heading for 2.
    EXPECT_FLOAT_EQ(go->transform().localScale().x, rest * 0.25f);
    Frames(4);
    EXPECT_EQ(go->transform().localScale(), (Vector3{rest, rest, z}));
    EXPECT_FALSE(again.running());
  }
}

TEST_F(TweenTest, ToAndByReadTheirStartWhenTheDelayIsOver) {
  Tween::MoveBy(go).x(3).time(0.5f).delay(0.5f).ease(Ease::linear).Start();
  Frames(1);
  // Moved during the delay. A start read at the request would end at 0 + 3 = 3; read when the
  // delay is over, it ends at 100 + 3 = 103.
  go->transform().setPosition({100, 0, 0});
  Frames(5);
  EXPECT_FLOAT_EQ(X(), 103);
}

TEST_F(TweenTest, ScaleByMultipliesScaleAddAdds) {
  GameObject* other = GameObject::Create("Other");
  go->transform().setLocalScale({2, 4, 1});
  other->transform().setLocalScale({2, 4, 1});
  Tween::ScaleBy(go).x(1.5f).y(0.5f).time(0.25f).Start();
  Tween::ScaleAdd(other).x(-0.5f).y(-0.5f).time(0.25f).Start();
  Frames(3);
  // ScaleBy gives 2 * 1.5 = 3 and 4 * 0.5 = 2, while ScaleAdd gives 2 - 0.5 = 1.5 and 4 - 0.5 =
  // 3.5. The z axis is not named and stays 1 in both.
  EXPECT_EQ(go->transform().localScale(), (Vector3{3, 2, 1}));
  EXPECT_EQ(other->transform().localScale(), (Vector3{1.5f, 3.5f, 1}));
}

TEST_F(TweenTest, RotateToTurnsTheShortWayRound) {
  go->transform().setEulerAngles({0, 350, 0});
  Tween::RotateTo(go).y(10).time(1).ease(Ease::linear).Start();
  Frames(3);  // halfway: through 0, not through 180
  float y = go->transform().eulerAngles().y;
  // Halfway from 350 to 10 lies on the seam, where rounding may give a hair above 0 or a hair
  // below 360. Taking the smaller distance accepts both; the long way round would be at 180.
  EXPECT_NEAR(std::fmin(y, 360 - y), 0, 1e-3);
  Frames(3);
  EXPECT_NEAR(go->transform().eulerAngles().y, 10, 1e-3);
}

TEST_F(TweenTest, PunchSwingsAroundTheStartAndEndsOnIt) {
  go->transform().setLocalScale({1, 1, 1});
  Tween::PunchScale(go).y(1).time(0.2f).ease(Ease::linear).Start();  // the ease does not apply
  // Steps of 0.05 over 0.2 seconds give these four values of p, starting from 0. The amplitude is
  // 1, so the expected y is the start plus the bare punch curve. The fifth step ends the tween
  // exactly on the start.
  for (float p : {0.0f, 0.25f, 0.5f, 0.75f}) {
    engine.Step(0.05);
    EXPECT_NEAR(go->transform().localScale().y, 1 + Easing::Curve(Ease::punch, p), 1e-5) << p;
    EXPECT_FLOAT_EQ(go->transform().localScale().x, 1);
  }
  engine.Step(0.05);
  EXPECT_EQ(go->transform().localScale(), Vector3::one());
}

TEST_F(TweenTest, ShakeStaysWithinAShrinkingReachAndEndsOnTheStart) {
  go->transform().setPosition({10, 20, 30});
  Tween::ShakePosition(go).x(1.5f).y(1.5f).time(1).Start();
  bool moved = false;
  for (int i = 0; i < 10; ++i) {
    engine.Step(0.1);
    // Frame i shows p = 0.1 * i, so the permitted reach falls from 1.5 on the first frame to 0.15
    // on the tenth. The small addition allows for float rounding.
    float reach = 1.5f * (1 - 0.1f * static_cast<float>(i)) + 1e-5f;
    Vector3 p = go->transform().position();
    EXPECT_LE(std::fabs(p.x - 10), reach) << i;
    EXPECT_LE(std::fabs(p.y - 20), reach) << i;
    EXPECT_FLOAT_EQ(p.z, 30);
    moved |= p.x != 10;
  }
  // Without this check, a shake that stood still would pass all the bounds above.
  EXPECT_TRUE(moved);
  engine.Step(0.1);
  EXPECT_EQ(go->transform().position(), (Vector3{10, 20, 30}));
}

TEST_F(TweenTest, PathPassesThroughEveryPointAndEndsOnTheLast) {
  const Vector3 points[] = {{10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  Tween::MovePath(go, points).time(3).ease(Ease::linear).Start();
  // The first frame shows the object's own place, from which the path sets out. Three points make
  // three segments, so each further second, four frames, ends on the next point.
  Frames(1);
  for (const Vector3& p : points) {
    Frames(4);  // a segment a second
    EXPECT_NEAR(Vector3::Distance(go->transform().position(), p), 0, 1e-4);
  }
  EXPECT_EQ(go->transform().position(), points[2]);
  EXPECT_FALSE(Tween::IsTweening(go));
}

struct ScaleCase {
  float timeScale;
  int framesToFinish;  // frames of 0.25 s real time
};

class TweenTimeScale : public TweenTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(TweenTimeScale, TweensRunOnScaledTime) {
  Time::setTimeScale(GetParam().timeScale);
  Tween::MoveTo(go).x(10).time(0.6f).delay(0.3f).ease(Ease::linear).Start();
  int frames = 0;
  // The exact comparison with 10 works because a tween ends on its exact final value. The cap of
  // 100 stops the loop at time scale 0, where x does not get there, and is the count expected for
  // that case.
  while (X() != 10 && frames < 100) {
    engine.Step(0.25);
    ++frames;
  }
  EXPECT_EQ(frames, GetParam().framesToFinish);
}

// Delay 0.3 then 0.6 of scaled time. At scale 1 (0.25 a frame) the delay
// ends inside the second frame and the rest of that frame counts: 5 frames.
// At 0.6 each frame is 0.15: 2 for the delay, 4 moving, 1 to finish.
INSTANTIATE_TEST_SUITE_P(Scales, TweenTimeScale,
                         ::testing::Values(ScaleCase{1.0f, 5}, ScaleCase{0.6f, 7}, ScaleCase{0.0f, 100}));

TEST_F(TweenTest, TimeScaleZeroFreezesAMoveWhereItIs) {
  Tween::MoveTo(go).x(10).time(1).ease(Ease::linear).Start();
  Frames(3);
  Time::setTimeScale(0);
  Frames(20);  // the first of them still shows where the last frame's time led
  // The three frames before the freeze showed 0, 2.5 and 5. The time of the third had already been
  // added, so the first frozen frame writes 7.5 and the rest repeat it.
  EXPECT_FLOAT_EQ(X(), 7.5f);
  EXPECT_TRUE(Tween::IsTweening(go));
  Time::setTimeScale(1);
  Frames(3);
  EXPECT_FLOAT_EQ(X(), 10);
}

TEST_F(TweenTest, ATweenOfADestroyedObjectIsDroppedWithoutACallback) {
  GameObject* observer = GameObject::Create("Observer");
  auto* watcher = observer->AddComponent<Listener>();
  // The callbacks go to an observer that outlives `go`. Were they sent to `go` itself, silence
  // could just mean that the receiver was gone, not that the tween was dropped.
  Tween::MoveTo(go).x(10).time(1).onUpdate("OnUpd").onUpdateTarget(observer).onComplete("OnDone")
      .onCompleteTarget(observer).Start();
  bool typedCalled = false;
  Tween::Value(go, 0.0f, 1.0f).time(1).onComplete([&] { typedCalled = true; }).Start();
  Frames(2);
  Destroy(go);
  Frames(6);
  // Two updates from the frames before Destroy and one from the frame in which the object goes; no
  // completion follows.
  EXPECT_EQ(watcher->heard.size(), 3u);  // the object lives to the end of the frame it was destroyed in
  EXPECT_FALSE(typedCalled);
  EXPECT_EQ(tweens.count(), 0);
}

TEST_F(TweenTest, ANullOrDestroyedTargetStartsNothing) {
  Ref<GameObject> gone = GameObject::Create("Gone");
  Destroy(gone.get());
  // The reference turns null once the frame of the destruction has ended, so this step is needed
  // before the pointer handed to MoveTo below is null.
  Frames(1);
  ASSERT_EQ(gone, nullptr);
  TweenHandle h = Tween::MoveTo(gone.get()).x(1).Start();
  EXPECT_FALSE(h.running());
  EXPECT_EQ(tweens.count(), 0);
}

TEST_F(TweenTest, ATimeOfZeroOrLessEndsAtTheNextFrameOnTheFinalValue) {
  for (float t : {0.0f, -2.0f}) {
    go->transform().setPosition({});
    listener->heard.clear();
    // Ping-pong is asked for on purpose: a leg without length must end the tween after one
    // completion instead of looping on. The completion is heard at x = 0, before the 5 is written,
    // just as with a normal duration.
    Tween::MoveTo(go).x(5).time(t).loop(LoopType::pingPong).onComplete("OnDone").Start();
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(X(), 5) << t;
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"OnDone@0"})) << t;
    EXPECT_FALSE(Tween::IsTweening(go)) << t;
  }
}

TEST_F(TweenTest, ANameNobodyAnswersIsIgnored) {
  Log::Clear();
  Tween::MoveTo(go).x(1).time(0.25f).onUpdate("Nobody").onComplete("NobodyEither").Start();
  Frames(3);
  EXPECT_FLOAT_EQ(X(), 1);
  EXPECT_EQ(Log::Count(LogLevel::Error), 0);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0);
}

TEST_F(TweenTest, TypedCallbacksAndAValueWithoutObject) {
  std::vector<float> seen;
  int done = 0;
  // Unlike a move, a value tween accepts a null object, since its result goes to the callback. The
  // lambdas capture locals by reference, so the tween has to finish before this test returns.
  TweenHandle h = Tween::Value(nullptr, 2.0f, 4.0f).time(0.5f).ease(Ease::linear)
                      .onUpdate([&](float v) { seen.push_back(v); })
                      .onComplete([&] { ++done; })
                      .Start();
  EXPECT_TRUE(h.running());
  Frames(4);
  EXPECT_EQ(seen, (Floats{2, 3, 4}));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(h.running());
}

TEST_F(TweenTest, AFailingCallbackIsLoggedAndTheTweenGoesOn) {
  Log::Clear();
  int updates = 0;
  Tween::Value(go, 0.0f, 1.0f).time(1).onUpdate([&](float) {
    ++updates;
    throw std::runtime_error("label gone");
  }).Start();
  Frames(5);
  // Five frames show p = 0, 0.25, 0.5, 0.75 and 1, and each update throws. Reaching 5 shows that a
  // throw neither ends the tween nor escapes from the engine's step.
  EXPECT_EQ(updates, 5);
  EXPECT_TRUE(Log::Contains("label gone"));
}

TEST_F(TweenTest, IsTweeningCoversTheDelayAndStopLeavesTheObjectWhereItIs) {
  Tween::MoveTo(go).x(10).time(1).delay(0.5f).ease(Ease::linear).onComplete("OnDone").Start();
  EXPECT_TRUE(Tween::IsTweening(go));
  Frames(4);
  // Two frames go to the delay, the third shows p = 0 and the fourth p = 0.25. Stopping there
  // neither jumps to 10 nor sends the completion.
  EXPECT_FLOAT_EQ(X(), 2.5f);
  Tween::Stop(go);
  EXPECT_FALSE(Tween::IsTweening(go));
  Frames(6);
  EXPECT_FLOAT_EQ(X(), 2.5f);
  EXPECT_TRUE(listener->heard.empty());
}

TEST_F(TweenTest, AFromStartedMidwayTakesItsAxesAtOnce) {
  Tween::MoveTo(go).x(10).y(4).time(1).ease(Ease::linear).Start();
  Frames(2);
  // After two frames the object is at x 2.5, y 1. The from-tween takes that 2.5 as its goal and
  // jumps to -5, and from then on the older tween drives y alone, reaching 3 two frames later. A
  // delayed MoveTo, in contrast, leaves the older tween its axis until the delay is over.
  Tween::MoveFrom(go).x(-5).time(1).delay(0.5f).ease(Ease::linear).Start();
  EXPECT_FLOAT_EQ(X(), -5);
  Frames(2);  // its delay: the older tween no longer writes x
  EXPECT_FLOAT_EQ(X(), -5);
  EXPECT_FLOAT_EQ(go->transform().position().y, 3);
  Frames(8);
  EXPECT_FLOAT_EQ(X(), 2.5f);
  EXPECT_FLOAT_EQ(go->transform().position().y, 4);
}

TEST_F(TweenTest, StoppingInsideItsOwnCompletionSkipsTheFinalValue) {
  Tween::MoveTo(go).x(10).time(0.5f).ease(Ease::linear).onComplete([this] { Tween::Stop(go); }).Start();
  Frames(3);
  // The frames show 0, then 5, then the completion. The runner has to notice after the callback
  // that the tween was stopped, or it would still write 10.
  EXPECT_FLOAT_EQ(X(), 5);
}

TEST_F(TweenTest, AnInactiveObjectPausesItsTweens) {
  Tween::MoveTo(go).x(10).time(1).ease(Ease::linear).Start();
  Frames(3);
  go->SetActive(false);
  Frames(10);
  // Stays at 5, where the third frame left it: an inactive object does not even get the 7.5 that
  // was due next. Once active again it goes on with 7.5 and then 10.
  EXPECT_FLOAT_EQ(X(), 5);
  go->SetActive(true);
  Frames(3);
  EXPECT_FLOAT_EQ(X(), 10);
}

TEST_F(TweenTest, ANewerTweenTakesTheAxesItDrives) {
  Tween::MoveTo(go).x(10).time(2).ease(Ease::linear).onComplete("OnDone").Start();
  Tween::MoveTo(go).y(4).time(2).ease(Ease::linear).Start();
  Frames(2);
  Tween::MoveTo(go).x(-10).time(1).delay(0.5f).ease(Ease::linear).Start();
  Frames(2);
  EXPECT_EQ(Tween::Count(go), 3);  // the newer waits: the older still drives x
  // The older tween covers 10 in 2 seconds, 1.25 a frame, so its fourth frame shows 3.75.
  EXPECT_FLOAT_EQ(X(), 3.75f);
  Frames(1);
  EXPECT_EQ(Tween::Count(go), 2);  // it began: the older x tween ended, silently
  // In this frame the older tween still writes its halfway value of 5, and the newer one sets out
  // from there, so x does not jump at the handover.
  EXPECT_FLOAT_EQ(X(), 5);
  Frames(5);
  EXPECT_FLOAT_EQ(X(), -10);
  EXPECT_FLOAT_EQ(go->transform().position().y, 4);
  EXPECT_TRUE(listener->heard.empty());
}

TEST_F(TweenTest, ATakenOverShakeGivesItsAxesBackFirst) {
  go->transform().setPosition({10, 0, 0});
  Tween::ShakePosition(go).x(2).time(1).Start();
  Frames(2);
  Tween::MoveBy(go).x(1).time(0.25f).Start();
  Frames(3);
  // MoveBy must add its 1 to the resting 10, not to wherever the shake happened to be. From a
  // shaken 10.8, for example, it would end on 11.8 and leave the object displaced for good.
  EXPECT_FLOAT_EQ(X(), 11);
}

TEST_F(TweenTest, AnEqualRequestIsNotStartedTwice) {
  auto pulse = [&] {
    return Tween::ScaleBy(go).x(1.1f).y(1.1f).local().time(0.2f).loop(LoopType::pingPong).Start();
  };
  TweenHandle first = pulse();
  Frames(1);
  TweenHandle second = pulse();
  // An equal request returns the handle of the running tween, so repeating a pulse does not stack
  // a second one on a scale already in motion.
  EXPECT_EQ(first, second);
  EXPECT_EQ(Tween::Count(go), 1);
  Tween::ScaleBy(go).x(1.2f).y(1.1f).local().time(0.2f).loop(LoopType::pingPong).Start();
  // A different x makes it a new request. No frame has run since, so the new tween has not yet
  // taken the axes over and both are counted.
  EXPECT_EQ(Tween::Count(go), 2);
}

TEST_F(TweenTest, WhatACompletionStartsRunsFromTheNextFrame) {
  // The hint that slides in again and again, restarting from its completion.
  int cycles = 0;
  std::function<void()> again = [&] {
    ++cycles;
    // A from-tween heads for the place it finds the object at. On completion x is still 2.5, so
    // without this reset the next slide would end at 2.5 instead of 0.
    go->transform().setPosition({});
    Tween::MoveFrom(go).x(5).time(0.5f).ease(Ease::linear).onComplete(again).Start();
  };
  Tween::MoveFrom(go).x(5).time(0.5f).ease(Ease::linear).onComplete(again).Start();
  Frames(3);
  EXPECT_EQ(cycles, 1);
  EXPECT_FLOAT_EQ(X(), 5);  // the restart's jump stands: the ending tween lost x to it
  engine.Step(0.25);
  EXPECT_FLOAT_EQ(X(), 5);
  Frames(30);
  // 3 + 1 + 30 = 34 frames have run, and a completion came on each third one, up to frame 33,
  // which makes 11.
  EXPECT_EQ(cycles, 11);  // one cycle every three frames from then on
}

TEST_F(TweenTest, AStaleHandleNeverStopsTheTweenThatReusedItsCell) {
  TweenHandle old = Tween::MoveTo(go).x(1).time(0.25f).Start();
  Frames(3);
  EXPECT_FALSE(old.running());
  TweenHandle fresh = Tween::MoveTo(go).x(2).time(1).Start();
  // The first tween has ended, so its handle must do nothing here, even if the new tween now
  // occupies the same storage.
  old.Stop();
  EXPECT_TRUE(fresh.running());
}

TEST_F(TweenTest, ManyObjectsKeepTheirOwnTweens) {
  std::vector<GameObject*> objects;
  for (int i = 0; i < 600; ++i) {
    objects.push_back(GameObject::Create("o" + std::to_string(i)));
    // Durations of 1, 1.25 and 1.5 seconds make the tweens end on different frames, so some are
    // removed while others go on. The longest needs seven frames, within the eight run below.
    Tween::MoveTo(objects.back()).x(static_cast<float>(i)).time(1 + (i % 3) * 0.25f).ease(Ease::linear).Start();
  }
  // Stopped before any frame has run, so the objects with even numbers must still be at 0 at the
  // end, while the odd ones reach their own number.
  for (int i = 0; i < 600; i += 2) Tween::Stop(objects[static_cast<size_t>(i)]);
  EXPECT_EQ(tweens.count(), 300);
  for (int i = 0; i < 600; ++i) EXPECT_EQ(Tween::IsTweening(objects[static_cast<size_t>(i)]), i % 2 == 1) << i;
  Frames(8);
  for (int i = 0; i < 600; ++i) {
    EXPECT_FLOAT_EQ(objects[static_cast<size_t>(i)]->transform().position().x, i % 2 ? static_cast<float>(i) : 0)
        << i;
  }
  EXPECT_EQ(tweens.count(), 0);
}

}  // namespace
