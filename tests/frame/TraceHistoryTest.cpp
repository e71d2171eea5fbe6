// The trace keeps its events in reused blocks: recording one allocates
// nothing once the trace is made, however long the run, and what is kept
// stays right after the caller's texts are gone and the oldest have dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/engine/Trace.h"
#include "platform/engine/TraceHistory.h"
#include "support/MallocCounter.h"

namespace pc::testing {
namespace {

TEST(TraceHistoryTest, KeepsItsOwnCopiesOfTheNewestEvents) {
  TraceHistory history({100, 2 * TraceHistory::kBlockBytes});
  const std::string outsized(100 << 10, 'x');  // larger than a block
  char text[32];
  for (int i = 0; i < 5000; ++i) {
    std::snprintf(text, sizeof text, "clip-%d", i);
    const TraceField fields[] = {{"clip", std::string_view(text)}, {"n", i}, {"long", i == 4990 ? outsized : ""}};
    history.Add(TraceEvent{i, i / 60.0, i % 2 ? "sound" : "video", fields});
    std::snprintf(text, sizeof text, "overwritten");
  }
  const auto& kept = history.events();
  ASSERT_LE(kept.size(), 100u);
  ASSERT_GE(kept.size(), 10u);
  EXPECT_EQ(history.dropped() + kept.size(), 5000u);
  for (size_t k = 0; k < kept.size(); ++k) {
    const int i = static_cast<int>(5000 - kept.size() + k);
    EXPECT_EQ(kept[k].frame, i);
    EXPECT_EQ(kept[k].kind, i % 2 ? "sound" : "video");
    EXPECT_EQ(kept[k].FieldText("clip"), "clip-" + std::to_string(i));
    EXPECT_EQ(kept[k].FieldText("n"), std::to_string(i));
    EXPECT_EQ(kept[k].FieldText("long").size(), i == 4990 ? outsized.size() : 0u);
  }
}

TEST(TraceHistoryTest, AnUnboundedHistoryKeepsEverything) {
  TraceHistory history({});
  const std::string text(300, 't');
  for (int i = 0; i < 2000; ++i) {
    const TraceField fields[] = {{"text", text}, {"i", i}};
    history.Add(TraceEvent{i, 0, "log", fields});
  }
  ASSERT_EQ(history.events().size(), 2000u);
  EXPECT_EQ(history.events().front().FieldText("i"), "0");
  EXPECT_EQ(history.events()[1234].FieldText("text"), text);
}

// Past the count it keeps and through its blocks twice over, with a sink
// writing both lines into a buffer it keeps, as `policecar run` does.
TEST(TraceHistoryTest, RecordingAllocatesNothingOnceTheTraceIsMade) {
  Trace trace;
  std::string line;
  line.reserve(512);
  size_t written = 0;
  trace.AddSink([&](const TraceEvent& e) {
    line.clear();
    Trace::AppendText(line, e);
    Trace::AppendJson(line, e);
    written += line.size();
  });
  const std::string object = "World/Level/Hazards/RollingBarrelNumberSeven";
  MallocCounter::WatchThisThread();
  const uint64_t before = MallocCounter::watched();
  const size_t events = 3 * Trace::kCapacity;
  for (size_t i = 0; i < events; ++i) {
    trace.Emit("sound", {{"clip", "warningbeep"}, {"object", object}, {"volume", 0.75}, {"n", static_cast<int64_t>(i)}});
  }
  EXPECT_EQ(MallocCounter::watched() - before, 0u);
  EXPECT_EQ(trace.emitted(), events);
  EXPECT_GT(written, events * 100);
  ASSERT_FALSE(trace.events().empty());
  EXPECT_EQ(trace.events().back().FieldText("n"), std::to_string(events - 1));
  EXPECT_EQ(trace.events().back().FieldText("object"), object);
}

}  // namespace
}  // namespace pc::testing
