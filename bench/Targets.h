#pragma once
// The targets of a benchmark program, so a person or a script running it
// sees a miss: after the table it prints each target with the figure it got,
// and exits 1 when one was missed or a benchmark stopped with an error.
// A figure is the median when the runs are repeated (--benchmark_repetitions),
// otherwise the single run's.
//
//   int main(int argc, char** argv) {
//     return pc::bench::RunWithTargets(argc, argv, {{"BM_Frame/pending:0", "time", 20},
//                                                   pc::bench::AtLeast("BM_Run", "frames_per_s", 10000)});
//   }

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pc::bench {

struct Target {
  std::string run;     // function and arguments as the table names them, without suffixes: "BM_Frame/pending:0"
  std::string figure;  // "time" (real time per iteration, in the run's unit) or a counter's name
  double bound;        // the figure may not be larger (or, with atLeast, smaller)
  // When set: the figure divided by the same figure of this run (a flat cost per object).
  std::string relativeTo{};
  bool atLeast = false;
};

// A rate the figure may not fall below (frames a second, game seconds a wall second).
inline Target AtLeast(std::string run, std::string figure, double least) {
  return {std::move(run), std::move(figure), least, {}, true};
}

namespace detail {

// Remembers each run's figures while the console prints them.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double time = 0;
    std::string unit;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      if (r.error_occurred) {
        errors[name] = r.error_message;
        continue;
      }
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
      if (!median && !single) continue;
      Figures& f = figures[name];
      f.time = r.GetAdjustedRealTime();
      f.unit = benchmark::GetTimeUnitString(r.time_unit);
      for (const auto& [key, counter] : r.counters) f.counters[key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const double* Find(const std::string& run, const std::string& figure) const {
    auto it = figures.find(run);
    if (it == figures.end()) return nullptr;
    if (figure == "time") return &it->second.time;
    auto c = it->second.counters.find(figure);
    return c == it->second.counters.end() ? nullptr : &c->second;
  }

  std::map<std::string, Figures> figures;
  std::map<std::string, std::string> errors;
};

}  // namespace detail

inline int RunWithTargets(int argc, char** argv, const std::vector<Target>& targets) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  detail::FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  int missed = 0;
  int checked = 0;
  for (const auto& [run, message] : reporter.errors) std::printf("FAILED  %s: %s\n", run.c_str(), message.c_str());
  for (const Target& t : targets) {
    const double* value = reporter.Find(t.run, t.figure);
    if (!value) continue;  // filtered out or failed (reported above)
    double figure = *value;
    std::string what = t.run + " " + t.figure;
    if (!t.relativeTo.empty()) {
      const double* base = reporter.Find(t.relativeTo, t.figure);
      if (!base) continue;
      figure = *base != 0 ? figure / *base : (figure == 0 ? 1 : 1e300);
      what += " / " + t.relativeTo;
    } else if (t.figure == "time") {
      what += " (" + reporter.figures[t.run].unit + ")";
    }
    ++checked;
    const bool met = t.atLeast ? figure >= t.bound : figure <= t.bound;
    missed += !met;
    std::printf("%s  %s = %.4g, target %s %.4g\n", met ? "met   " : "MISSED", what.c_str(), figure,
                t.atLeast ? ">=" : "<=", t.bound);
  }
  if (missed > 0 || !reporter.errors.empty()) {
    std::printf("%d of %d targets missed, %zu benchmarks failed\n", missed, checked, reporter.errors.size());
    return 1;
  }
  std::printf("all %d targets met\n", checked);
  return 0;
}

}  // namespace pc::bench
