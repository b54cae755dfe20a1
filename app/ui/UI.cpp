#include "app/ui/UI.h"

#include <iostream>
#include <mutex>

#include "app/ui/HeadlessUI.h"

namespace ui {

namespace {

std::mutex gMutex;
std::shared_ptr<UI> gCurrent;
HelpRequest gHelpRequest;

}  // namespace

UI &current() {
  std::lock_guard lock(gMutex);
  if (!gCurrent) gCurrent = HeadlessUI::fromEnvironment(std::cerr);
  return *gCurrent;
}

void setCurrent(std::shared_ptr<UI> ui) {
  std::lock_guard lock(gMutex);
  gCurrent = std::move(ui);
}

void setHelpRequestHandler(HelpRequest handler) {
  std::lock_guard lock(gMutex);
  gHelpRequest = std::move(handler);
}

bool requestHelp(const std::string &anchor) {
  HelpRequest handler;
  {
    std::lock_guard lock(gMutex);
    handler = gHelpRequest;
  }
  return handler ? handler(anchor) : false;
}

}  // namespace ui
