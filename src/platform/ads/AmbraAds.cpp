/*
 * Keeps the second network's listeners and hands each event to them in the order they were added.
 * An event is one struct whose kind decides which listener method is called and which fields are
 * read. The same kind also selects the wording when an event is described as text.
 */
#include "platform/ads/AmbraAds.h"

#include <algorithm>

namespace pc {

const char* ToString(ShowResult result) {
  switch (result) {
    case ShowResult::Failed: return "failed";
    case ShowResult::Skipped: return "skipped";
    case ShowResult::Finished: return "finished";
  }
  return "failed";
}

const char* ToString(AmbraAdsEventKind kind) {
  switch (kind) {
    case AmbraAdsEventKind::Ready: return "OnAmbraAdsReady";
    case AmbraAdsEventKind::DidError: return "OnAmbraAdsDidError";
    case AmbraAdsEventKind::DidStart: return "OnAmbraAdsDidStart";
    case AmbraAdsEventKind::DidFinish: return "OnAmbraAdsDidFinish";
  }
  return "unknown";
}

std::string Describe(const AmbraAdsEvent& e) {
  switch (e.kind) {
    case AmbraAdsEventKind::Ready: return "second network ready: " + e.placementId;
    case AmbraAdsEventKind::DidError: return "second network error: " + e.message;
    case AmbraAdsEventKind::DidStart: return "second network started " + e.placementId;
    case AmbraAdsEventKind::DidFinish:
      return "second network finished " + e.placementId + " (" + ToString(e.result) + ")";
  }
  return "second network event";
}

void AmbraAds::AddListener(AmbraAdsListener* listener) {
  // Null and repeated pointers are not stored, so Dispatch can call through each entry unchecked
  // and a listener hears an event once.
  if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
    m_listeners.push_back(listener);
  }
  // Runs on every call, even when the list did not change, so it can receive null or an already
  // listed listener.
  OnListenerAdded(listener);
}

// Matches by pointer; an unlisted one changes nothing, and the listener itself is not deleted.
void AmbraAds::RemoveListener(AmbraAdsListener* listener) { std::erase(m_listeners, listener); }

void AmbraAds::Dispatch(const AmbraAdsEvent& e) {
  // The walk uses a copy because a listener may add or remove others, which would invalidate
  // iterators into the member list. If A adds C during an event, C first hears the next one.
  const auto listeners = m_listeners;
  for (AmbraAdsListener* listener : listeners) {
    // A listener removed by an earlier one in this walk is not called.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) continue;
    switch (e.kind) {
      case AmbraAdsEventKind::Ready: listener->OnAmbraAdsReady(e.placementId); break;
      case AmbraAdsEventKind::DidError: listener->OnAmbraAdsDidError(e.message); break;
      case AmbraAdsEventKind::DidStart: listener->OnAmbraAdsDidStart(e.placementId); break;
      case AmbraAdsEventKind::DidFinish: listener->OnAmbraAdsDidFinish(e.placementId, e.result); break;
    }
  }
}

}  // namespace pc
