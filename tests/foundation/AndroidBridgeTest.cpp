// The toast and tools bridges over the stand-in plug-ins: what reaches the
// Java side, in which order, and how the handles are opened and released.
#include <gtest/gtest.h>

#include "FoundationTestSupport.h"
#include "ads/AdManager.h"
#include "foundation/WebViewController.h"
#include "foundation/kxtools.h"
#include "platform/android/AndroidJava.h"
#include "platform/android/Plugins.h"

using namespace pc;
using namespace pc::testing;

namespace {

constexpr const char* kWebView = WebViewPlugin::kClass;

// Texts of the toast events in the engine's trace, in the order they were recorded. This is the
// game's side of a toast; webView().toasts() is the plug-in's.
std::vector<std::string> ToastTexts(Engine& e) {
  std::vector<std::string> out;
  for (const TraceEvent& ev : EventsOf(e, "toast")) out.push_back(ev.FieldText("text"));
  return out;
}

struct Bridge : ::testing::Test {
  std::unique_ptr<Engine> e;
  void SetUp() override {
    // Cleared before the launch, so that log checks and error counts cover this test's launch and
    // not an earlier test.
    Log::Clear();
    e = LaunchGame();
    ASSERT_TRUE(StepUntilScene(*e, "MainMenu"));
  }
  // Looked up on each call instead of being stored, so it is the runtime of the present launch.
  // Use it only after LaunchGame.
  AndroidRuntime& rt() { return AndroidRuntime::current(); }
};

TEST_F(Bridge, TheBridgeRegistersWithThePluginOnceAtCreation) {
  std::vector<JavaStaticCall> calls = rt().CallsTo(kWebView, "SetToastObj");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].args.empty());
  EXPECT_TRUE(calls[0].ok);
  // Registered in frame 0, before the main menu was reached, and still the only such call once the
  // menu is up.
  EXPECT_EQ(calls[0].frame, 0);
  EXPECT_TRUE(rt().webView().toastObjectSet());
  EXPECT_EQ(rt().openHandles(), 0);
}

TEST_F(Bridge, AToastInAnotherSceneShowsThroughTheKeptBridge) {
  // The bridge was made before this scene was loaded, so the toast works only if the bridge
  // outlives the scene change. It is then checked in the plug-in, the trace and the record of Java
  // calls.
  ASSERT_TRUE(LoadAndWait(*e, "Zantorel"));
  WebViewController::ShowToastMsg("Video not ready to display, check Internet..!");
  ASSERT_EQ(rt().webView().toasts().size(), 1u);
  EXPECT_EQ(rt().webView().toasts()[0].text, "Video not ready to display, check Internet..!");
  EXPECT_EQ(ToastTexts(*e), (std::vector<std::string>{"Video not ready to display, check Internet..!"}));
  std::vector<JavaStaticCall> calls = rt().CallsTo(kWebView, "ShowToastMessage");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ArgsText(), "Video not ready to display, check Internet..!");
}

TEST_F(Bridge, TwoToastsInOneFrameReachThePluginInCallOrderAndQueueOnScreen) {
  const int opened = rt().classHandlesOpened();
  // Two different entry points, which must share one path to the plug-in for their order to hold.
  AdManager::ShowToast("first");
  WebViewController::ShowToastMsg("second");
  EXPECT_EQ(ToastTexts(*e), (std::vector<std::string>{"first", "second"}));
  const std::vector<ShownToast>& toasts = rt().webView().toasts();
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].requestedAt, toasts[1].requestedAt);
  EXPECT_DOUBLE_EQ(toasts[1].shownAt, toasts[0].shownAt + WebViewPlugin::kToastSeconds);
  // With a toast length of T, the second toast runs from T to 2T after this moment. Being on
  // screen at 2.5 s and gone at 4.5 s puts T between 1.25 and 2.25 s; a kToastSeconds outside that
  // needs other offsets here.
  const double now = toasts[0].shownAt;
  ASSERT_EQ(rt().webView().OnScreen(now).size(), 1u);
  EXPECT_EQ(rt().webView().OnScreen(now)[0].text, "first");
  EXPECT_EQ(rt().webView().OnScreen(now + 2.5)[0].text, "second");
  EXPECT_TRUE(rt().webView().OnScreen(now + 4.5).empty());
  // A fresh class handle for each toast, released straight after.
  EXPECT_EQ(rt().classHandlesOpened(), opened + 2);
  // Compares the totals since launch, so a class handle left open by anything earlier fails here
  // too.
  EXPECT_EQ(rt().classHandlesReleased(), rt().classHandlesOpened());
}

