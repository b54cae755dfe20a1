/*
 * Fills the prompt's sheet from the controller's fields and handles its answer once: first the
 * handler, then the closure.
 */
#include "app/document/DropDownPromptViewController.h"

#include <thread>

#include "app/values/UserDefaults.h"

ui::DropDownPromptSheet DropDownPromptViewController::viewDidLoad() const {
  ui::DropDownPromptSheet sheet;
  sheet.title = titleString.value_or("");
  if (optionsArray) sheet.options = *optionsArray;
  for (size_t index = 0; index < sheet.options.size(); ++index) {
    // The first match wins when options repeat; with no match, selected keeps its initial value.
    if (selectedItem && sheet.options[index] == *selectedItem) {
      sheet.selected = index;
      break;
    }
  }
  if (!UserDefaults::standard().boolForKey("hideToolTips")) sheet.defaultTooltip = "Default Layout";
  return sheet;
}

void DropDownPromptViewController::didClickSelect(std::optional<size_t> index,
                                                  const Background &background) {
  if (answered_) return;
  // Set before the handler runs, so a press made from inside it returns at once.
  answered_ = true;
  if (index && optionsArray && *index < optionsArray->size()) {
    if (auto handler = selectionHandler.lock()) handler->handleSelection((*optionsArray)[*index]);
  }
  if (!closure) return;
  std::function<void()> work = std::move(closure);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  closure = nullptr;
  if (background) {
    background(std::move(work));
  } else {
    std::thread(std::move(work)).detach();
  }
}
