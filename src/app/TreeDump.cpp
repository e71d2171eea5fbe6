/*
 * Turns the live object tree into indented text. DumpTree writes a scene line, walks the scene's
 * roots and then the kept roots, and closes with the object count; DumpSubtree starts the same
 * walk at one object. Both go through DumpObject, which appends to one string passed down the
 * recursion and asks DescribeComponent for each component's words. DescribeInactive stands apart
 * and explains a single object's state.
 */
#include "app/TreeDump.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

namespace pc {
namespace {

// Escapes newlines, quotes and backslashes, so a text with line breaks still takes one line of the
// dump.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + '"';
}

// The first cast that matches supplies the detail; a component of no listed kind is given by its
// type name alone.
std::string DescribeComponent(const Component& c) {
  std::string out = c.typeName();
  std::string detail;
  if (auto* t = dynamic_cast<const Text*>(&c)) {
    detail = Quoted(t->text);
  } else if (auto* b = dynamic_cast<const Button*>(&c)) {
    detail = b->interactable ? "interactable" : "not interactable";
  } else if (auto* s = dynamic_cast<const Slider*>(&c)) {
    char v[32];
    std::snprintf(v, sizeof v, "%g", s->value());
    detail = std::string("value ") + v + (s->interactable ? "" : ", not interactable");
  } else if (auto* d = dynamic_cast<const Dropdown*>(&c)) {
    detail = "value " + std::to_string(d->value()) + (d->interactable ? "" : ", not interactable");
  } else if (auto* i = dynamic_cast<const Image*>(&c)) {
    // Only a partly filled image is worth a note: 0.5 gives "fill 0.5", while 1 adds nothing.
    if (i->fillAmount < 1) {
      char v[32];
      std::snprintf(v, sizeof v, "fill %g", i->fillAmount);
      detail = v;
    }
  }
  // Joined last, so a slider can read "value 0.5, not interactable, disabled".
  if (auto* beh = dynamic_cast<const Behaviour*>(&c); beh && !beh->enabled()) {
    detail += detail.empty() ? "disabled" : ", disabled";
  }
  return detail.empty() ? out : out + "(" + detail + ")";
}

void DumpObject(const GameObject& go, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += go.path();
  // The object's own switch is tested first, so "[inactive parent]" means the object itself is on.
  if (!go.activeSelf()) {
    out += "  [off]";
  } else if (!go.activeInHierarchy()) {
    out += "  [inactive parent]";
  }
  std::string comps;
  for (const auto& c : go.components()) {
    if (dynamic_cast<const Transform*>(c.get())) continue;
    comps += (comps.empty() ? "" : ", ") + DescribeComponent(*c);
  }
  if (!comps.empty()) out += "  " + comps;
  if (go.tag() != "Untagged") out += "  tag=" + go.tag();
  out += '\n';
  for (const Transform* child : go.transform().children()) DumpObject(*child->gameObject(), depth + 1, out);
}

}  // namespace

std::string DumpSubtree(const GameObject& root) {
  std::string out;
  DumpObject(root, 0, out);
  return out;
}

std::string DumpTree(const Engine& engine) {
  std::string out;
  SceneInfo scene = engine.activeScene();
  out += "scene " + (scene.isValid() ? Quoted(scene.name) + " (build index " + std::to_string(scene.buildIndex) + ")"
                                      : std::string("(none loaded yet)")) +
         "\n";
  std::vector<GameObject*> roots = engine.SceneRoots();
  for (const GameObject* r : roots) DumpObject(*r, 1, out);
  std::vector<GameObject*> kept = engine.KeptRoots();
  if (!kept.empty()) {
    out += "DontDestroyOnLoad\n";
    for (const GameObject* r : kept) DumpObject(*r, 1, out);
  }
  out += std::to_string(engine.objectCount()) + " objects\n";
  return out;
}

// Climbs from the parent upwards and names the nearest ancestor that is off. If every switch is on
// and the object is still inactive, it has not entered the world.
std::string DescribeInactive(const GameObject& go) {
  if (!go.activeSelf()) return "it is switched off";
  for (const GameObject* p = go.parent(); p; p = p->parent()) {
    if (!p->activeSelf()) return "it is under " + p->path() + ", which is switched off";
  }
  return go.activeInHierarchy() ? "it is active" : "it is not in the world yet";
}

}  // namespace pc