TEST_F(Bridge, AMissingPluginIsLoggedReleasesItsHandleAndTheNextToastTriesAgain) {
  rt().RemoveClass(kWebView);
  const int opened = rt().classHandlesOpened();
  WebViewController::ShowToastMsg("lost");
  WebViewController::ShowToastMsg("lost too");
  // A handle counts as opened even when its class is not found, so the failing path has to release
  // it as well.
  EXPECT_EQ(rt().classHandlesOpened(), opened + 2);
  EXPECT_EQ(rt().openHandles(), 0);
  // One error for each lost toast: the second failure is not swallowed because the first was
  // already logged.
  EXPECT_EQ(ErrorsBesidesAnalytics(), 2);
  EXPECT_TRUE(Log::Contains("ClassNotFoundException"));
  std::vector<JavaStaticCall> calls = rt().CallsTo(kWebView, "ShowToastMessage");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].ok);
  EXPECT_FALSE(calls[1].ok);

  std::vector<std::string> shown;
  JavaClassDef back;
  back.name = kWebView;
  // The new class has just this one method, taking one string. The next toast reaches it because
  // the bridge looks the class up afresh and keeps nothing from the two failures.
  back.staticMethods["ShowToastMessage"] = {
      {JavaType::String}, [&](const std::vector<JavaArg>& a) { shown.push_back(std::get<std::string>(a[0])); }};
  rt().DefineClass(std::move(back));
  WebViewController::ShowToastMsg("back");
  EXPECT_EQ(shown, (std::vector<std::string>{"back"}));
  EXPECT_TRUE(rt().CallsTo(kWebView, "ShowToastMessage").back().ok);
}

TEST_F(Bridge, CallsWithTheWrongArgumentsFailLikeAMissingMethod) {
  AndroidJavaClass plugin(kWebView);
  // The method exists but takes one string, so a number, or two strings, matches no signature.
  // Lookup goes by name and argument types together, and a mismatch comes back as a false result
  // with an error text.
  JavaCallResult wrongType = plugin.CallStatic("ShowToastMessage", 5);
  JavaCallResult wrongCount = plugin.CallStatic("ShowToastMessage", "a", "b");
  JavaCallResult missing = plugin.CallStatic("NoSuchThing");
  EXPECT_FALSE(wrongType);
  EXPECT_FALSE(wrongCount);
  EXPECT_FALSE(missing);
  EXPECT_NE(wrongType.error.find("NoSuchMethodError"), std::string::npos) << wrongType.error;
  EXPECT_NE(missing.error.find("NoSuchThing"), std::string::npos);
  // None of the failed calls got as far as showing something.
  EXPECT_TRUE(rt().webView().toasts().empty());
}

