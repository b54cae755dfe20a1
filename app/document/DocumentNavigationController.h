#pragma once

// The page navigation of a document window: scrolling to a page or the
// next spread, working out the current page while the user scrolls, the
// page pop-up and typed page numbers, the caption under every page and
// switching layouts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/document/DropDownPromptViewController.h"
#include "app/document/SmallViews.h"
#include "engine/foundation/geometry/VKCGRect.h"

class DocumentViewController;

class DocumentNavigationController : public SelectionHandler {
 public:
  explicit DocumentNavigationController(DocumentViewController &owner);

  void scrollToPage(int64_t page, bool animate, bool spread);
  void doSpreadUp();
  void doSpreadDown();
  // The visible area was scrolled: the current page follows.
  void previewBoundsChanged();
  // Works out the current page from the visible part of the document view
  // (none: not a clip view's bounds).
  void trackCurrentPage(const std::optional<VKCGRect> &visible);
  void currentPageDidChange(uint32_t previous);
  uint32_t currentPageNumber() const { return currentPageNumber_; }
  std::optional<uint32_t> scrollingTo() const { return scrollingTo_; }

  // Pages, captions and layouts.
  void fillPagePopUp();
  void makePageCaptions();
  void updatePageCaptions();
  // The frame of page n's caption, when captions exist.
  std::optional<VKCGRect> captionFrame(uint32_t page) const;
  // The page box's editing ended with its text; a chosen item (none: the
  // text was typed).
  void pagePopUpEditingEnded(const std::string &text);
  void didSelectPage(std::optional<size_t> item, const std::string &text);
  // The layout pop-up's choice reopens the file with that layout.
  void didSelectLayout(const std::string &title);
  // Shows the layout of that name in the window.
  void selectLayout(const std::string &name);
  // The reading asks which layout of a project to show: the one the open
  // command named, else the user's choice in a drop-down prompt; the read
  // goes on in the background with closure.
  void promptToUpdateSelectedLayoutWithClosure(std::function<void()> closure);
  std::shared_ptr<DropDownPromptViewController> presentDropDownPrompt(
      const std::string &title, const std::vector<std::string> &options,
      const std::string &selectedItem, std::function<void()> closure);
  std::shared_ptr<DropDownPromptViewController> dropDownPrompt() const { return prompt_; }
  // The prompt's choice.
  void handleSelection(const std::string &title) override;
  // The window closes: the prompt goes.
  void closePrompt() { prompt_.reset(); }
  const std::vector<std::string> &pagePopUpItems() const { return pagePopUpItems_; }
  std::optional<size_t> pagePopUpSelection() const { return pagePopUpSelection_; }
  const std::string &pagePopUpText() const { return pagePopUpText_; }
  const std::optional<std::vector<RoundedTextField>> &pageCaptions() const { return pageCaptions_; }

 private:
  void showCaptions();

  DocumentViewController &owner_;
  uint32_t currentPageNumber_ = 1;
  std::optional<uint32_t> scrollingTo_;
  std::vector<std::string> pagePopUpItems_;
  std::optional<size_t> pagePopUpSelection_;
  std::string pagePopUpText_;
  std::optional<std::vector<RoundedTextField>> pageCaptions_;
  std::shared_ptr<DropDownPromptViewController> prompt_;
};
