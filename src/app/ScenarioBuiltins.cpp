// The scenario verbs that need only the engine: time, taps, keys, focus,
// relaunch, dump, and the expectations on prefs, scene, objects, toasts,
// analytics events, the trace and the log.

#include <ostream>
#include <string_view>

#include "app/GameHost.h"
#include "app/ScenarioCommands.h"
#include "app/TreeDump.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/Widgets.h"

namespace pc {
namespace {

using Args = std::vector<std::string>;

// The optional FIELD=VALUE after the kind of `expect trace KIND ...`.
struct TraceFilter {
  // An empty field means that no filter was given and events of the kind all count.
  std::string field, value;
  size_t next = 1;  // where the comparison starts

  // For the words ad action=show >= 2, a[1] gives field action and value show, and the comparison
  // starts at word 2. For ad >= 2, a[1] also has an '=' past its start, but its first character is
  // an operator's sign, so there is no filter and next stays 1.
  static TraceFilter Of(const Args& a) {
    TraceFilter f;
    if (a.size() < 2) return f;
    const size_t eq = a[1].find('=');
    // An operator (==, !=, <=, >=) starts with its sign; a filter with a field name.
    if (eq == std::string::npos || eq == 0 || std::string_view("=!<>").find(a[1].front()) != std::string_view::npos) return f;
    // Split at the first '=', so a value may hold more of them: text=a=b looks for a=b in the
    // field text.
    f.field = a[1].substr(0, eq);
    f.value = a[1].substr(eq + 1);
    f.next = 2;
    return f;
  }
};

// Returns the reason the word count is wrong, or an empty string when it is right, as the checks
// do. Three words where one is due give "takes 1 word after it, not 3".
std::string Count(const Args& a, size_t n) {
  if (a.size() == n) return {};
  if (n == 0) return "takes no words after it";
  return "takes " + std::to_string(n) + (n == 1 ? " word" : " words") + " after it, not " + std::to_string(a.size());
}

// The operator must be at index at and the value right after it, as the last word. The size is
// tested first, which makes the two reads below it valid.
std::string CheckBool(const Args& a, size_t at) {
  if (a.size() != at + 2) return "expects == true or == false";
  if (a[at] != "==" && a[at] != "!=") return "compares with == or !=, not '" + a[at] + "'";
  if (a[at + 1] != "true" && a[at + 1] != "false") return "expects true or false, not '" + a[at + 1] + "'";
  return {};
}

// Needs words that CheckBool accepted with the same at: an operator other than == is taken as !=,
// and a value other than true as false. With != true and seen false, it holds.
bool BoolHolds(const Args& a, size_t at, bool seen) {
  bool want = a[at + 1] == "true";
  return a[at] == "==" ? seen == want : seen != want;
}

// The object a line names, or the failure that says what is near.
GameObject* Locate(ScenarioContext& ctx, const std::string& path, const std::string& expected, StepResult& fail) {
  // Fills fail only when it returns null, so a caller returns fail in that case and otherwise
  // leaves it alone.
  GameObject* go = ctx.engine().FindPath(path);
  if (!go) fail = StepResult::Fail(expected, DescribeMissingPath(ctx.engine(), path));
  return go;
}

// A day of game time in one line is more than any scenario needs; more is a typo.
constexpr int kMaxWaitSeconds = 24 * 3600;
constexpr int64_t kMaxFrames = 10'000'000;

// Each verb comes with its usage, a check and a run. The check gets the words after the verb while
// the scenario is parsed and returns an empty string to accept them; the run gets the same words
// later and reads them without testing again. A change to what a check accepts must therefore be
// matched in its run.
void RegisterActions() {
  ScenarioCommands::Register(
      "wait", {"wait SECONDS",
               [](const Args& a) -> std::string {
                 // The count comes first, as a[0] exists only once it has passed.
                 if (auto e = Count(a, 1); !e.empty()) return e;
                 auto s = ParseNumber(a[0]);
                 if (!s || *s < 0 || *s > kMaxWaitSeconds) {
                   return "'" + a[0] + "' is not a number of seconds from 0 to " + std::to_string(kMaxWaitSeconds);
                 }
                 return {};
               },
               [](ScenarioContext& ctx, const Args& a) {
                 // Parsed a second time because a check hands on nothing but its reason; the check
                 // has already refused words that give no number.
                 ctx.Seconds(*ParseNumber(a[0]));
                 return StepResult::Pass();
               }});

  ScenarioCommands::Register(
      "frames", {"frames COUNT",
                 [](const Args& a) -> std::string {
                   if (auto e = Count(a, 1); !e.empty()) return e;
                   auto n = ParseInteger(a[0]);
                   // Zero is allowed and runs no frame; negative counts are refused here.
                   if (!n || *n < 0 || *n > kMaxFrames) {
                     return "'" + a[0] + "' is not a count of frames from 0 to " + std::to_string(kMaxFrames);
                   }
                   return {};
                 },
                 [](ScenarioContext& ctx, const Args& a) {
                   ctx.Frames(*ParseInteger(a[0]));
                   return StepResult::Pass();
                 }});

  ScenarioCommands::Register(
      "tap", {"tap PATH", [](const Args& a) { return Count(a, 1); },
              [](ScenarioContext& ctx, const Args& a) {
                const std::string expected = "a button to press at " + a[0];
                StepResult fail;
                // The button is looked up on the named object itself, so the path must lead to it
                // and not to a parent or a label inside it.
                GameObject* go = Locate(ctx, a[0], expected, fail);
                if (!go) return fail;
                // Asked before the tap, so the failure can say what makes the object inactive and
                // nothing is pressed.
                if (!go->activeInHierarchy()) {
                  return StepResult::Fail(expected, a[0] + " is not active in hierarchy: " + DescribeInactive(*go));
                }
                auto* button = go->GetComponent<Button>();
                // A disabled component is told apart from a button that is not interactable, which
                // the tap reports below. An object without a Button passes this test.
                if (button && !button->enabled()) {
                  return StepResult::Fail(expected, a[0] + " has its Button component disabled");
                }
                TapResult r = Tap(*go);
                if (r == TapResult::NotInteractable) return StepResult::Fail(expected, a[0] + " is not interactable");
                if (r == TapResult::Inactive) {
                  return StepResult::Fail(expected, a[0] + " is not active in hierarchy: " + DescribeInactive(*go));
                }
                // Not a failure: the line passes with a note in the output, so a scenario can also
                // tap objects that only listen for pointer events. This verb asks for no frame of
                // its own, so a scenario that needs the game to move on adds a wait or frames
                // line.
                if (r == TapResult::NoButton) ctx.out() << "(" << a[0] << " has no button: only pointer events)\n";
                return StepResult::Pass();
              }});

  ScenarioCommands::Register(
      "key", {"key NAME (back, space, return, up, down, left, right, A-Z, 0-9)",
              [](const Args& a) -> std::string {
                if (auto e = Count(a, 1); !e.empty()) return e;
                // Refusing unknown names here is what lets the run use the key code without a
                // test.
                if (!KeyCodeFromName(a[0])) return "no key is named '" + a[0] + "'";
                return {};
              },
              [](ScenarioContext& ctx, const Args& a) {
                // Down for one frame, which runs now so the game sees it.
                ctx.engine().input().PressKey(*KeyCodeFromName(a[0]));
                // Without this frame the next line, perhaps an expectation, would run before the
                // game had a frame to react to the key.
                ctx.Frames(1);
                return StepResult::Pass();
              }});

  ScenarioCommands::Register(
      "focus", {"focus lost|gained",
                [](const Args& a) -> std::string {
                  if (auto e = Count(a, 1); !e.empty()) return e;
                  if (a[0] != "lost" && a[0] != "gained") return "expects lost or gained, not '" + a[0] + "'";
                  return {};
                },
                [](ScenarioContext& ctx, const Args& a) {
                  // The check left only two words, so anything but gained means lost here. The
                  // change is only queued, and the frame after it gives the engine the chance to
                  // deliver it before the next line.
                  ctx.engine().QueueFocus(a[0] == "gained");
                  ctx.Frames(1);
                  return StepResult::Pass();
                }});

  ScenarioCommands::Register("relaunch", {"relaunch", [](const Args& a) { return Count(a, 0); },
                                          [](ScenarioContext& ctx, const Args&) {
                                            // After this the engine may be another one, which is
                                            // why the verbs ask ctx for it each time and keep no
                                            // pointer to it or its objects between lines.
                                            ctx.Relaunch();
                                            return StepResult::Pass();
                                          }});

  ScenarioCommands::Register(
      "dump", {"dump [PATH]",
               [](const Args& a) -> std::string { return a.size() <= 1 ? std::string() : "takes at most one path"; },
               [](ScenarioContext& ctx, const Args& a) {
                 // Without a path the whole tree is written. With one, a missing object fails the
                 // line, though dump otherwise checks nothing.
                 if (a.empty()) {
                   ctx.out() << DumpTree(ctx.engine());
                   return StepResult::Pass();
                 }
                 StepResult fail;
                 GameObject* go = Locate(ctx, a[0], "an object at " + a[0] + " to dump", fail);
                 if (!go) return fail;
                 ctx.out() << DumpSubtree(*go);
                 return StepResult::Pass();
               }});
}

// "expect SUBJECT ..." dispatches to the expectation registered for SUBJECT.
void RegisterExpect() {
  // The usage is left empty because the check below adds the usage of the subject itself; one
  // given here would be printed after it as well.
  ScenarioCommands::Register(
      "expect", {"",
                 [](const Args& a) -> std::string {
                   std::string known;
                   for (const std::string& s : ScenarioCommands::Expectations()) known += (known.empty() ? "" : ", ") + s;
                   if (a.empty()) return "names nothing to check (known: " + known + ")";
                   const ScenarioVerb* sub = ScenarioCommands::FindExpectation(a[0]);
                   // The subject is looked up when a line is checked, not when expect is
                   // registered, so subjects may be registered later and by other subsystems.
                   if (!sub) return "nothing can check '" + a[0] + "': no subsystem has registered it (known: " + known + ")";
                   if (!sub->check) return {};
                   // The subject is cut off, so in each expectation a[0] is the first word after
                   // it: the key, the path or the operator.
                   std::string why = sub->check(Args(a.begin() + 1, a.end()));
                   if (why.empty()) return {};
                   // For expect active /A == yes this gives "active expects true or false, not
                   // 'yes' (usage: expect active PATH == true|false)", and the parser puts
                   // "expect: " before it.
                   return a[0] + " " + why + (sub->usage.empty() ? "" : " (usage: expect " + sub->usage + ")");
                 },
                 [](ScenarioContext& ctx, const Args& a) {
                   // Neither the lookup nor run is tested here: the check has refused unknown
                   // subjects, and a subject has to be registered with a run function.
                   return ScenarioCommands::FindExpectation(a[0])->run(ctx, Args(a.begin() + 1, a.end()));
                 }});
}

// These share one pattern: parse the words again, read the state, and return either a pass or a
// failure that pairs what was expected with what was seen. A missing object or value is a failure
// whatever the operator, so != and == false do not pass on something that is not there.
void RegisterExpectations() {
  ScenarioCommands::RegisterExpectation(
      "pref", {"pref KEY OP VALUE | pref KEY absent | pref KEY present",
               [](const Args& a) -> std::string {
                 if (a.empty()) return "needs a key";
                 // Taken as words of their own only when nothing follows them; pref KEY == absent
                 // goes on to the comparison and looks for a stored value.
                 if (a.size() == 2 && (a[1] == "absent" || a[1] == "present")) return {};
                 Comparison c;
                 return ParseComparison(a, 1, c);
               },
               [](ScenarioContext& ctx, const Args& a) {
                 const PrefsStore& prefs = ctx.engine().prefs();
                 auto it = prefs.values().find(a[0]);
                 // Built before the branches because both kinds of failure show it. The type is
                 // included, since the comparison works on the value's text and the text alone
                 // does not tell what was stored.
                 std::string seen = it == prefs.values().end()
                                        ? a[0] + " is not stored"
                                        : a[0] + " = " + Comparison::Quote(PrefValueText(it->second)) + " (" +
                                              PrefTypeName(it->second) + ")";
                 if (a[1] == "absent" || a[1] == "present") {
                   bool has = it != prefs.values().end();
                   // Passes when both sides agree: stored and present, or not stored and absent.
                   if (has == (a[1] == "present")) return StepResult::Pass();
                   return StepResult::Fail(a[0] + " " + a[1], seen);
                 }
                 Comparison c;
                 ParseComparison(a, 1, c);
                 // A key that is not stored fails under every operator: coins != 5 does not hold
                 // when there is no coins. Use absent to expect that.
                 if (it != prefs.values().end() && c.Holds(PrefValueText(it->second))) return StepResult::Pass();
                 return StepResult::Fail(a[0] + " " + c.Describe(), seen);
               }});

  ScenarioCommands::RegisterExpectation(
      "scene", {"scene OP NAME",
                [](const Args& a) {
                  Comparison c;
                  return ParseComparison(a, 0, c);
                },
                [](ScenarioContext& ctx, const Args& a) {
                  Comparison c;
                  ParseComparison(a, 0, c);
                  SceneInfo s = ctx.engine().activeScene();
                  std::string name = s.isValid() ? s.name : "";
                  // Validity is tested apart from the name, so before the first scene has loaded
                  // even scene != Menu fails.
                  if (s.isValid() && c.Holds(name)) return StepResult::Pass();
                  return StepResult::Fail("scene " + c.Describe(),
                                          s.isValid() ? "scene " + Comparison::Quote(name) + " (build index " +
                                                            std::to_string(s.buildIndex) + ")"
                                                      : "no scene has loaded yet");
                }});

  ScenarioCommands::RegisterExpectation(
      "active", {"active PATH == true|false",
                 [](const Args& a) -> std::string {
                   if (a.empty()) return "needs a path";
                   // The path is word 0, so the operator is at 1 and the line must have exactly
                   // three words after the subject.
                   return CheckBool(a, 1);
                 },
                 [](ScenarioContext& ctx, const Args& a) {
                   std::string expected = a[0] + " active " + a[1] + " " + a[2];
                   StepResult fail;
                   // The object has to exist even for == false: a wrong path fails instead of
                   // passing as inactive.
                   GameObject* go = Locate(ctx, a[0], expected, fail);
                   if (!go) return fail;
                   // Counts the parents too: an object switched on under an inactive parent is
                   // seen as inactive, and the failure then describes why.
                   bool active = go->activeInHierarchy();
                   if (BoolHolds(a, 1, active)) return StepResult::Pass();
                   return StepResult::Fail(expected, active ? a[0] + " is active"
                                                            : a[0] + " is inactive: " + DescribeInactive(*go));
                 }});

  ScenarioCommands::RegisterExpectation(
      "text", {"text PATH OP VALUE",
               [](const Args& a) -> std::string {
                 if (a.empty()) return "needs a path";
                 Comparison c;
                 return ParseComparison(a, 1, c);
               },
               [](ScenarioContext& ctx, const Args& a) {
                 Comparison c;
                 ParseComparison(a, 1, c);
                 std::string expected = "the text of " + a[0] + " " + c.Describe();
                 StepResult fail;
                 GameObject* go = Locate(ctx, a[0], expected, fail);
                 if (!go) return fail;
                 auto* text = go->GetComponent<Text>();
                 // Only the object itself is searched for a Text. The start of its subtree goes
                 // into the message, cut to 200 characters, as the text wanted is often on a
                 // child.
                 if (!text) return StepResult::Fail(expected, a[0] + " has no Text: " + DumpSubtree(*go).substr(0, 200));
                 if (c.Holds(text->text)) return StepResult::Pass();
                 return StepResult::Fail(expected, "the text is " + Comparison::Quote(text->text));
               }});

  ScenarioCommands::RegisterExpectation(
      "interactable", {"interactable PATH == true|false",
                       [](const Args& a) -> std::string {
                         if (a.empty()) return "needs a path";
                         return CheckBool(a, 1);
                       },
                       [](ScenarioContext& ctx, const Args& a) {
                         std::string expected = a[0] + " interactable " + a[1] + " " + a[2];
                         StepResult fail;
                         GameObject* go = Locate(ctx, a[0], expected, fail);
                         if (!go) return fail;
                         // Stays empty when none of the three widgets is found, which keeps "no
                         // such widget" apart from "not interactable". The first one found
                         // decides, in the order Button, Slider, Dropdown.
                         std::optional<bool> seen;
                         if (auto* b = go->GetComponent<Button>()) {
                           // This is the widget's own flag; whether the object is active is not
                           // looked at, so an inactive button can still count as interactable.
                           seen = b->interactable;
                         } else if (auto* s = go->GetComponent<Slider>()) {
                           seen = s->interactable;
                         } else if (auto* d = go->GetComponent<Dropdown>()) {
                           seen = d->interactable;
                         }
                         if (!seen) return StepResult::Fail(expected, a[0] + " has no Button, Slider or Dropdown");
                         if (BoolHolds(a, 1, *seen)) return StepResult::Pass();
                         return StepResult::Fail(expected, a[0] + (*seen ? " is interactable" : " is not interactable"));
                       }});

  ScenarioCommands::RegisterExpectation(
      "toast", {"toast OP TEXT (the last toast of this launch)",
                [](const Args& a) {
                  Comparison c;
                  return ParseComparison(a, 0, c);
                },
                [](ScenarioContext& ctx, const Args& a) {
                  Comparison c;
                  ParseComparison(a, 0, c);
                  // Read from the engine's own trace, while event and trace below count over
                  // ctx.events(), which spans the whole scenario.
                  const auto& events = ctx.engine().trace().events();
                  for (auto it = events.rbegin(); it != events.rend(); ++it) {
                    // Walks from the newest event back, and the first toast met decides. After the
                    // toasts A and then B, toast == A fails and the message shows B, though A was
                    // shown earlier.
                    if (it->kind != "toast") continue;
                    std::string text = it->FieldText("text");
                    if (c.Holds(text)) return StepResult::Pass();
                    return StepResult::Fail("the last toast " + c.Describe(),
                                            "the last toast is " + Comparison::Quote(text) + " (frame " +
                                                std::to_string(it->frame) + ")");
                  }
                  return StepResult::Fail("the last toast " + c.Describe(), "no toast has been shown in this launch");
                }});

  ScenarioCommands::RegisterExpectation(
      "event", {"event NAME OP COUNT (analytics events sent in the whole scenario)",
                [](const Args& a) -> std::string {
                  if (a.empty()) return "needs an event name";
                  Comparison c;
                  if (auto e = ParseComparison(a, 1, c); !e.empty()) return e;
                  // The text operators are refused because on a count they would compare digits:
                  // 12 contains 2. The value must be a whole number, so a misspelt count is found
                  // before the run.
                  if (c.op == "contains" || c.op == "!contains" || !ParseInteger(c.value)) return "compares a count";
                  return {};
                },
                [](ScenarioContext& ctx, const Args& a) {
                  Comparison c;
                  ParseComparison(a, 1, c);
                  int n = 0;
                  // The test is added as 0 or 1, so n is the number of events that match. The name
                  // is compared whole and with its case.
                  for (const TraceEvent& e : ctx.events()) n += e.kind == "event" && e.FieldText("name") == a[0];
                  // Comparison works on text, so the count is turned into text first. A name that
                  // was never sent gives 0, so event NAME == 0 checks that it was not sent.
                  if (c.Holds(std::to_string(n))) return StepResult::Pass();
                  return StepResult::Fail("event " + a[0] + " sent " + c.Describe() + " times",
                                          "sent " + std::to_string(n) + " times");
                }});

  ScenarioCommands::RegisterExpectation(
      "trace", {"trace KIND [FIELD=VALUE] OP COUNT (trace events of a kind, with that field if given, in the whole scenario)",
                [](const Args& a) -> std::string {
                  if (a.empty()) return "needs a kind";
                  Comparison c;
                  // The comparison starts after the filter if there is one. Check and run both get
                  // that place from TraceFilter::Of, so they agree on which words are the filter.
                  if (auto e = ParseComparison(a, TraceFilter::Of(a).next, c); !e.empty()) return e;
                  if (c.op == "contains" || c.op == "!contains" || !ParseInteger(c.value)) return "compares a count";
                  return {};
                },
                [](ScenarioContext& ctx, const Args& a) {
                  const TraceFilter f = TraceFilter::Of(a);
                  Comparison c;
                  ParseComparison(a, f.next, c);
                  int n = 0;
                  // For ad action=show, an event counts when its kind is ad and the text of its
                  // action field is exactly show; without a filter the kind alone decides.
                  for (const TraceEvent& e : ctx.events()) n += e.kind == a[0] && (f.field.empty() || e.FieldText(f.field) == f.value);
                  const std::string what = a[0] + (f.field.empty() ? "" : " " + f.field + "=" + f.value) + " events";
                  if (c.Holds(std::to_string(n))) return StepResult::Pass();
                  return StepResult::Fail(what + " " + c.Describe(), std::to_string(n) + " " + what);
                }});

  for (auto kind : {std::pair{"errors", LogLevel::Error}, std::pair{"warnings", LogLevel::Warning}}) {
    // Named copies, not a structured binding: clang 14 (the browser build's) cannot capture one.
    const char* subject = kind.first;
    const LogLevel level = kind.second;
    // The run function is kept after this loop has ended, so it captures copies of subject and
    // level. The copied pointer stays valid because it points at a string literal.
    ScenarioCommands::RegisterExpectation(
        subject, {std::string(subject) + " OP COUNT (log lines of that level in the whole scenario)",
                  [](const Args& a) -> std::string {
                    Comparison c;
                    if (auto e = ParseComparison(a, 0, c); !e.empty()) return e;
                    if (c.op == "contains" || c.op == "!contains" || !ParseInteger(c.value)) return "compares a count";
                    return {};
                  },
                  [subject, level](ScenarioContext&, const Args& a) {
                    Comparison c;
                    ParseComparison(a, 0, c);
                    // The log is cleared when RunScenario starts and not by the relaunch verb, so
                    // the count begins with the scenario.
                    int n = Log::Count(level);
                    if (c.Holds(std::to_string(n))) return StepResult::Pass();
                    std::string seen = std::to_string(n) + " " + subject;
                    // Only the first line of the level is quoted, as later ones often follow from
                    // it; the count before it tells how many there are.
                    for (const LogLine& l : Log::Lines()) {
                      if (l.level == level) {
                        seen += ", the first at frame " + std::to_string(l.frame) + ": " + l.text;
                        break;
                      }
                    }
                    return StepResult::Fail(std::string(subject) + " " + c.Describe(), seen);
                  }});
  }

  ScenarioCommands::RegisterExpectation(
      "log", {"log contains|!contains TEXT",
              [](const Args& a) -> std::string {
                Comparison c;
                // An operator that parses but is not about containment, such as ==, is refused by
                // the next line, so the run may take anything but contains as !contains.
                if (auto e = ParseComparison(a, 0, c); !e.empty()) return e;
                if (c.op != "contains" && c.op != "!contains") return "takes contains or !contains";
                return {};
              },
              [](ScenarioContext&, const Args& a) {
                bool has = Log::Contains(a[1]);
                // Passes when the text is found and wanted, or neither.
                if (has == (a[0] == "contains")) return StepResult::Pass();
                std::string expected = "a log line that " + std::string(a[0] == "contains" ? "contains " : "lacks ") +
                                       Comparison::Quote(a[1]);
                // Here a found text means that !contains has failed, so the message quotes the
                // first line that holds it, with its frame.
                if (has) {
                  for (const LogLine& l : Log::Lines()) {
                    if (l.text.find(a[1]) != std::string::npos) {
                      return StepResult::Fail("no log line containing " + Comparison::Quote(a[1]),
                                              "frame " + std::to_string(l.frame) + ": " + l.text);
                    }
                  }
                }
                // Reached when contains found nothing: the end of the log shows how far the game
                // had come.
                std::string last;
                const auto& lines = Log::Lines();
                // With ten lines it starts at index 7 and shows three. The size is tested first
                // because it is unsigned: 2 - 3 would wrap to a huge index, so a shorter log is
                // shown from 0.
                size_t from = lines.size() > 3 ? lines.size() - 3 : 0;
                for (size_t i = from; i < lines.size(); ++i) last += "\n            " + lines[i].text;
                return StepResult::Fail(expected, lines.empty() ? std::string("the log is empty")
                                                                : "no such line; the last lines are:" + last);
              }});
}

}  // namespace

// The order of the three calls does not matter, since expect looks for its subjects only when a
// line is checked.
void RegisterScenarioBuiltins() {
  RegisterActions();
  RegisterExpect();
  RegisterExpectations();
}

}  // namespace pc
