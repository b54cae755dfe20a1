#pragma once

// The open-in commands of a document window: the source document opened
// unconverted in an installed version of the target application, the
// version chosen by the settings and the user, and the export road when no
// installed version takes the document as it is. Nothing while a progress
// sheet is over the window.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/OnboardingPageView.h"
#include "bridge/conversion/outputs/ConversionType.h"

class DocumentExportController;
class DocumentViewController;
class OnboardingViewController;
class OpenInWorker;
class ProgressViewController;
class VersionEnum;
enum class ApplicationWorkerKind;

class DocumentOpenInController {
 public:
  DocumentOpenInController(DocumentViewController &owner, DocumentExportController &exports);
  ~DocumentOpenInController();

  void openInInDesign();
  void openInQuarkXPress();
  void openInAcrobat();
  void openInIllustrator();
  void openInPublisher();
  // Whether the command of the target key ("indesign", "quarkxpress",
  // "acrobat", "illustrator", "publisher") can reach an application: an
  // installation of its target or, for "acrobat", the open-in row's chosen
  // or system default application.
  bool openInCommandEnabled(const std::string &targetKey) const;
  // The same answer for a document at `documentPath` (empty: none). Asks the
  // desktop and may block: never on the main thread but in a test.
  static bool openInReachable(const std::string &targetKey, const std::string &documentPath);
  // The target keys of the open-in commands, in menu order.
  static const std::vector<std::string> &openInTargetKeys();
  // The enabled state of each open-in command, by target key.
  using OpenInStates = std::map<std::string, bool>;
  // Finds the states off the main thread; `done` gets them on the main
  // queue. A request while a scan runs is answered by one more scan after
  // it, to the latest `done`.
  void refreshOpenInStates(
      std::function<void(DocumentViewController &, const OpenInStates &)> done);
  // The states the last scan found; none before the first answer.
  const std::optional<OpenInStates> &openInStates() const { return openInStates_; }
  // The common body of the commands: the installation scan, then
  // openInApplication. The scan runs off the main thread and `then` on the
  // main queue; a scan that has not answered within kInstallationScanTimeout
  // seconds ends the command with the alert of a target that cannot be
  // located, and its late answer is dropped. A command while a scan runs or
  // a progress sheet shows does nothing.
  static constexpr double kInstallationScanTimeout = 30;
  void runOpenInCommand(const std::string &targetKey);
  void scanInstallations(
      ApplicationWorkerKind kind,
      std::function<void(DocumentViewController &, std::shared_ptr<OpenInWorker>)> then);
  void openInApplication(std::shared_ptr<OpenInWorker> worker);
  // Exports the document into a type the worker's application opens (or
  // `type`), beside a PDF source or in the per-user export folder, and
  // opens the result there afterwards.
  void exportAndOpenInWorker(std::shared_ptr<OpenInWorker> worker,
                             std::optional<ConversionType> type);
  // The version choice for the window's record.
  void chooseVersionAndOpen();
  // Exports into the first output the version opens; false when none.
  bool convertForVersion(const VersionEnum &version);
  // The page explaining the version choice, once per document type.
  void showOpenInOnboarding(uint32_t documentType);
  std::shared_ptr<OnboardingViewController> openInOnboarding() const { return openInOnboarding_; }
  // The page lies over the window's content: it goes before the window.
  void closeOnboarding() { openInOnboardingView_.reset(); }
  // Opens the source file with the worker's version, reporting on the sheet.
  void openWithWorker(std::shared_ptr<OpenInWorker> worker,
                      std::shared_ptr<ProgressViewController> sheet);

 private:
  DocumentViewController &owner_;
  DocumentExportController &exports_;
  std::shared_ptr<OnboardingViewController> openInOnboarding_;
  std::unique_ptr<ui::OnboardingPageView> openInOnboardingView_;  // goes before its page
  bool scanRunning_ = false;
  std::optional<OpenInStates> openInStates_;
  std::function<void(DocumentViewController &, const OpenInStates &)> openInStatesDone_;
  bool openInStatesScanning_ = false;
  bool openInStatesAgain_ = false;
};
