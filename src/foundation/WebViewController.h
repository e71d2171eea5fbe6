#pragma once
// The toast bridge: every toast of the game goes through the web-view
// plug-in from here, and the plug-in's messages (store link, exit, web view
// hidden) come back here.

#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace pc {

class WebViewController : public Behaviour {
 public:
  const char* typeName() const override { return "WebViewController"; }
  static constexpr const char* kPluginClass = "com.pelvorn.webviewhandler.WebViewActivity";

  static inline Ref<WebViewController> instance;
  bool showWebView = false;
  bool showExitView = false;

  void Awake() override;

  // The caller carries on at once; a plug-in fault is logged, never passed on.
  static void ShowToastMsg(std::string_view msg);

  // Messages of the plug-in.
  void OpenLink(const std::string& str);
  void ExitApp(const std::string& str);
  void ambrahideWebView(const std::string& str);
};

}  // namespace pc
