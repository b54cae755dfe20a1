#pragma once

// An onboarding page on the desktop: a card centred over a document
// window's content, which it dims, with the title, the subtitle, the
// description (its links go to the page's controller), the "do not show
// again" box, Help (only with a help page) and Close.

#include <gtkmm.h>

#include <memory>

#include "app/ui/OnboardingPageView.h"

namespace desktop {

std::unique_ptr<ui::OnboardingPageView> makeGtkOnboardingPage(Gtk::Overlay &overlay,
                                                              const ui::OnboardingPage &page,
                                                              ui::OnboardingPageDelegate &delegate);

}  // namespace desktop
