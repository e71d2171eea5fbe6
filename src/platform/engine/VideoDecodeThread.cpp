#include "platform/engine/VideoDecodeThread.h"

#include <utility>

namespace pc {

VideoDecodeThread::VideoDecodeThread(std::unique_ptr<VideoDecoder> decoder, bool looping)
    : m_decoder(std::move(decoder)), m_looping(looping), m_thread([this] { Run(); }) {}

VideoDecodeThread::~VideoDecodeThread() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_freed.notify_all();
  m_thread.join();
}

VideoDecodeThread::Result VideoDecodeThread::Take(VideoFrame& out, bool& restarted) {
  std::unique_lock lock(m_mutex);
  m_filled.wait(lock, [this] { return m_count > 0; });
  Slot& slot = m_ring[m_head];
  restarted = false;
  if (slot.result != Result::Picture) return slot.result;  // the thread is done; the slot stays
  // Swapping hands the caller's old buffer to the thread, which reuses it at the same size.
  std::swap(out.rgba, slot.picture.rgba);
  out.width = slot.picture.width;
  out.height = slot.picture.height;
  out.seconds = slot.picture.seconds;
  restarted = slot.restarted;
  m_head = (m_head + 1) % kRing;
  --m_count;
  lock.unlock();
  m_freed.notify_one();
  return Result::Picture;
}

void VideoDecodeThread::Run() {
  while (true) {
    std::size_t tail = 0;
    {
      std::unique_lock lock(m_mutex);
      m_freed.wait(lock, [this] { return m_stop || m_count < kRing; });
      if (m_stop) return;
      tail = (m_head + m_count) % kRing;
    }
    // The slot at the tail is not the game's until it is counted, so it is filled unlocked.
    const bool more = Fill(m_ring[tail]);
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) return;
      ++m_count;
    }
    m_filled.notify_one();
    if (!more) return;
  }
}

bool VideoDecodeThread::Fill(Slot& slot) {
  slot.restarted = false;
  slot.result = Result::Picture;
  if (m_decoder->Next(slot.picture)) return true;
  if (!m_decoder->error().empty()) {
    m_error = m_decoder->error();
    slot.result = Result::Error;
    return false;
  }
  if (!m_looping.load(std::memory_order_relaxed)) {
    slot.result = Result::End;
    return false;
  }
  if (!m_decoder->Rewind() || !m_decoder->Next(slot.picture)) {
    m_error = "cannot loop (" + m_decoder->error() + ")";
    slot.result = Result::Error;
    return false;
  }
  slot.restarted = true;
  return true;
}

}  // namespace pc
