#pragma once

// The start-up windows on GTK 4: the modal agreement window, the start
// window with its drop area (a drop target for file lists, drawn with
// cairo) and the notice window (the notice's address with "Open in
// Browser", "Ignore" and "Close"). Pages are not shown as web content:
// GTK 4 has no web view of its own, and WebKitGTK would bring a browser
// engine with its helper processes into the application for a few server
// pages whose links open in the browser anyway. So the agreement appears as
// markup converted from its HTML, and the start window holds its drop
// area, its open button and a button that opens the start page in the
// browser.

#include <memory>

#include <gtkmm.h>

#include "app/start/GetStartedWindow.h"
#include "app/start/StartUI.h"

namespace desktop {

class StartWindows : public start::StartUI {
 public:
  explicit StartWindows(Glib::RefPtr<Gtk::Application> application);
  ~StartWindows() override;

  bool showsWindows() const override { return true; }
  void runAgreement(AgreementViewController &controller) override;
  void showStartWindow(GetStartedViewController &controller) override;
  std::unique_ptr<start::NoticeWindowView> makeNoticeWindow(
      NotificationViewController &controller) override;
  void terminate() override;

 private:
  void buildStartWindow(GetStartedViewController &controller);

  Glib::RefPtr<Gtk::Application> application_;
  std::unique_ptr<Gtk::Window> startWindow_;
  DragAndDropView dropView_;
};

}  // namespace desktop
