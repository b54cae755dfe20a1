#pragma once

// The layouts of a multi-layout project that a preview driver read (absent
// for other types): their names, fetched once; the chosen one; the one the
// file marks as current. Part of its preview driver, which it reaches for
// the document and its type.

#include <optional>
#include <string>
#include <vector>

class DSDocumentViewController;

class DSPreviewLayouts {
 public:
  explicit DSPreviewLayouts(const DSDocumentViewController &controller) : controller_(controller) {}
  DSPreviewLayouts(const DSPreviewLayouts &) = delete;
  DSPreviewLayouts &operator=(const DSPreviewLayouts &) = delete;

  const std::optional<std::vector<std::string>> &layoutNames();
  const std::optional<std::string> &layoutName() const { return layoutName_; }
  void setLayoutName(std::optional<std::string> name) { layoutName_ = std::move(name); }
  const std::optional<std::string> &defaultLayoutName();
  // Selects the layout of that name for post-processing; false when none has it.
  bool setLayout(const std::string &name);

 private:
  const DSDocumentViewController &controller_;
  std::optional<std::vector<std::string>> layoutNames_;
  bool layoutNamesFetched_ = false;
  std::optional<std::string> layoutName_;
  std::optional<std::string> defaultLayoutName_;
};
