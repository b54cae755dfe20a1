#pragma once

// The application delegate: start-up, the files and URLs handed to the
// application (by the command line, a second instance or the desktop), the
// open and convert actions, the main menu and the shell's small windows.
// It holds no toolkit types: it speaks to the desktop through ui::UI, and a
// desktop runner (app/gtk) drives it from the toolkit's main loop.
//
// "-convertToIDML" without "--gui" keeps the terminal road: the files named
// are converted at once, each as the conversion window converts it, with
// the window's texts written to the terminal.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/shell/MainMenu.h"
#include "app/shell/URLSchemeManager.h"

// What the process was asked for on its command line.
struct LaunchOptions {
  bool headless = false;           // "--headless"
  bool gui = false;                // "--gui"
  bool convertToIDML = false;      // "-convertToIDML"
  bool resetPreferences = false;   // "--reset-preferences"
  bool fullReset = false;          // "--full" after it
  std::vector<std::string> items;  // the files and URLs, in order
  // "--save-document PATH --file-type T [--open-in-finder]
  // [--close-document]": exports an open document beside its file.
  std::optional<std::string> saveDocument;
  std::optional<std::string> fileType;
  bool openInFinder = false;
  bool closeDocument = false;

  static LaunchOptions parse(const std::vector<std::string> &arguments);
};

class AppDelegate : public URLSchemeTarget {
 public:
  // Runs the desktop road for the options; gives the exit status.
  using DesktopRunner = std::function<int(const LaunchOptions &)>;
  // Converts one file at once in a conversion window of its own.
  using ConversionStarter = std::function<void(const std::string &path)>;

  // Chooses the edition from the program path and "--edition NAME" (exit
  // status 2 for an unknown name), registers the settings, then answers
  // "--edition-info" with the edition's JSON, "--help" (or "-h") with the
  // usage and "--version" with the version (exit status 0), takes the terminal road or
  // hands the options to the desktop runner (without one: runs them here
  // on the headless UI).
  static int start(const std::string &programPath, const std::vector<std::string> &arguments,
                   std::ostream &out, std::ostream &errors, const std::atomic<bool> *cancelRequest,
                   const DesktopRunner &runner = nullptr);

  // The terminal road for the process arguments (without the program name
  // and the edition choice): 0 only when every conversion finished.
  static int run(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &errors,
                 const std::atomic<bool> *cancelRequest);

  // Set by the program's entry when the process ends as soon as start
  // returns: the terminal road then leaves its last document's model for
  // the system to reclaim.
  static void setProcessEndsAfterStart(bool ends);

  static AppDelegate &shared();
  // How to start the program.
  static void printUsage(std::ostream &out);

  // Start-up, first half: the reset prompt when asked for (Ctrl+Alt held or
  // "--reset-preferences"), the registered defaults, the main menu.
  void applicationWillFinishLaunching(const LaunchOptions &options);
  // Start-up, second half: the analytics, the agreement (modal; files and
  // URLs that arrive meanwhile wait for it and are dropped when the user
  // disagrees), the start window when "onLaunchShowGetStarted" is true,
  // then the notices.
  void applicationDidFinishLaunching();
  // Whether the user disagreed to the agreement (the application ends).
  bool launchRefused() const { return launchRefused_; }
  bool applicationShouldOpenUntitledFile() const { return false; }
  // Runs the pending alerts of document windows.
  void applicationDidBecomeActive();
  // The save command for an open document (the options' saveDocument):
  // the destination's path, or "false" when refused.
  std::string handleSaveDocumentCommand(const LaunchOptions &options);

  // The files and URLs of a command line (this process's or a second
  // instance's): own-scheme URLs go to processURL, file URLs and paths are
  // opened; an item that is not UTF-8 or no URL is logged and dropped.
  // 0 when every item was accepted, else 1.
  int handleCommandLine(const LaunchOptions &options);
  // A URL from another program; logs "processURL: FAILED" when no command
  // took it.
  bool handleGetURLEvent(const std::string &url);

  void openFiles(const std::vector<std::string> &paths);
  bool openFile(const std::string &path) override;
  void handleFileOpenError(const std::string &path, const std::string &error);
  // The File menu's open action: the chooser, or the typed-path prompt
  // with Ctrl+Alt held.
  void openDocument();
  // The open-and-convert action of the menu item "convert2IDML".
  void openAndConvert(const std::string &senderIdentifier);
  // Opens the file in a document window and, once it is there, exports it
  // beside the file (into "NAME_EXT", or "NAME_EXT_1", ...); answers true at
  // once. The type is a ConversionType.
  bool openAndExport(const std::string &path, int conversionType);
  bool openAndExport(const std::string &path, ConversionType type,
                     std::shared_ptr<OpenInWorker> worker) override;
  void presentConversion(ExportRequest request) override;

  void setLayoutForFile(const std::string &path,
                        const std::optional<std::string> &layoutName) override;
  std::optional<std::string> layoutForFile(const std::string &path) const;
  void showPreferences(const std::optional<std::string> &tab) override;
  void showGetStartedWindow() override;
  void about();
  // The reset of the preferences: prompt, then the reset (full: also the
  // secondary settings).
  void promptResetPreferences(bool full);

  // The main menu after the launch adjustment.
  const MenuModel &mainMenu() const { return mainMenu_; }

  // How converting at once runs (default: here, to the terminal).
  void setConversionStarter(ConversionStarter starter) { conversionStarter_ = std::move(starter); }
  // Documents in one hand-over above which the user confirms first: a
  // folder handed over opens every document below it, and a large one (a
  // home folder dropped by mistake) would otherwise open hundreds of
  // windows at once.
  static constexpr size_t kConfirmOpeningAbove = 50;

  // Forgets everything (tests).
  void reset();

 private:
  bool convertAtOnce();
  // Converts the file at once; false when that conversion failed or was
  // cancelled (a conversion handed to a window counts as done).
  bool convert(const std::string &path);

  std::map<std::string, std::string> layoutForFileURL_;
  MenuModel mainMenu_;
  bool agreementRunning_ = false;
  bool launchRefused_ = false;
  std::vector<LaunchOptions> waitingForAgreement_;
  ConversionStarter conversionStarter_;
  bool convertArgument_ = false;
};
