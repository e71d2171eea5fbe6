#pragma once
// The live object tree as text: one object a line, by path, with its active
// state and its components (texts, buttons' interactable state...).

#include <string>
#include <string_view>

namespace pc {

class Engine;
class GameObject;

std::string DumpTree(const Engine& engine);
// One object and everything below it.
std::string DumpSubtree(const GameObject& root);
// Why an object is not active in hierarchy: "switched off", "under X, which is switched off".
std::string DescribeInactive(const GameObject& go);

}  // namespace pc
