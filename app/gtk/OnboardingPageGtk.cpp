/*
 * Lays a dimming shade with a centred card over a Gtk::Overlay and reports what the user does
 * there to a delegate. Construction builds the widgets and shows them at once; destruction takes
 * them off the overlay. Link, Help and Close clicks go through later(), which runs them from the
 * idle queue and drops them if the page has gone by then.
 */
#include "app/gtk/OnboardingPageGtk.h"

#include "app/ui/UILog.h"

namespace desktop {

namespace {

constexpr const char *kCardStyle =
    ".onboarding-shade { background-color: alpha(black, 0.25); }\n"
    ".onboarding-card { background-color: @theme_bg_color; border-radius: 10px;"
    " padding: 18px; box-shadow: 0 3px 12px alpha(black, 0.45); }\n";

class GtkOnboardingPage : public ui::OnboardingPageView {
 public:
  // The page's texts are copied into widgets and `page` is not kept; the overlay and the delegate
  // are held by reference and must outlive this object.
  GtkOnboardingPage(Gtk::Overlay &overlay, const ui::OnboardingPage &page,
                    ui::OnboardingPageDelegate &delegate)
      : overlay_(overlay), delegate_(delegate) {
    // The style provider belongs to the display, so the first page adds it and later pages find it
    // in place.
    static Glib::RefPtr<Gtk::CssProvider> css;
    if (!css) {
      css = Gtk::CssProvider::create();
      css->load_from_data(kCardStyle);
      Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), css,
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // The shade covers the whole content, so the page below takes no clicks
    // while the card shows.
    shade_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    shade_->add_css_class("onboarding-shade");
    shade_->set_hexpand(true);
    shade_->set_vexpand(true);
    shade_->add_controller(Gtk::GestureClick::create());
    auto *card = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    card->add_css_class("onboarding-card");
    card->set_halign(Gtk::Align::CENTER);
    card->set_valign(Gtk::Align::CENTER);
    card->set_hexpand(true);
    card->set_vexpand(true);
    card->set_size_request(420, -1);

    auto *title = Gtk::make_managed<Gtk::Label>();
    // The title is plain text and is escaped, so that an "&" or "<" in it cannot break the markup.
    // The description below is markup already and goes in as it is.
    title->set_markup("<span size=\"x-large\" weight=\"bold\">" +
                      Glib::Markup::escape_text(page.title) + "</span>");
    auto *subtitle = Gtk::make_managed<Gtk::Label>(page.subtitle);
    subtitle->add_css_class("dim-label");
    subtitle->set_wrap(true);
    auto *description = Gtk::make_managed<Gtk::Label>();
    description->set_markup(page.descriptionMarkup);
    description->set_wrap(true);
    description->set_justify(Gtk::Justification::CENTER);
    description->set_max_width_chars(60);
    // Every link goes to the controller, which runs the application's own
    // commands and hands other addresses to the desktop.
    description->signal_activate_link().connect(
        [this](const Glib::ustring &uri) {
          const std::string url = uri;
          later([this, url] { delegate_.onboardingLinkClicked(url); });
          // True ends the signal here, before the toolkit's own handler would open the address.
          return true;
        },
        false);
    box_ = Gtk::make_managed<Gtk::CheckButton>("Do not show this again");
    box_->set_halign(Gtk::Align::CENTER);

    auto *buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    auto *help = Gtk::make_managed<Gtk::Button>("Help");
    help->set_visible(page.helpButtonShown);
    help->signal_clicked().connect(
        [this] { later([this] { delegate_.onboardingHelpClicked(); }); });
    auto *close = Gtk::make_managed<Gtk::Button>("Close");
    close->add_css_class("suggested-action");
    close->signal_clicked().connect([this] {
      // Read at the click, so the delegate gets the box as it was then, not as it is when the idle
      // call runs.
      const bool checked = box_->get_active();
      later([this, checked] { delegate_.onboardingCloseClicked(checked); });
    });
    buttons->append(*help);
    buttons->append(*close);

    card->append(*title);
    card->append(*subtitle);
    card->append(*description);
    card->append(*box_);
    card->append(*buttons);
    shade_->append(*card);
    overlay_.add_overlay(*shade_);
    close->grab_focus();
    ui::log("onboardingPageShown", {{"title", page.title}, {"help", page.helpButtonShown}});
  }

  // The flag falls first, which turns work still queued into nothing; then the overlay lets go of
  // the shade and the widgets inside it.
  ~GtkOnboardingPage() override {
    *alive_ = false;
    overlay_.remove_overlay(*shade_);
  }

 private:
  // The controller may take the page away: it hears of a click once the
  // click's handling has ended.
  void later(std::function<void()> work) {
    // The queued function has its own share of the flag and can read it after the page is
    // destroyed. If Close and Help are both queued and the first call destroys the page, the
    // second finds false and leaves the dead object alone.
    Glib::signal_idle().connect_once([alive = alive_, work = std::move(work)] {
      if (*alive) work();
    });
  }

  Gtk::Overlay &overlay_;
  ui::OnboardingPageDelegate &delegate_;
  Gtk::Box *shade_ = nullptr;
  Gtk::CheckButton *box_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<ui::OnboardingPageView> makeGtkOnboardingPage(
    Gtk::Overlay &overlay, const ui::OnboardingPage &page, ui::OnboardingPageDelegate &delegate) {
  return std::make_unique<GtkOnboardingPage>(overlay, page, delegate);
}

}  // namespace desktop
