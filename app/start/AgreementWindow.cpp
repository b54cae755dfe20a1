/*
 * Decides whether the agreement has to be shown, runs it modally and turns the answer into a
 * go-ahead for start-up. The function show checks the stored flags, fills a controller on its own
 * stack and passes it to the desktop's runAgreement. During that run agree or disagree settles
 * outcome_ and calls onEnd_, and show reads the outcome afterwards.
 */
#include "app/start/AgreementWindow.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/start/Onboarding.h"
#include "app/start/StartUI.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/AppIdentity.h"
#include "app/values/UserDefaults.h"

namespace fs = std::filesystem;

void AgreementViewController::applySimpleContinue() {
  // A title given beforehand wins, and a second call changes nothing.
  if (isSimpleContinue && !agreeTitle) agreeTitle = "Continue";
}

std::string AgreementViewController::productName() const { return AppIdentity::productName(); }

std::string AgreementViewController::markup() const {
  if (!htmlFilePath) return {};
  std::ifstream file(*htmlFilePath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return OnboardingViewController::markupFromHTML(text.str());
}

void AgreementViewController::agree() {
  // The first answer stands: a later call to either method returns early, so a refusal cannot be
  // followed by a stored flag and onEnd_ is not called twice.
  if (outcome_ != Outcome::running) return;
  if (prefKey) UserDefaults::secondary().set(*prefKey, SettingValue(true));
  outcome_ = Outcome::agreed;
  ui::log("agreement", {{"answer", std::string("agree")}});
  if (onEnd_) onEnd_();
}

void AgreementViewController::disagree() {
  if (outcome_ != Outcome::running) return;
  outcome_ = Outcome::disagreed;
  ui::log("agreement", {{"answer", std::string("disagree")}});
  if (onEnd_) onEnd_();
}

void AgreementViewController::openDocument() {
  if (htmlFilePath) ui::current().openURI("file://" + *htmlFilePath);
}

namespace AgreementController {

std::optional<std::string> resourcePath(const std::string &name) {
  std::vector<fs::path> folders;
  std::error_code error;
  // Installed: <prefix>/bin/ardix and <prefix>/share/ardix/.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  // Two steps up from the program: /usr/bin/ardix gives /usr/share/ardix. This folder is searched
  // first; if the link cannot be read, only ARDIX_SOURCE_DATA_DIR is left.
  if (!error) folders.push_back(program.parent_path().parent_path() / "share" / "ardix");
  folders.emplace_back(ARDIX_SOURCE_DATA_DIR);
  for (const fs::path &folder : folders) {
    const fs::path candidate = folder / (name + ".html");
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::nullopt;
}

bool show(const std::string &key, const std::string &resourceName, bool isSimpleContinue,
          const std::optional<std::string> &description, const std::optional<double> &height) {
  if (UserDefaults::standard().boolForKey(key)) return true;
  if (UserDefaults::secondary().boolForKey(key)) return true;
  start::StartUI &desktop = start::current();
  if (!desktop.showsWindows()) return true;
  const std::optional<std::string> path = resourcePath(resourceName);
  // Without the file start-up goes on and no flag is stored, so the next launch looks for it
  // again.
  if (!path) return true;
  AgreementViewController controller;
  controller.isSimpleContinue = isSimpleContinue;
  // Has to follow the assignment of isSimpleContinue, which this call reads.
  controller.applySimpleContinue();
  controller.prefKey = key;
  controller.htmlFilePath = path;
  controller.descriptionString = description;
  controller.contentHeight = height;
  ui::log("window", {{"title", std::string("License Agreement")}});
  desktop.runAgreement(controller);
  // A run that ended without an answer also returns true, but leaves the flag unset.
  return controller.outcome() != AgreementViewController::Outcome::disagreed;
}

}  // namespace AgreementController
