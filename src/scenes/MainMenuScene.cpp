// The main menu: the garage's showroom and its four pages (menu, settings,
// car selection, level selection) with their engagement entrances, the coin
// counter, the banner and the in-game toast. Cars come from content/cars/, the level count from content/levels/.
#include <string>

#include "foundation/CarTable.h"
#include "foundation/SoundManager.h"
#include "foundation/UiEventChecker.h"
#include "menus/Buy.h"
#include "menus/CarSelection_Mini_kx.h"
#include "menus/CoinCounterManager.h"
#include "menus/FullScreenController.h"
#include "menus/Level_selection_UI.h"
#include "menus/MainMenuAnims.h"
#include "menus/MenuUI.h"
#include "menus/SettingsUI.h"
#include "menus/Toast.h"
#include "menus/UI_manager.h"
#include "menus/carSelectionUI.h"
#include "menus/car_details_kx.h"
#include "menus/inGameQualityChecker.h"
#include "platform/engine/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Rendering.h"
#include "platform/ui/Widgets.h"
#include "scenes/MainMenuLayout.h"
#include "scenes/BootScene.h"
#include "scenes/LevelTable.h"
#include "scenes/MenuWidgets.h"
#include "scenes/PlayerCars.h"
#include "scenes/Scenes.h"
#include "uimotion/ButtonAnims.h"
#include "uimotion/Indication_arrows.h"
#include "uimotion/MoveUIBase.h"
#include "uimotion/ObjectShakeMovement.h"

