#pragma once
// A level's officer dialogue, as the scenes would set it.

#include <string>
#include <vector>

namespace pc {

struct dialogClass {
  std::string levelName;
  std::string officerName;
  std::vector<std::string> dialogs;
};

}  // namespace pc
