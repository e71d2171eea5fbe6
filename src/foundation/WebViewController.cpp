/*
 * Carries calls and messages between the game and a Java plug-in. Awake registers the message
 * handlers before it calls the plug-in for the first time, so they are in place for any reply.
 * Outgoing calls go through CallPlugin, which logs a failed result and returns normally.
 */
#include "foundation/WebViewController.h"

#include "platform/android/AndroidJava.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace pc {
namespace {

// A message that carries something other than text is handled as an empty string.
std::string TextOf(const MessageArg& arg) {
  if (const auto* s = std::get_if<std::string>(&arg)) return *s;
  return "";
}

// A fresh class handle for each call, released on the way out whatever happens.
void CallPlugin(std::string_view method, const std::string* text) {
  AndroidJavaClass plugin(WebViewController::kPluginClass);
  // Null text selects the call without arguments; an empty string is still passed as one.
  JavaCallResult r = text ? plugin.CallStatic(method, *text) : plugin.CallStatic(method);
  if (!r) Debug::LogError("WebViewController." + std::string(method) + ": " + r.error);
}

}  // namespace

void WebViewController::Awake() {
  instance = this;
  OnMessage("OpenLink", [this](const MessageArg& a) { OpenLink(TextOf(a)); });
  OnMessage("ExitApp", [this](const MessageArg& a) { ExitApp(TextOf(a)); });
  OnMessage("ambrahideWebView", [this](const MessageArg& a) { ambrahideWebView(TextOf(a)); });
  CallPlugin("SetToastObj", nullptr);
}

void WebViewController::ShowToastMsg(std::string_view msg) {
  const std::string text(msg);
  CallPlugin("ShowToastMessage", &text);
}

void WebViewController::OpenLink(const std::string& str) { Application::OpenURL("market://details?id=" + str); }

void WebViewController::ExitApp(const std::string&) { Application::Quit(); }

// Only clears the two view flags; the message text is ignored.
void WebViewController::ambrahideWebView(const std::string&) {
  showWebView = false;
  showExitView = false;
}

}  // namespace pc
