#pragma once

// A small prompt with a title and a pop-up list, shown as a sheet of a
// document window, through which the user chooses one option (which layout
// of a multi-layout project to view, for one). The option chosen at first
// is marked as the default: bold and underlined, with the tooltip "Default
// Layout" unless the setting "hideToolTips" is true. Pressing Select hands
// the chosen title to the selection handler, dismisses the prompt and then
// runs the closure in the background.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/DocumentWindow.h"

class SelectionHandler {
 public:
  virtual ~SelectionHandler() = default;
  virtual void handleSelection(const std::string &title) = 0;
};

class DropDownPromptViewController {
 public:
  // Runs work off the main thread (a thread of its own when null).
  using Background = std::function<void(std::function<void()>)>;

  std::optional<std::string> titleString;
  std::optional<std::vector<std::string>> optionsArray;
  std::optional<std::string> selectedItem;
  std::weak_ptr<SelectionHandler> selectionHandler;
  std::function<void()> closure;

  // What the sheet shows: the title, the options, the selected item and
  // its tooltip.
  ui::DropDownPromptSheet viewDidLoad() const;
  // The Select button with the option at index chosen (none: nothing
  // selected): the handler hears the title, then the closure runs through
  // background. Answered once; later presses do nothing.
  void didClickSelect(std::optional<size_t> index, const Background &background = nullptr);
  bool answered() const { return answered_; }

 private:
  bool answered_ = false;
};
