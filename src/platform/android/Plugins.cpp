/*
 * Registers the Java classes of two plug-ins with the runtime and supplies the bodies of their
 * static methods. The bodies append toasts and share sheets to the plug-in's own lists and trace
 * them, while the Send functions queue messages to the game object. The bodies capture the
 * plug-in's this pointer, so a plug-in must outlive the calls made into its class.
 */
#include "platform/android/Plugins.h"

#include <algorithm>

#include "platform/android/AndroidJava.h"
#include "platform/engine/Time.h"
#include "platform/engine/Trace.h"

namespace pc {
namespace {

double Now() { return Engine::exists() ? static_cast<double>(Time::realtimeSinceStartup()) : 0.0; }

// std::get throws for another type; CallStatic has matched the arguments against the declared
// parameters before a body runs.
const std::string& Text(const JavaArg& a) { return std::get<std::string>(a); }

}  // namespace

WebViewPlugin::WebViewPlugin(AndroidRuntime& runtime) : m_runtime(runtime) {
  JavaClassDef def;
  def.name = kClass;
  def.staticMethods["SetToastObj"] = {{}, [this](const std::vector<JavaArg>&) { m_toastObjectSet = true; }};
  def.staticMethods["ShowToastMessage"] = {{JavaType::String}, [this](const std::vector<JavaArg>& args) {
                                             double now = Now();
                                             double shownAt = now;
                                             if (!m_toasts.empty()) {
                                               const ShownToast& last = m_toasts.back();
                                               // A toast waits for the last one to end. With
                                               // 2-second toasts, requests at 10.0 and 10.5 are
                                               // shown at 10.0 and 12.0, and one at 20.0 is shown
                                               // at once.
                                               shownAt = std::max(now, last.shownAt + last.duration);
                                             }
                                             m_toasts.push_back({Text(args[0]), now, shownAt, kToastSeconds});
                                             Trace::Record("toast", {{"text", Text(args[0])}});
                                           }};
  def.staticMethods["shareIt"] = {{JavaType::String}, [this](const std::vector<JavaArg>& args) {
                                    m_shares.push_back({kClass, Text(args[0]), "", Now()});
                                    Trace::Record("share", {{"plugin", "webview"}, {"message", Text(args[0])}});
                                  }};
  runtime.DefineClass(std::move(def));
}

std::vector<ShownToast> WebViewPlugin::OnScreen(double unscaledTime) const {
  std::vector<ShownToast> out;
  for (const ShownToast& t : m_toasts) {
    if (t.OnScreenAt(unscaledTime)) out.push_back(t);
  }
  return out;
}

void WebViewPlugin::SendOpenLink(const std::string& packageId) {
  m_runtime.SendMessageToGame(kMessageTarget, "OpenLink", packageId);
}
void WebViewPlugin::SendExitApp() { m_runtime.SendMessageToGame(kMessageTarget, "ExitApp", ""); }
void WebViewPlugin::SendHideWebView() { m_runtime.SendMessageToGame(kMessageTarget, "ambrahideWebView", ""); }

ToolsPlugin::ToolsPlugin(AndroidRuntime& runtime) {
  JavaClassDef def;
  def.name = kClass;
  def.staticMethods["Share"] = {{JavaType::Object, JavaType::String, JavaType::String},
                                [this](const std::vector<JavaArg>& args) {
                                  // args[0], the Java object, is not used; message and title
                                  // follow it.
                                  m_shares.push_back({kClass, Text(args[1]), Text(args[2]), Now()});
                                  Trace::Record("share", {{"plugin", "tools"}, {"message", Text(args[1])},
                                                          {"title", Text(args[2])}});
                                }};
  runtime.DefineClass(std::move(def));
}

}  // namespace pc
