#include "app/export/ConversionViewController.h"

#include <filesystem>
#include <iostream>

#include "app/shell/URLUtilities.h"
#include "app/shell/VelkErrorType.h"
#include "bridge/conversion/DSConversionController.h"

namespace {

// Progress is shown in steps of this many percent, so a long reading does
// not flood the terminal.
constexpr int32_t kProgressStep = 10;

}  // namespace

ConversionViewController::ConversionViewController(std::ostream &out,
                                                   const std::atomic<bool> *cancelRequest)
    : out_(out), cancelRequest_(cancelRequest) {}

ConversionViewController::~ConversionViewController() = default;

std::string ConversionViewController::destinationBesideSource(const std::string &source,
                                                              ConversionType type) {
  const std::filesystem::path sourcePath(source);
  const std::string base = sourcePath.stem().string();
  const std::string extension = DSConversionController::fileExtensionForConversionType(type);
  const std::string folder =
      uniqueFilePath((sourcePath.parent_path() / (base + "_" + extension)).string());
  if (type == ConversionTypePDF) return folder;
  return (std::filesystem::path(folder) / (base + "." + extension)).string();
}

void ConversionViewController::updateWindowTitle(const char *layoutName) {
  std::string title = "Convert - " + std::filesystem::path(sourcePath_).filename().string();
  if (layoutName != nullptr) title += std::string(" [") + layoutName + "]";
  out_ << title << "\n";
}

void ConversionViewController::setStatus(const std::string &text) {
  if (text == status_) return;
  status_ = text;
  out_ << "  " << text << "\n";
}

void ConversionViewController::presentConversion(const std::string &source,
                                                 const std::optional<std::string> &destination,
                                                 ConversionType type, DSConversionOptions options) {
  sourcePath_ = source;
  updateWindowTitle(nullptr);
  options.set("AllLayouts", int64_t{1});
  setStatus("Preparing\u2026");

  if (ConversionTypeExtension(type) == nullptr) {
    conversionFinishedWithError(kDSStatusUnsupportedExportType, type);
    return;
  }
  exportedPath_ = destination ? *destination : destinationBesideSource(source, type);
  if (!destination) {
    // Claim the folder beside the source at once, so that a conversion
    // running in parallel cannot pick the same name.
    const std::filesystem::path named = type == ConversionTypePDF
                                            ? std::filesystem::path(exportedPath_)
                                            : std::filesystem::path(exportedPath_).parent_path();
    const std::optional<std::string> folder = createUniqueFolder(named.string());
    if (!folder) {
      out_ << "  Unable to create the folder " << named.string() << "\n";
      conversionFinishedWithError(kDSStatusCannotCreate, type);
      return;
    }
    createdFolder_ = *folder;
    const std::string extension = DSConversionController::fileExtensionForConversionType(type);
    exportedPath_ = type == ConversionTypePDF
                        ? *folder
                        : (std::filesystem::path(*folder) /
                           (std::filesystem::path(source).stem().string() + "." + extension))
                              .string();
  }
  current_ = VKRef<DSConversionController>::adopt(
      new DSConversionController(source, exportedPath_, type, std::move(options), this));

  std::error_code error;
  const auto permissions = std::filesystem::status(source, error).permissions();
  const bool readable =
      !error && (permissions & std::filesystem::perms::owner_read) != std::filesystem::perms::none;
  if (!readable) {
    out_ << "  Unable to Read File: " << source << "\n";
    conversionFinishedWithError(kDSStatusCannotRead, type);
    return;
  }
  runQueue();
}

void ConversionViewController::runQueue() {
  // A conversion's callbacks come while it runs, so it is disposed of and
  // released only here, after its run returned.
  while (current_) {
    current_->prepareConversion();
    current_->dispose();
    current_ = VKRef<DSConversionController>();
    if (queue_.empty()) break;
    current_ = queue_.front();
    queue_.pop_front();
  }
}

void ConversionViewController::conversionProgressUpdate(uint32_t percent, const char *text) {
  const auto shown = static_cast<int32_t>(percent > 100 ? 100 : percent);
  if (text != nullptr) setStatus(text);
  if (shown == 0 || shown == 100 || shown >= shownPercent_ + kProgressStep ||
      shown < shownPercent_) {
    if (shown != shownPercent_) out_ << "  [" << shown << "%]\n";
    shownPercent_ = shown;
  }
}

void ConversionViewController::conversionProgressUpdateText(const char *text) {
  if (text != nullptr) setStatus(text);
}

void ConversionViewController::conversionFinished(const char *destinationPath, ConversionType) {
  ++successCount_;
  conversionProgressUpdate(100, nullptr);
  const std::string written = destinationPath != nullptr ? destinationPath : "";
  writtenPaths_.push_back(written);
  out_ << "  Written: " << written << "\n";
  processNextConversion();
}

void ConversionViewController::conversionFinishedWithError(int64_t status, ConversionType) {
  std::cerr << "Conversion Finished With Error: " << VelkErrorTitle(status) << "\n";
  out_ << "  Conversion Finished With Error: " << VelkErrorTitle(status) << " (" << status << ")\n";
  ++failedCount_;
  shownPercent_ = 0;
  removeEmptyDestinationFolder();
  processNextConversion();
}

void ConversionViewController::conversionCanceled(ConversionType) {
  queue_.clear();
  canceled_ = true;
  shownPercent_ = 0;
  setStatus("Conversion Canceled!");
  removeEmptyDestinationFolder();
}

bool ConversionViewController::shouldCancel() {
  return cancelRequest_ != nullptr && cancelRequest_->load();
}

bool ConversionViewController::queueAdditionalConversion(DSConversionController *controller) {
  if (controller == nullptr) return false;
  queue_.push_back(VKRef<DSConversionController>::retain(controller));
  return true;
}

void ConversionViewController::setLayoutName(const char *name) {
  if (name != nullptr) updateWindowTitle(name);
}

void ConversionViewController::removeEmptyDestinationFolder() {
  if (createdFolder_.empty()) return;
  std::error_code error;
  if (std::filesystem::is_directory(createdFolder_, error) &&
      std::filesystem::is_empty(createdFolder_, error)) {
    std::filesystem::remove(createdFolder_, error);
  }
}

void ConversionViewController::processNextConversion() {
  if (!queue_.empty()) {
    setStatus("Processing\u2026");
  } else if (successCount_ > 0 && failedCount_ > 0) {
    setStatus("Successfully Converted: " + std::to_string(successCount_) +
              "\nFailed to Convert: " + std::to_string(failedCount_));
  } else if (failedCount_ > 0) {
    setStatus("Conversion Failed!");
  } else {
    setStatus("Conversion Finished!");
  }
}
