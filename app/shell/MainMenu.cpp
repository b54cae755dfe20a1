/*
 * Builds the menu bar as plain data and then fits it to the running product. defaultMenu makes the
 * full model with "Ardix" in its titles; adjustMainMenu takes out entries and puts the product
 * name into three of them. The two agree through the numeric tags, by which findItem and
 * removeItem locate entries. Both search a single level, so a submenu's items have to be searched
 * in that submenu.
 */
#include "app/shell/MainMenu.h"

#include <algorithm>

#include "app/shell/Alerts.h"

namespace MainMenu {

namespace {

// These tags tie defaultMenu to adjustMainMenu; changing one in only one of the two makes the
// adjustment stop early or skip a step. Items with tag 0 share it and cannot be told apart by tag.
constexpr int64_t kApplicationMenu = 17112101771;
constexpr int64_t kFileMenu = 7113;
constexpr int64_t kEditMenu = 1113111;
constexpr int64_t kViewMenu = 70015;
constexpr int64_t kFormatMenu = 9731647;
constexpr int64_t kFullScreen = 115463;
constexpr int64_t kAbout = 460117;
constexpr int64_t kHide = 14103;
constexpr int64_t kQuit = 1117;

// Takes out the first match only. The erase shifts the items behind it, so pointers from findItem
// to that place or later in the same list no longer hold.
bool removeItem(std::vector<MenuItem> &items, int64_t tag) {
  const auto found = std::find_if(items.begin(), items.end(),
                                  [tag](const MenuItem &item) { return item.tag == tag; });
  if (found == items.end()) return false;
  items.erase(found);
  return true;
}

MenuItem item(int64_t tag, std::string title, std::string action = {},
              std::string accelerator = {}) {
  MenuItem made;
  made.tag = tag;
  made.title = std::move(title);
  made.action = std::move(action);
  made.accelerator = std::move(accelerator);
  return made;
}

// Assigning the list is what gives the entry a submenu, which adjustMainMenu requires of four of
// the menus.
MenuItem menu(int64_t tag, std::string title, std::vector<MenuItem> items) {
  MenuItem made = item(tag, std::move(title));
  made.submenu = std::move(items);
  return made;
}

}  // namespace

// The pointer leads into the caller's list and holds until that list is changed in size. With
// repeated tags the first item wins.
MenuItem *findItem(std::vector<MenuItem> &items, int64_t tag) {
  for (MenuItem &candidate : items) {
    if (candidate.tag == tag) return &candidate;
  }
  return nullptr;
}

// Each item's action is the application delegate's menu action of that
// role: "open" openDocument:, "convert" openAndConvert:, "getstarted"
// showGetStartedWindow:, "preferences" showPreferencesWindow:, "about"
// about:, "manual" showManual:, "tutorials" showTutorials:, "support"
// showSupport:, "featurerequest" showSupportFeatureRequest:, "evrith"
// showEvrith:, "checkforupdate" checkForUpdate:, "resetonboarding"
// resetOnboarding:. No item opens a script installer window: the
// applications it installs scripts for do not exist on Linux.
MenuModel defaultMenu() {
  // Built ahead of the list because item() takes no identifier.
  MenuItem convert = item(0, "Convert to IDML\u2026", "convert", "<Control><Shift>o");
  convert.identifier = "convert2IDML";
  MenuModel model;
  model.items = {
      menu(kApplicationMenu, "Ardix",
           {item(kAbout, "About Ardix", "about"),
            item(0, "Preferences\u2026", "preferences", "<Control>comma"),
            item(11711317177003, "Services"), item(kHide, "Hide Ardix"),
            item(9437177003, "Hide Others"), item(53944704, "Show All"),
            item(kQuit, "Quit Ardix", "quit", "<Control>q")}),
      menu(kFileMenu, "File",
           {item(0, "Open\u2026", "open", "<Control>o"), convert,
            item(0, "Export as IDML\u2026", "exportidml", "<Control>e"),
            item(0, "Export as PDF\u2026", "exportpdf", "<Control><Shift>e"),
            item(0, "Export\u2026", "exportsheet", "<Control><Alt>e"),
            item(0, "Open in InDesign", "openinindesign"),
            item(0, "Open in QuarkXPress", "openinquarkxpress"),
            item(0, "Open in PDF Application", "openinacrobat"),
            item(0, "Open in Illustrator", "openinillustrator"),
            item(0, "Open in Affinity Publisher", "openinpublisher"),
            item(0, "Get Started", "getstarted"),
            item(0, "Edit Unknown Characters\u2026", "showGlyphEditor")}),
      menu(kEditMenu, "Edit",
           {item(11711317, "Start Dictation\u2026"), item(117113173, "Emoji & Symbols"),
            item(117113170, "AutoFill"), item(111311177063, "Substitutions")}),
      menu(kFormatMenu, "Format", {item(0, "Font")}),
      menu(kViewMenu, "View", {item(kFullScreen, "Enter Full Screen")}),
      menu(0, "Help",
           {item(0, "Ardix Help", "manual"), item(0, "Tutorials", "tutorials"),
            item(0, "Check for Updates\u2026", "checkforupdate"),
            item(0, "Contact Support\u2026", "support"),
            item(0, "Request a Feature\u2026", "featurerequest"), item(0, "Evrith", "evrith"),
            item(0, "Reset Onboarding", "resetonboarding")}),
  };
  return model;
}

// A missing entry can end the work midway, and the steps done until then stay in effect. Run on
// defaultMenu with "Belvo", it cuts the application menu from seven items to four and the bar from
// six menus to four: Format is removed outright, and View goes last because Full Screen was its
// only item.
void adjustMainMenu(MenuModel &menu, const std::string &productName) {
  // Step 2: the four items and their submenus.
  MenuItem *application = findItem(menu.items, kApplicationMenu);
  MenuItem *file = findItem(menu.items, kFileMenu);
  MenuItem *edit = findItem(menu.items, kEditMenu);
  MenuItem *view = findItem(menu.items, kViewMenu);
  // All four are checked before the first change, so a menu lacking one of them is left as it was.
  if (application == nullptr || !application->submenu || file == nullptr || !file->submenu ||
      edit == nullptr || !edit->submenu || view == nullptr || !view->submenu) {
    return;
  }
  // Step 3.
  std::vector<MenuItem> &editItems = *edit->submenu;
  // The three go together or not at all; if one is absent, the other two stay.
  if (findItem(editItems, 11711317) && findItem(editItems, 117113173) &&
      findItem(editItems, 117113170)) {
    removeItem(editItems, 11711317);
    removeItem(editItems, 117113173);
    removeItem(editItems, 117113170);
  }
  // Without this item the function ends here, before the product name is set.
  if (!removeItem(editItems, 111311177063)) return;
  // Step 4: removing may move the items; the pointers are looked up again.
  if (!removeItem(menu.items, kFormatMenu)) return;
  // In defaultMenu View stands right behind Format, so after the erase the old view pointer would
  // lead to Help. Both lookups succeed, as the two menus were found above and only Format was
  // removed.
  application = findItem(menu.items, kApplicationMenu);
  view = findItem(menu.items, kViewMenu);
  // Step 5.
  if (!removeItem(*view->submenu, kFullScreen)) return;
  // Step 6.
  std::vector<MenuItem> &appItems = *application->submenu;
  MenuItem *about = findItem(appItems, kAbout);
  MenuItem *hide = findItem(appItems, kHide);
  MenuItem *quit = findItem(appItems, kQuit);
  // The titles are set before the next step because its erases move Hide and Quit within this
  // list. If one of the three is missing, none is renamed.
  if (about != nullptr && hide != nullptr && quit != nullptr) {
    about->title = formatText("About %@", {productName});
    hide->title = formatText("Hide %@", {productName});
    quit->title = formatText("Quit %@", {productName});
  }
  // Step 7.
  if (findItem(appItems, 11711317177003) && findItem(appItems, 9437177003) &&
      findItem(appItems, 53944704)) {
    // From here on about, hide and quit must not be used: Services stands before Hide, and its
    // removal shifts what follows.
    removeItem(appItems, 11711317177003);
    removeItem(appItems, 9437177003);
    removeItem(appItems, 53944704);
  }
  // Step 8.
  if (view->submenu->empty()) removeItem(menu.items, kViewMenu);
}

}  // namespace MainMenu