TEST_F(Bridge, Share2020MakesItsHandlesOnceAndPassesActivityMessageTitle) {
  // The launch has opened handles of its own, so only the differences from these counts matter.
  const int classes = rt().classHandlesOpened();
  const int objects = rt().objectHandlesOpened();
  kxtools::Share2020("Play this!", "Share via");
  kxtools::Share2020("Again", "Share");
  // The tools class handle, plus the player class opened once for its activity field.
  EXPECT_EQ(rt().classHandlesOpened(), classes + 2);
  EXPECT_EQ(rt().objectHandlesOpened(), objects + 1);
  // Two class handles and one object handle were opened, three in all; the player class is
  // released once its activity field is read, which leaves two.
  EXPECT_EQ(rt().openHandles(), 2) << "the class and activity handles are kept";
  std::vector<JavaStaticCall> calls = rt().CallsTo(kxtools::kPluginClass, "Share");
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].args.size(), 3u);
  // std::get throws if the argument holds another type, so this line also checks that the activity
  // is passed as an object.
  const auto& activity = std::get<JavaObjectRef>(calls[0].args[0]);
  EXPECT_EQ(activity.className, AndroidRuntime::kActivityClass);
  EXPECT_NE(activity.id, 0u);
  // The same reference in both calls shows that the activity is fetched once and reused.
  EXPECT_EQ(std::get<JavaObjectRef>(calls[1].args[0]), activity);
  EXPECT_EQ(std::get<std::string>(calls[0].args[1]), "Play this!");
  EXPECT_EQ(std::get<std::string>(calls[0].args[2]), "Share via");
  ASSERT_EQ(rt().tools().shares().size(), 2u);
  EXPECT_EQ(rt().tools().shares()[1].title, "Share");
  ASSERT_EQ(EventsOf(*e, "share").size(), 2u);
  EXPECT_EQ(EventsOf(*e, "share")[0].FieldText("message"), "Play this!");
}

// Not a Bridge test, because it needs two launches of its own. Each engine is destroyed at the end
// of its round, so handles kept from the first would belong to a runtime that is gone. Opening two
// class handles again in the second round shows they are remade.
TEST(BridgeLaunches, KeptToolHandlesOfALaunchAreMadeAgainInTheNext) {
  for (int launch = 0; launch < 2; ++launch) {
    auto e = LaunchGame();
    e->Step();
    AndroidRuntime& rt = AndroidRuntime::current();
    const int classes = rt.classHandlesOpened();
    kxtools::Share2020("m", "t");
    EXPECT_EQ(rt.classHandlesOpened(), classes + 2) << "launch " << launch;
    ASSERT_EQ(rt.CallsTo(kxtools::kPluginClass, "Share").size(), 1u);
    EXPECT_TRUE(rt.CallsTo(kxtools::kPluginClass, "Share")[0].ok) << "launch " << launch;
  }
}

TEST_F(Bridge, PluginMessagesReachTheBridgeOnTheNextFrame) {
  WebViewController& bridge = *WebViewController::instance;
  // Both flags start as true so that the hide message has something to change.
  bridge.showWebView = true;
  bridge.showExitView = true;
  rt().webView().SendOpenLink("com.example.cars");
  rt().webView().SendHideWebView();
  EXPECT_TRUE(Application::openedUrls().empty()) << "delivered on the main loop, not from inside the send";
  // One step delivers both messages. The link message carries only the package name; the bridge
  // puts the market prefix in front of it.
  e->Step();
  EXPECT_EQ(Application::openedUrls(), (std::vector<std::string>{"market://details?id=com.example.cars"}));
  EXPECT_FALSE(bridge.showWebView);
  EXPECT_FALSE(bridge.showExitView);
  // Hiding the web view must not quit the game; only the exit message below does.
  EXPECT_FALSE(Application::quitRequested());
  rt().webView().SendExitApp();
  e->Step();
  EXPECT_TRUE(Application::quitRequested());
}

TEST_F(Bridge, AMessageForAnObjectThatIsNotThereIsLogged) {
  // Two ways to miss: no object of that name, and an existing object without such a handler. Each
  // gets its own log line, and neither opens a link.
  rt().SendMessageToGame("Nobody", "OpenLink", "x");
  rt().SendMessageToGame(WebViewPlugin::kMessageTarget, "NoHandler", "x");
  e->Step();
  EXPECT_TRUE(Log::Contains("object Nobody not found"));
  EXPECT_TRUE(Log::Contains("NoHandler has no receiver"));
  EXPECT_TRUE(Application::openedUrls().empty());
}

}  // namespace
