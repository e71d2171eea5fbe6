// The continue pop-up of a ramp level: its two texts, the controls it hides
// and gives back, and closing twice.
#include <gtest/gtest.h>

#include "levels/M_GameManager.h"
#include "levels/PopUp.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Widgets.h"

using namespace pc;

namespace {

// Shows the pop-up for each of its two offers in turn on one hand-built level, so the second round
// also proves that closing left everything ready to open again.
TEST(PopUpTest, OffersHideTheControlsAndNoGivesThemBackAndCloses) {
  Engine engine;
  GameObject* level = GameObject::Create("GameManager");
  // The manager is added to an inactive object, which keeps its startup from running without a
  // real level. Its singleton pointer is therefore set by hand further down, before the pop-up
  // uses it.
  level->SetActive(false);
  auto* gm = level->AddComponent<M_GameManager>();
  std::vector<GameObject*> buttons;
  for (int i = 0; i < 4; ++i) {
    GameObject* b = GameObject::Create("Control" + std::to_string(i));
    b->AddComponent<Image>();
    gm->controlButtons.push_back(b);
    buttons.push_back(b);
  }
  M_GameManager::max = gm;
  GameObject* popObject = GameObject::Create("PopUp");
  GameObject* text = GameObject::Create("Description", popObject);
  auto* pop = popObject->AddComponent<PopUp>();
  pop->descriptionTxt = text->AddComponent<Text>();
  EXPECT_FALSE(popObject->activeSelf()) << "hidden on creation";

  struct Case {
    PopUpType type;
    const char* text;
  };
  for (Case c : {Case{PopUpType::savepoint, "Oh!! you slipped out \nWatch Video To Resume..!"},
                 Case{PopUpType::Timer, "run out of time.!, \nWatch Video To Increase Time..!"}}) {
    gm->isGameStarted = true;
    PopUp::ShowPopupFor(c.type);
    EXPECT_EQ(pop->descriptionTxt->text, c.text);
    EXPECT_TRUE(PopUp::isOpenedThis(c.type));
    EXPECT_FALSE(PopUp::isOpenedThis(c.type == PopUpType::Timer ? PopUpType::savepoint : PopUpType::Timer));
    EXPECT_FALSE(gm->isGameStarted);
    for (GameObject* b : buttons) EXPECT_FALSE(b->activeSelf());
    // Hiding acts on the object's active flag and on its image's enabled flag, so both are
    // checked, and both must come back.
    EXPECT_FALSE(buttons[2]->GetComponent<Image>()->enabled());
    pop->noClick();
    EXPECT_TRUE(gm->isGameStarted);
    for (GameObject* b : buttons) EXPECT_TRUE(b->activeSelf());
    EXPECT_TRUE(buttons[3]->GetComponent<Image>()->enabled());
    EXPECT_FALSE(popObject->activeSelf());
    // Switched on again to expose the delayed second hide. Ten steps of 0.02 s make 0.2 s, enough
    // to pass its 0.1 s, and leave no hide pending for the next offer.
    popObject->SetActive(true);
    for (int i = 0; i < 10; ++i) engine.Step(0.02);
    EXPECT_FALSE(popObject->activeSelf()) << "hidden once more 0.1 s later";
  }
}

}  // namespace
