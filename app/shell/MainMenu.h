#pragma once

// The main menu as a tree of tagged items. The application builds its
// default menu, adjusts it once at launch (items removed by their tags, the
// application menu's titles given the product name) and the toolkit turns
// the result into its own menu.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MenuItem {
  int64_t tag = 0;
  std::string title;
  std::string action;       // the application action it sends ("open"); empty: none
  std::string identifier;   // e.g. "convert2IDML"
  std::string accelerator;  // the toolkit's accelerator text ("<Control>o")
  // Present for an item with a submenu.
  std::optional<std::vector<MenuItem>> submenu;
};

struct MenuModel {
  std::vector<MenuItem> items;  // the top-level items
};

namespace MainMenu {

// The application menu and the menus the application's actions live in.
MenuModel defaultMenu();
// The launch adjustment: stops at the first missing item or submenu and
// keeps what it changed before.
void adjustMainMenu(MenuModel &menu, const std::string &productName);
// The item with the tag directly in items; null when none.
MenuItem *findItem(std::vector<MenuItem> &items, int64_t tag);

}  // namespace MainMenu
