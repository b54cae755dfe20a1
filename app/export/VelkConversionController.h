#pragma once

// A conversion handed to a sibling edition: the driver converts nothing
// itself. It finds an installed edition (one whose desktop entry the
// desktop knows) that opens the document type its delegate names, and asks
// it through that edition's URL scheme to export the file:
//   belvo://export/?filepath=…&destinationPath=…&format=IDML&statusUpdatesUrl=…
// The sibling reports back through this edition's "statusupdate" command;
// dispatchStatusUpdate turns those reports into the delegate's callbacks.
//
// The status-return URL carries this process's random token, and a report
// counts only when it brings the token back: any program may open a
// "statusupdate" link, and without the token one could end or steer a
// conversion it never started. A hand-off that hears nothing for 600
// seconds ends with -20, so that a sibling that never answers (it failed
// to start, or quit) does not hold its window open for ever.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/export/StatusUpdates.h"
#include "app/shell/VelkAppTool.h"
#include "bridge/conversion/DSConversionController.h"

class MainQueue;

class VelkConversionController : public DSConversionController {
 public:
  using DSConversionController::DSConversionController;

  // The hand-off; runs on the caller's thread.
  void prepareConversion() override;
  // Not used: the hand-off reads no document.
  void prepareVkDocument() override {}
  // Tells the delegate at once; the sibling is not told.
  void cancelConversion() override;
  std::optional<std::vector<std::string>> layoutNames() override { return std::nullopt; }

  // Passes a report to every handed-off conversion whose destination is
  // the path, character for character; a report without this process's
  // token reaches none. Main thread.
  static void dispatchStatusUpdate(const std::string &destinationPath, StatusUpdateKind kind,
                                   std::optional<int32_t> progress,
                                   const std::optional<std::string> &progressText,
                                   const std::optional<std::string> &token);

  // This edition's status-return URL: scheme "://statusupdate/?token=" and
  // the token.
  static std::string statusReturnURL();
  static const std::string &token();
  // The hand-off URL for the edition; none when a part cannot be formed.
  // The format's display name is percent-encoded like the paths: names
  // such as "Story Text" hold blanks, which a URL cannot carry as they are.
  static std::optional<std::string> handOffURL(VelkAppTool::App edition, const std::string &source,
                                               const std::string &destination, ConversionType type);
  // The first edition in table order, other than this one, that opens the
  // type and is installed. This edition is passed over: the editions are one
  // program, so handing the file to its own edition would start this same
  // program again on a file it has just handed off.
  static std::optional<VelkAppTool::App> editionFor(uint32_t documentType);
  // Whether some edition's row lists the type.
  static bool someEditionOpens(uint32_t documentType);

  // What the hand-off asks of the desktop; tests replace it.
  struct Environment {
    // Whether the edition is installed.
    std::function<bool(VelkAppTool::App)> installed;
    // Hands the URL to the edition; false when it could not be started.
    std::function<bool(VelkAppTool::App, const std::string &url)> open;
    // Where the silence timer runs (the shared main queue when null).
    MainQueue *queue = nullptr;
  };
  static void setEnvironment(Environment environment);
  // Restores the desktop's environment and forgets every hand-off (tests).
  static void reset();

  // How long a hand-off waits for a report before it ends with -20.
  static constexpr double kSilenceLimitSeconds = 600;

 private:
  ~VelkConversionController() override = default;
  // The report for this controller (main thread). A reported progress is
  // held to 0..100: the delegate takes an unsigned percentage, and a
  // sibling's -5 or 900 would otherwise wrap round or overrun the bar.
  void receive(StatusUpdateKind kind, std::optional<int32_t> progress,
               const std::optional<std::string> &progressText);
  void armSilenceTimer();

  uint64_t reportsSeen_ = 0;
  bool ended_ = false;
};
