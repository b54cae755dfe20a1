#pragma once

// How a preview driver's pages are to be shown: rulers, bounding boxes and
// the built-in preview. Each flag may be read and set from any thread.
// Part of its preview driver.

#include <atomic>

class DSPreviewSettings {
 public:
  DSPreviewSettings() = default;
  DSPreviewSettings(const DSPreviewSettings &) = delete;
  DSPreviewSettings &operator=(const DSPreviewSettings &) = delete;

  bool showRulers() const { return showRulers_.load(); }
  void setShowRulers(bool show) { showRulers_.store(show); }
  bool showBoundingBoxes() const { return showBoundingBoxes_.load(); }
  void setShowBoundingBoxes(bool show) { showBoundingBoxes_.store(show); }
  bool useBuiltInPreview() const { return useBuiltInPreview_.load(); }
  void setUseBuiltInPreview(bool use) { useBuiltInPreview_.store(use); }

 private:
  std::atomic<bool> showRulers_{false};
  std::atomic<bool> showBoundingBoxes_{false};
  std::atomic<bool> useBuiltInPreview_{false};
};