namespace pc {
namespace {

// Ten buttons fill the two rows of five that the layout gives the level page, even when fewer
// levels ship.
constexpr int kMinLevelButtons = 10;

// Without a content directory the built-in cars stand in, so the list then has kDefaultCount
// entries. The order returned here becomes the car index used throughout the garage.
std::vector<CarSpec> ShowroomCars() {
  const auto& content = Engine::current().contentDir();
  if (!content.empty()) return CarTable::Load(content);
  std::vector<CarSpec> cars;
  for (int i = 0; i < CarTable::kDefaultCount; ++i) cars.push_back(CarTable::Default(i));
  return cars;
}

// What the page builders share. A car's position in `cars` is its index everywhere: in the prices,
// the showroom models, the statistics and the small buttons. The struct lives on the stack of
// BuildMainMenuScene, so click handlers must not keep a reference to it; they capture the
// component pointers instead.
struct Menu {
  UI_manager* ui = nullptr;
  GameObject* canvas = nullptr;
  std::vector<CarSpec> cars;
};

void BuildShowroom(Menu& m) {
  GameObject* showroom = GameObject::Create("Showroom");
  GameObject* parent = GameObject::Create("Cars", showroom);
  parent->SetActive(false);  // shown 0.1 s after the menu starts
  m.ui->Car_parent = parent;
  for (size_t i = 0; i < m.cars.size(); ++i) {
    GameObject* car = GameObject::Create("Car" + std::to_string(i), parent);
    CarModel model = CarModelOf(m.cars[i]);
    model.groundY = 0.1f;  // on the showroom's floor
    DressCar(*car, model, true);
    // Each car is switched off on its own as well as through its parent, so turning "Cars" on does
    // not reveal them all at once on the same spot.
    car->SetActive(false);
    m.ui->cars.push_back(car);
  }
  GameObject* props = GameObject::Create("Props", showroom);
  props->AddComponent<Renderer>()->material = "showroom_floor";
  props->SetActive(false);
  m.ui->propsAll = props;
  // The component sits on the showroom object, which stays active here, while the props it refers
  // to start inactive.
  showroom->AddComponent<MainMenuAnims>()->Dias = props;  // the decoration's holder
}

void BuildMenuPage(Menu& m) {
  GameObject* page = CreateScreenObject("MenuPanel", m.canvas);
  m.ui->MenuPanel = page;
  auto* anims = page->AddComponent<MenuUI>();
  anims->StartAfter = 2;
  m.ui->_menuUi = anims;
  // A copy of the pointer for the handlers to capture by value: `m` is gone by the time a button
  // is pressed.
  UI_manager* ui = m.ui;
  GameObject* start = MenuButton(page, "StartButton", "Start", [ui] { ui->StartButton(); });
  // Start is kept in a field of its own and left out of `buttons`, which holds the remaining
  // choices in the order they are added.
  anims->Startbutton = start;
  anims->buttons.push_back(MenuButton(page, "LevelsButton", "Levels", [ui] {
    // The click is played here, before the page opens. The instance is looked up at press time,
    // and with no sound manager the page still opens.
    if (SoundManager::_instance) SoundManager::_instance->play("CLICK");
    ui->openLevelSelection();
  }));
  anims->buttons.push_back(MenuButton(page, "SettingsButton", "Settings", [ui] { ui->SettingsButton(); }));
  anims->buttons.push_back(MenuButton(page, "RateButton", "Rate", [anims] { anims->RateButtonClicked(); }));
  anims->buttons.push_back(MenuButton(page, "ShareButton", "Share", [anims] { anims->ShareButtonClicked(); }));
  anims->buttons.push_back(
      MenuButton(page, "AchievementsButton", "Achievements", [anims] { anims->Show_Acheivement(); }));
  anims->buttons.push_back(
      MenuButton(page, "LeaderBoardButton", "Leaderboard", [anims] { anims->Show_LeaderBoard(); }));
}

void BuildSettingsPage(Menu& m) {
  GameObject* page = CreateScreenObject("SettingsPanel", m.canvas);
  m.ui->SettingsPanel = page;
  auto* entrance = page->AddComponent<SettingsUI>();
  entrance->distance = -600;
  // The title fades in each time the page opens, as its column slides in.
  ReplayEntrance(page);
  FadeIn(MenuText(page, "Title", "Settings", 48)->gameObject());
  UI_manager* ui = m.ui;

  GameObject* music = CreateScreenObject("MusicVolume", page);
  auto* volume = music->AddComponent<Slider>();
  // The slider is set to full before its listener is attached, and without notifying, so building
  // the page does not run the volume handler. The sound slider below follows the same order.
  volume->SetValueWithoutNotify(1);
  volume->onValueChanged.AddListener([ui](float v) { ui->VolumeSlider(v); });
  m.ui->Volume_Slider = volume;
  MenuText(music, "Caption", "Music", 30);

  GameObject* effects = CreateScreenObject("SoundVolume", page);
  auto* effectsLevel = effects->AddComponent<Slider>();
  effectsLevel->SetValueWithoutNotify(1);
  effectsLevel->onValueChanged.AddListener([ui](float v) { ui->SoundSlider(v); });
  m.ui->Sound_Slider = effectsLevel;
  MenuText(effects, "Caption", "Sound", 30);

  GameObject* qualityObject = CreateScreenObject("Quality", page);
  auto* quality = qualityObject->AddComponent<Slider>();
  // One slider is shared by two owners, UI_manager and SettingsUI. Unlike the two above, it gets
  // neither a starting value nor a listener here.
  m.ui->Quality = quality;
  entrance->QualitySlider = quality;
  MenuText(qualityObject, "Caption", "Quality", 30);

  GameObject* dropObject = CreateScreenObject("QualityDropDown", page);
  auto* drop = dropObject->AddComponent<Dropdown>();
  // The order fixes the indices: 0 is Low, 1 is Medium and 2 is High.
  drop->options = {"Low", "Medium", "High"};
  auto* checker = dropObject->AddComponent<inGameQualityChecker>();
  // The listener below drops the index it is given, so the checker needs this reference to the
  // dropdown for the choice to be within its reach.
  checker->QualityDropDown = drop;
  drop->onValueChanged.AddListener([checker](int) { checker->OnChangeDropDownMenu(); });

  // Both sprite names have to be set before the button takes its first picture from `Volume` three
  // lines down; the menu opens showing the unmuted one.
  m.ui->Mute = "mute";
  m.ui->Volume = "volume";
  GameObject* muteButton = MenuButton(page, "MuteButton", nullptr, [ui] { ui->mute(); });
  muteButton->GetComponent<Image>()->sprite = m.ui->Volume;
  m.ui->muteToggle = muteButton;

  GameObject* back = MenuButton(page, "BackButton", "Back", [ui] { ui->Back(); });
  entrance->LeftElements = {music, effects, qualityObject, dropObject};
  entrance->Scalebuttons = {muteButton, back};
}

// Fills the three statistic lists in car order, so entry i of each belongs to car i, then builds
// one bar per statistic. The object names are a contract with LayOutMainMenu, which looks up
// "Speed", "SpeedName", "SpeedValue" and "SpeedTrack" and so on; a renamed piece is skipped there
// and keeps its unplaced position.
void BuildCarDetails(Menu& m, GameObject* page, carSelectionUI* selection) {
  GameObject* holder = CreateScreenObject("CarDetails", page);
  auto* details = holder->AddComponent<car_details_kx>();
  selection->currentCarDetails = details;
  for (const CarSpec& car : m.cars) {
    details->torcs.push_back(car.stats.speed);
    details->accelarations.push_back(car.stats.acceleration);
    details->suspensions.push_back(car.stats.suspension);
  }
  // Each statistic: its name and value over a dark track that its bar fills.
  auto bar = [&](const char* name, Color tint, Ref<Text>& value) {
    // The track is created before the fill so that the fill is drawn on top of it.
    auto* track = CreateScreenObject((std::string(name) + "Track").c_str(), holder)->AddComponent<Image>();
    track->color = Color(0.03f, 0.05f, 0.12f, 0.8f);
    track->raycastTarget = false;
    GameObject* go = CreateScreenObject(name, holder);
    // Only a starting size: LayOutMainMenu later makes the bar 180 x 18 and moves its pivot to the
    // left edge, so that scaling it grows it rightwards.
    go->GetComponent<RectTransform>()->sizeDelta = {300, 24};
    auto* fill = go->AddComponent<Image>();
    fill->color = tint;
    fill->raycastTarget = false;
    MenuText(holder, (std::string(name) + "Name").c_str(), name, 24);
    value = MenuText(holder, (std::string(name) + "Value").c_str(), "", 24);
    return fill;
  };
  // The helper delivers two things: it returns the fill image and writes the value's text through
  // its reference parameter.
  details->torc = bar("Speed", Color(1.0f, 0.62f, 0.1f, 1), details->torcValue);
  details->accelaration = bar("Acceleration", Color(0.35f, 0.85f, 0.35f, 1), details->accelarationValue);
  details->suspension = bar("Suspension", Color(0.35f, 0.7f, 1.0f, 1), details->suspensionValue);
  MenuButton(holder, "SpeedVideoButton", "+", [details] { details->watchVideoForSpeedClick(); });
  MenuButton(holder, "AccelerationVideoButton", "+", [details] { details->watchVideoForAccelarationClick(); });
  MenuButton(holder, "SuspensionVideoButton", "+", [details] { details->watchVideoForSuspensionClick(); });
}

void BuildMiniCars(Menu& m, GameObject* page) {
  GameObject* row = CreateScreenObject("MiniCars", page);
  auto* scroll = row->AddComponent<ScrollRect>();
  auto* mini = row->AddComponent<CarSelection_Mini_kx>();
  mini->myScrollRect = scroll;
  for (size_t i = 0; i < m.cars.size(); ++i) {
    // A copy made for each button, so its handler keeps its own car number after the loop variable
    // has moved on.
    const int index = static_cast<int>(i);
    GameObject* b = MenuButton(row, ("Car" + std::to_string(i)).c_str(), m.cars[i].name.c_str(),
                               [mini, index] { mini->onMiniCarClick(index); });
    // A provisional position that LayOutMiniCars replaces with a centred row. With three cars, the
    // last starts at x = 560 and ends at 270 * (2 - 1) = 270, in a row drawn at half scale.
    b->GetComponent<RectTransform>()->setAnchoredPosition({static_cast<float>(i) * 280, 0});
    mini->allButtons.push_back(b);
  }
  // The border has no Button, which is how LayOutMiniCars tells it from the cars: it counts and
  // spaces only the children that have one.
  GameObject* border = CreateScreenObject("SelectionBorder", row);
  mini->selectionBorder = border->AddComponent<Image>();
  mini->selectionBorder->raycastTarget = false;  // a frame: the car under it takes the press
}

void BuildCarSelectionPage(Menu& m) {
  GameObject* page = CreateScreenObject("CarSelection", m.canvas);
  m.ui->CarSelection = page;
  auto* selection = page->AddComponent<carSelectionUI>();
  UI_manager* ui = m.ui;

  // Each opening: the balance drops in from above, the car's figures from the
  // left and the row of cars rises from below while the buttons spring in.
  ReplayEntrance(page);
  GameObject* coins = CreateScreenObject("Coins", page);
  coins->AddComponent<Image>()->sprite = "coin";
  auto* coinIcon = CreateScreenObject("CoinIcon", coins)->AddComponent<Image>();
  coinIcon->sprite = "coinIcon";
  coinIcon->raycastTarget = false;
  m.ui->totalCoinsText = MenuText(coins, "CoinsText", "0", 36);

  // `buttons` collects the controls that are present whenever the page opens. The buy, watch-video
  // and close buttons made further down stay out of it, the last two because they start hidden.
  selection->buttons.push_back(MenuButton(page, "BackButton", "Back", [ui] { ui->BackInCarSelection(); }));
  selection->buttons.push_back(MenuButton(page, "SettingsButton", "Settings", [ui] { ui->SettingsButton(); }));
  selection->buttons.push_back(MenuButton(page, "LevelsButton", "Levels", [ui] {
    if (SoundManager::_instance) SoundManager::_instance->play("CLICK");
    ui->openLevelSelection();
  }));
  selection->buttons.push_back(
      MenuButton(page, "GetCoinsButton", "Free Coins", [selection] { selection->getMoreCoins(); }));
  selection->buttons.push_back(
      MenuButton(page, "UnlockByVideoButton", "Free Car", [ui] { ui->setThisCarToUnlockWatchVideo(); }));
  // These three are kept in locals because each is used twice: as an object in the list and as a
  // Button component by UI_manager.
  GameObject* previous = MenuButton(page, "PreviousButton", "<", [ui] { ui->PreviousCar(); });
  GameObject* next = MenuButton(page, "NextButton", ">", [ui] { ui->NextCar(); });
  // Select and the tap area over the car share one handler, so it is On_BuyClick that has to tell
  // choosing an owned car from buying a new one.
  GameObject* choose = MenuButton(page, "SelectButton", "Select", [ui] { ui->On_BuyClick(); });
  selection->buttons.push_back(previous);
  selection->buttons.push_back(next);
  selection->buttons.push_back(choose);
  m.ui->Previous = previous->GetComponent<Button>();
  m.ui->Next = next->GetComponent<Button>();
  m.ui->select = choose->GetComponent<Button>();
  // Hint arrows either side of the select button bounce: choosing the car is the next thing to do.
  GameObject* hints = CreateScreenObject("SelectArrows", page);
  auto* arrows = hints->AddComponent<Indication_arrows>();
  arrows->startAfter = 1;
  // Each name serves as object name, sprite and layout key. The names give the way an arrow
  // points, not its side: the layout puts arrowRight at x = -175, left of the button, and
  // arrowLeft at 175.
  for (const char* side : {"arrowRight", "arrowLeft"}) {
    auto* arrow = CreateScreenObject(side, hints)->AddComponent<Image>();
    arrow->sprite = side;
    arrow->raycastTarget = false;
    arrows->arrows.emplace_back(arrow->gameObject());
  }
  // Relies on MenuButton naming its label child "Text"; the lookup is used without a check, so the
  // two must stay in step.
  m.ui->selectLabel = choose->transform().Find("Text")->gameObject()->GetComponent<Text>();

  // Tapping the viewed car buys it: the garage keeps this button's image clear.
  GameObject* buy = MenuButton(page, "BuyButton", nullptr, [ui] { ui->On_BuyClick(); });
  m.ui->BuyButton = buy->GetComponent<Button>();
  m.ui->CarPriceText = MenuText(page, "PriceText", "", 40);
  // Created after the buy button, so the lock is drawn over that button's area.
  GameObject* lock = CreateScreenObject("LockOverlay", page);
  auto* veil = lock->AddComponent<Image>();
  veil->sprite = "lock";
  veil->color = Color(0.04f, 0.07f, 0.16f, 0.6f);  // the locked car shows through, dimmed
  veil->raycastTarget = false;                      // and a tap on it buys the car under it
  m.ui->carPriceOvelay = lock;

  GameObject* watch = MenuButton(page, "WatchVideoButton", "Watch Video To Unlock",
                                 [ui] { ui->watchVideoToUnlockCarNow_Click(); });
  watch->SetActive(false);
  m.ui->watchVideoButton = watch;
  GameObject* close = MenuButton(page, "CloseButton", "X", [ui] { ui->watchVideoToUnlockCarCloseClick(); });
  close->SetActive(false);
  m.ui->CloseButton = close;

  BuildCarDetails(m, page, selection);
  BuildMiniCars(m, page);
  SlideIn(coins, From::Above, 160);
  // Both objects are looked up by name and used directly, so BuildCarDetails and BuildMiniCars
  // have to run before these lines.
  SlideIn(page->transform().Find("CarDetails")->gameObject(), From::Left, 520, 0.1f);
  SlideIn(page->transform().Find("MiniCars")->gameObject(), From::Below, 200, 0.2f);

  GameObject* popUp = CreateScreenObject("NotEnoughCoins", page);
  popUp->AddComponent<Image>();
  MenuText(popUp, "Text", "Not enough coins", 36);
  popUp->AddComponent<ObjectShakeMovement>();  // shakes its head while it is shown
  popUp->SetActive(false);
  m.ui->Pop_up = popUp;
  GameObject* purchased = CreateScreenObject("Purchased", page);
  purchased->AddComponent<Image>();
  MenuText(purchased, "Text", "Car purchased", 36);
  // The replay is set on the pop-up itself, not just on the page, because it is shown and hidden
  // while the page stays open.
  ReplayEntrance(purchased);
  PopIn(purchased);
  purchased->SetActive(false);
  m.ui->purchasedPopup = purchased;

  GameObject* celebration = CreateScreenObject("BuyAnimation", page);
  auto* banner = celebration->AddComponent<Buy>();
  // A gold band with the news, a dark one under the title, and two gold stripes.
  const std::pair<const char*, Color> pieces[] = {{"Top", Color(1.0f, 0.66f, 0.12f, 0.95f)},
                                                  {"Bottom", Color(0.05f, 0.09f, 0.2f, 0.9f)},
                                                  {"Left", Color(1.0f, 0.84f, 0.2f, 1)},
                                                  {"Right", Color(1.0f, 0.84f, 0.2f, 1)}};
  for (const auto& [piece, tint] : pieces) {
    GameObject* go = CreateScreenObject(piece, celebration);
    go->AddComponent<Image>()->color = tint;
    // Pieces are stored in the order of the table, and the two captions below depend on it: index
    // 0 is Top and index 1 is Bottom. Reordering the table would move the texts to other pieces.
    banner->Objects.push_back(go);
  }
  MenuText(banner->Objects[0].get(), "Text", "New Car!", 44);
  MenuText(banner->Objects[1].get(), "Text", "Yours to drive", 30);
  celebration->SetActive(false);
  m.ui->BuyAnimation = celebration;
  // The banner celebrates a car that became the player's, bought or unlocked.
  m.ui->onCarOwned.AddListener([banner = Ref<Buy>(banner)](int) {
    if (banner) banner->TweenBuy();
  });
}

void BuildLevelSelectionPage(Menu& m) {
  GameObject* page = CreateScreenObject("LevelSelection", m.canvas);
  m.ui->LevelSelection = page;
  auto* levels = page->AddComponent<Level_selection_UI>();
  levels->StartAfter = 1;
  UI_manager* ui = m.ui;
  levels->Header = MenuText(page, "Header", "Select Level", 48)->gameObject();
  levels->backButton = MenuButton(page, "BackButton", "Back", [ui] { ui->LevelSelection_back(); });

  const auto& content = Engine::current().contentDir();
  // -1 means there is no content directory at all, which stays distinct from a directory with zero
  // levels.
  const int shipped = content.empty() ? -1 : LevelTable::CountFiles(content);
  // The button count never drops below ten: 3 shipped levels give 10 buttons, 14 give 14, and -1
  // gives 10. The page gets the unclamped figure as well, so it can tell a button with a level
  // behind it from one without.
  const int count = std::max(kMinLevelButtons, shipped);
  levels->levelsInContent = shipped;

  // The grid of levels on its panel slides in from the right and the header
  // fades in, each time the page opens.
  GameObject* list = CreateScreenObject("Levels", page);
  levels->myScrollRect = list->AddComponent<ScrollRect>();
  auto* panel = list->AddComponent<Image>();
  panel->color = Color(0.03f, 0.05f, 0.12f, 0.55f);
  panel->raycastTarget = false;
  auto* slide = list->AddComponent<MoveUIBase>();
  slide->xDir = true;
  slide->addValue = 1300;
  slide->time = 0.6f;
  slide->effectType = Ease::easeOutCubic;
  // The fade goes on the header's own object, so the header must already exist. Its duration
  // equals the slide's, which lets the two effects finish together if they start together.
  auto* fade = levels->Header->AddComponent<MoveUIBase>();
  fade->IsText = true;
  fade->alphaFade = true;
  fade->time = 0.6f;
  fade->effectType = Ease::linear;
  auto* entrance = page->AddComponent<ButtonAnims>();
  // Both flags are set so that the entrance plays on the first opening and again on each later
  // one.
  entrance->mb_IsOnStart = true;
  entrance->replayOnEnable = true;
  for (int j = 0; j < count; ++j) {
    // Levels are numbered from 1 while the list counts from 0: buttons[0] is "Level1" and calls
    // levelshift(1).
    const int number = j + 1;
    GameObject* b = MenuButton(list, ("Level" + std::to_string(number)).c_str(), std::to_string(number).c_str(),
                               [levels, number] { levels->levelshift(number); }, Press::Squash);
    // Provisional, a single long row. LayOutMainMenu rearranges the children by their order, five
    // to a row: the eighth button (j = 7) starts at x = 1540 and ends at x = -440 + 220 * 2 = 0, y
    // = 90 - 190 = -100.
    b->GetComponent<RectTransform>()->setAnchoredPosition({static_cast<float>(j) * 220, 0});
    GameObject* lock = CreateScreenObject("Lock", b);  // second child, after the label
    auto* veil = lock->AddComponent<Image>();
    veil->sprite = "lock";
    veil->color = Color(0.04f, 0.07f, 0.16f, 0.6f);  // the level's number shows through, dimmed
    levels->buttons.push_back(b);
  }
  // Added after the other elements so that it covers them when it is switched on. It belongs to
  // this page alone; the canvas gets a separate object of the same name for UI_manager.
  GameObject* loading = CreateScreenObject("FakeLoading", page);
  loading->AddComponent<Image>()->color = Color::black();
  MenuText(loading, "Text", "Loading...", 40);
  loading->SetActive(false);
  levels->fakeLoadingImg = loading;
}

// Adds what is shown on top of the pages. The toast's text child is created before the Toast
// component, so it is there from the component's first moment.
void BuildPresentation(Menu& m) {
  AddCoinCounter();
  GameObject* toast = CreateScreenObject("Toast", m.canvas);
  toast->AddComponent<Image>()->color = Color(0, 0, 0, 0.7f);
  MenuText(toast, "Text", "", 30);
  toast->AddComponent<Toast>();
}

}  // namespace

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function, local to this file, and the call below would not link.
void BuildMenuEngagement(UI_manager& ui);

// Assembles the scene in dependency order. UI_manager comes first because the builders store their
// objects in it, then the canvas, then the pages. Closing the pages and adding the engagement
// parts wait until those references are filled. Creation order on the canvas is also drawing
// order, so moving a block can put one element in front of another.
void BuildMainMenuScene() {
  Menu m;
  m.cars = ShowroomCars();
  GameObject* controller = GameObject::Create("UI_manager");
  m.ui = controller->AddComponent<UI_manager>();
  // Prices are added in the order of `cars`, so carCost[i] is the price of the showroom's car i.
  for (const CarSpec& car : m.cars) m.ui->carCost.push_back(car.price);

  m.canvas = CreateScreenObject("Canvas", nullptr);
  m.canvas->AddComponent<UiEventChecker>();
  // The black cover lies under the background picture and the pages: the
  // settings page is shown over it, the garage's showroom fades in from it.
  GameObject* black = CreateScreenObject("Black", m.canvas);
  m.ui->Black = black->AddComponent<Image>();
  m.ui->Black->color = Color::black();
  m.ui->Black->raycastTarget = false;
  GameObject* background = CreateScreenObject("backGround", m.canvas);
  m.ui->backGround = background->AddComponent<Image>();
  m.ui->backGround->sprite = "menu_background";
  MenuText(m.canvas, "Title", "Police Car Stunts", 64);

  BuildShowroom(m);
  BuildMenuPage(m);
  BuildSettingsPage(m);
  BuildCarSelectionPage(m);
  BuildLevelSelectionPage(m);
  // Runs once all four pages exist and are known to UI_manager; a page built after this call would
  // miss it.
  m.ui->CloseAll();
  BuildMenuEngagement(*m.ui);

  // Created after the pages so that it covers whichever one is open.
  GameObject* loading = CreateScreenObject("FakeLoading", m.canvas);
  loading->AddComponent<Image>()->color = Color::black();
  MenuText(loading, "Text", "Loading...", 40);
  loading->SetActive(false);
  m.ui->FakeLoading = loading;
  // The toast comes after the loading cover, so a message can still be read in front of it.
  BuildPresentation(m);
  // Layout finds elements by path, so it has to follow everything it places, the toast included.
  // It overrides the provisional positions the builders gave the car and level buttons.
  LayOutMainMenu(*m.canvas);

  GameObject::Create("FullScreenController")->AddComponent<FullScreenController>();

  // The sound table can come this late because the handlers above look up the SoundManager
  // instance when pressed, not while the pages are being built.
  GameObject* soundObject = GameObject::Create("SoundManager");
  auto* table = soundObject->AddComponent<SoundManager>();
  for (const char* name : {"CLICK", "BACK", "Click2", "BUY", "Swish_for_Car", "EngineStart"}) {
    table->sounds.push_back({name, 0, name, 1, 1, false, {}});
  }
  // The music is the one entry with its loop flag set and the one listed in musicEntries; the
  // effects above have neither. A second music track would need both.
  table->sounds.push_back({"MenuMusic", 0, "MenuMusic", 0.8f, 1, true, {}});
  table->musicEntries.push_back("MenuMusic");
}

}  // namespace pc
