#pragma once
// The stand-ins of the two Android plug-ins: the web-view plug-in, which
// shows toasts (kept on an on-screen list with the time each appears) and
// opens a share sheet, and the tools plug-in, whose share sheet takes a
// title. Nothing leaves the process: toasts and share sheets are recorded
// and traced.

#include <string>
#include <vector>

namespace pc {

class AndroidRuntime;

struct ShownToast {
  std::string text;
  double requestedAt = 0;  // unscaled seconds
  double shownAt = 0;      // toasts queue: each appears when the one before has gone
  double duration = 0;
  bool OnScreenAt(double t) const { return t >= shownAt && t < shownAt + duration; }
};

struct ShareSheet {
  std::string plugin;  // the class that opened it
  std::string message;
  std::string title;
  double openedAt = 0;
};

class WebViewPlugin {
 public:
  static constexpr const char* kClass = "com.pelvorn.webviewhandler.WebViewActivity";
  static constexpr double kToastSeconds = 2.0;  // a short toast
  // The game object the plug-in sends its messages to.
  static constexpr const char* kMessageTarget = "WebViewController";

  explicit WebViewPlugin(AndroidRuntime& runtime);

  const std::vector<ShownToast>& toasts() const { return m_toasts; }
  std::vector<ShownToast> OnScreen(double unscaledTime) const;
  const std::vector<ShareSheet>& shares() const { return m_shares; }
  bool toastObjectSet() const { return m_toastObjectSet; }

  // What the Java side sends back.
  void SendOpenLink(const std::string& packageId);
  void SendExitApp();
  void SendHideWebView();

 private:
  AndroidRuntime& m_runtime;
  std::vector<ShownToast> m_toasts;
  std::vector<ShareSheet> m_shares;
  bool m_toastObjectSet = false;
};

class ToolsPlugin {
 public:
  static constexpr const char* kClass = "com.zvk.kxplugins.kxtools";

  explicit ToolsPlugin(AndroidRuntime& runtime);
  const std::vector<ShareSheet>& shares() const { return m_shares; }

 private:
  std::vector<ShareSheet> m_shares;
};

}  // namespace pc
