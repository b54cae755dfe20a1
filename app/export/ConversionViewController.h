#pragma once

// The conversion window, rendered on a terminal: converts one source file
// without opening it, writing its title, status line and progress as lines,
// and runs the further conversions the driver queues (one per extra layout
// of a multi-layout project).

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>

#include "bridge/conversion/ConversionType.h"
#include "bridge/conversion/DSConversionOptions.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/model/DSConversionDelegate.h"

class DSConversionController;

class ConversionViewController : public DSConversionDelegate {
 public:
  // out receives the window's lines; cancelRequest (may be null) is read
  // whenever the work asks whether to stop.
  ConversionViewController(std::ostream &out, const std::atomic<bool> *cancelRequest);
  ~ConversionViewController() override;

  // Converts source (to destination, or beside the source when none is
  // given) and every conversion queued meanwhile; returns when all ended.
  void presentConversion(const std::string &source, const std::optional<std::string> &destination,
                         ConversionType type, DSConversionOptions options);

  void conversionProgressUpdate(uint32_t percent, const char *text) override;
  void conversionProgressUpdateText(const char *text) override;
  void conversionFinished(const char *destinationPath, ConversionType type) override;
  void conversionFinishedWithError(int64_t status, ConversionType type) override;
  void conversionCanceled(ConversionType type) override;
  bool shouldCancel() override;
  bool queueAdditionalConversion(DSConversionController *controller) override;
  void setLayoutName(const char *name) override;
  uint32_t getDocumentType() override { return 0; }

  int64_t successCount() const { return successCount_; }
  int64_t failedCount() const { return failedCount_; }
  bool wasCanceled() const { return canceled_; }
  // The destination of the conversion the window started.
  const std::string &exportedPath() const { return exportedPath_; }
  // The files written by the conversions that finished.
  const std::deque<std::string> &writtenPaths() const { return writtenPaths_; }

  // The destination beside source: "<folder>/<base>_<extension>" made
  // unique, plus "/<base>.<extension>" for every type but PDF.
  static std::string destinationBesideSource(const std::string &source, ConversionType type);

 private:
  void updateWindowTitle(const char *layoutName);
  void setStatus(const std::string &text);
  // The status line after a conversion ended.
  void processNextConversion();
  // Runs the current conversion and then the queued ones, in order.
  void runQueue();
  // Removes the destination folder this window made when it stayed empty.
  void removeEmptyDestinationFolder();

  std::ostream &out_;
  const std::atomic<bool> *cancelRequest_;
  std::deque<VKRef<DSConversionController>> queue_;
  VKRef<DSConversionController> current_;
  int64_t successCount_ = 0;
  int64_t failedCount_ = 0;
  bool canceled_ = false;
  std::string sourcePath_;
  std::string exportedPath_;
  std::string createdFolder_;
  std::string status_;
  int32_t shownPercent_ = -1;
  std::deque<std::string> writtenPaths_;
};
