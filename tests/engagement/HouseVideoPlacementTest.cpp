// Which placement a house video request takes: one, two, and the one marked
// for exit requests.
#include "ads/ZVKVideoAdButton.h"
#include "ads/ZVK_VideoAd_kx.h"
#include "engagement/EngagementGame.h"
#include "foundation/PrefKeys.h"
#include "services/Firebase_Manager_kx.h"

namespace pc {
namespace {

class HouseVideoPlacementTest : public testing::EngagementGame {};

TEST_F(HouseVideoPlacementTest, ChoosesByCountAndPriority) {
  struct Case {
    std::vector<bool> highPriority;  // the placements in the order found
    bool forExit;
    int chosen;  // -1: none
  };
  const Case cases[] = {
      {{}, false, -1},
      {{false}, false, 0},
      {{true}, false, 0},
      {{false}, true, 0},
      {{false, false}, false, 0},
      {{true, false}, false, 1},
      {{false, true}, false, 0},
      {{true, false}, true, 0},
      {{false, true}, true, 1},
      {{false, false, false}, true, 1},
  };
  PrefKeys::CurrentLevel.Set(3);
  Firebase_Manager_kx::zvkVinThisLevels = {"3"};
  ASSERT_TRUE(LoadScene("PushController"));  // a screen with no placement of its own
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.highPriority.size() << " placements, exit " << c.forExit);
    ASSERT_TRUE(LoadScene("PushController"));
    std::vector<ZVKVideoAdButton*> placements;
    for (bool high : c.highPriority) {
      GameObject* go = GameObject::Create("Placement");
      go->AddComponent<RawImage>();
      go->AddComponent<Button>();
      auto* placement = go->AddComponent<ZVKVideoAdButton>();
      placement->HighPriority = high;
      placements.push_back(placement);
    }
    ZVK_VideoAd_kx::foundVideoImage = nullptr;
    ZVK_VideoAd_kx::ZVKVideoAdNow(c.forExit);
    ZVKVideoAdButton* found = ZVK_VideoAd_kx::foundVideoImage.get();
    EXPECT_EQ(found, c.chosen < 0 ? nullptr : placements[static_cast<size_t>(c.chosen)]);
  }
}

TEST_F(HouseVideoPlacementTest, APlacementWhoseScreenHasGoneIsSkipped) {
  PrefKeys::CurrentLevel.Set(3);
  Firebase_Manager_kx::zvkVinThisLevels = {"3"};
  ASSERT_TRUE(LoadScene("PushController"));
  GameObject* go = GameObject::Create("Placement");
  go->AddComponent<RawImage>();
  go->AddComponent<Button>();
  go->AddComponent<ZVKVideoAdButton>();
  ZVK_VideoAd_kx::ZVKVideoAdNow(false);
  ASSERT_TRUE(ZVK_VideoAd_kx::foundVideoImage);
  ASSERT_TRUE(LoadScene("MainMenu"));
  EXPECT_FALSE(ZVK_VideoAd_kx::foundVideoImage);
  ZVK_VideoAd_kx::hide();  // nothing to hide any more, and no fault
  EXPECT_FALSE(ZVK_VideoAd_kx::watingToShow);
}

}  // namespace
}  // namespace pc
