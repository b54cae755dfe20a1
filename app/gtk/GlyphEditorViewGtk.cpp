/*
 * Implements the GlyphEditorView interface with a font list on the left and a grid of editable
 * glyph cells on the right. Both list models hold nothing but row numbers as strings; when GTK
 * binds a row, the handler looks the data up in the controller and notes the widget in fontLabels_
 * or cells_. Those maps therefore hold only rows bound at the moment, and the reload and resize
 * calls work through them. User input goes to the controller or to the cell's item, whose changed
 * callback redraws the cell. closed_ is set once the window is hidden or gone and stops later
 * work.
 */
#include "app/gtk/GlyphEditorViewGtk.h"

#include <cmath>
#include <map>

#include "app/glyphs/GlyphEditorViewController.h"
#include "app/ui/UILog.h"
#include "app/values/ShellColor.h"
#include "app/values/UserDefaults.h"

namespace desktop {

namespace {

// The cell size at its original scale. The entry's height follows the cell's in proportion: a cell
// 168 high has a field of 29 * 168 / 84 = 58.
constexpr double kItemWidth = 64;
constexpr double kItemHeight = 84;
constexpr double kFieldHeight = 29;

// "#RRGGBB", which both CSS and Pango markup read.
std::string cssColour(const ShellColor &colour) {
  // Each component is expected between 0 and 1 and is rounded to a byte: 1 gives FF, and 0.5 gives
  // 127.5, rounded to 128, which is 80. A larger component would yield more than two digits and
  // spoil the colour.
  char text[32];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(std::lround(colour.red * 255)),
                static_cast<int>(std::lround(colour.green * 255)),
                static_cast<int>(std::lround(colour.blue * 255)));
  return text;
}

// An empty image gives a null texture. The pixels must be premultiplied RGBA with rows packed at
// four bytes a pixel and no padding. The bytes are copied, so the texture does not depend on the
// image afterwards.
Glib::RefPtr<Gdk::Texture> textureOf(const ardix::platform::BitmapImage &image) {
  if (image.width <= 0 || image.height <= 0) return {};
  auto bytes = Glib::Bytes::create(image.pixels.data(), image.pixels.size());
  return Gdk::MemoryTexture::create(image.width, image.height,
                                    Gdk::MemoryTexture::Format::R8G8B8A8_PREMULTIPLIED, bytes,
                                    static_cast<gsize>(image.width) * 4);
}

// The row or item index a list item stands for (its string).
int32_t indexOf(const Glib::RefPtr<Gtk::ListItem> &listItem) {
  auto object = std::dynamic_pointer_cast<Gtk::StringObject>(listItem->get_item());
  // Gives -1 when the list item holds no string object, which matches no real row.
  return object ? std::stoi(object->get_string()) : -1;
}

// One grid cell: the glyph's picture above its entry.
struct Cell : public Gtk::Box {
  Cell() : Gtk::Box(Gtk::Orientation::VERTICAL, 4) {
    set_margin(4);
    picture.set_can_shrink(true);
    picture.set_keep_aspect_ratio(true);
    picture.set_vexpand(true);
    entry.set_alignment(0.5);
    entry.set_width_chars(2);
    append(picture);
    append(entry);
    // The provider is attached to this one entry, so each cell can have a border and font of its
    // own.
    entry.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  Gtk::Picture picture;
  Gtk::Entry entry;
  Glib::RefPtr<Gtk::CssProvider> css = Gtk::CssProvider::create();
  // Null while the cell is not bound to a glyph; the handlers check it before use.
  std::shared_ptr<GlyphPairViewItem> item;
  int32_t index = -1;
  // Set while showItem() writes the text, so that the entry's changed signal is not taken for
  // typing.
  bool updating = false;
};

class GlyphEditorViewGtk : public GlyphEditorView {
 public:
  GlyphEditorViewGtk(std::shared_ptr<GlyphEditorViewController> controller, Gtk::Window *parent)
      : controller_(std::move(controller)) {
    window_.set_title("Unknown Characters");
    window_.set_modal(true);
    window_.set_default_size(900, 560);
    if (parent != nullptr) {
      window_.set_transient_for(*parent);
      window_.set_destroy_with_parent(true);
    }
    window_.signal_close_request().connect(
        [this] {
          // The window manager's close counts as Cancel.
          controller_->cancel();
          // Keeps GTK from destroying the window by itself; the view is closed through close().
          return true;
        },
        false);
    // Catches the window being destroyed together with its parent, where no close request is made.
    destroyed_ = window_.signal_destroy().connect([this] { goneWithWindow(); });
    build();
    readTextColour();
    // A change of theme (light or dark) draws the glyphs again in the new
    // text colour.
    if (auto settings = Gtk::Settings::get_default()) {
      // The settings object belongs to the whole process and can outlive this view, so the
      // destructor has to cut both connections.
      themeChanged_ = settings->property_gtk_theme_name().signal_changed().connect(
          [this] { readTextColour(); });
      darkChanged_ =
          settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
              [this] { readTextColour(); });
    }
    window_.present();
    ui::log("window",
            {{"title", std::string("Unknown Characters")}, {"kind", std::string("glyphEditor")}});
    // An answer given elsewhere (the read was cancelled) closes the sheet.
    poll_ = Glib::signal_timeout().connect(
        [this] {
          // Runs every 100 milliseconds until the view is closed; returning false ends the timer.
          if (!closed_ && !controller_->isActive()) controller_->viewClosed();
          return !closed_;
        },
        100);
  }

  ~GlyphEditorViewGtk() override {
    // The connections go first, so that neither the timer nor a theme change nor the window's
    // destroy signal calls into a half-destroyed view.
    poll_.disconnect();
    destroyed_.disconnect();
    themeChanged_.disconnect();
    darkChanged_.disconnect();
    closed_ = true;
    // The lists' cells are unbound while the maps they report to live.
    fontList_.set_model({});
    // Dropping the models makes GTK unbind the rows, and the unbind handlers use cells_ and
    // fontLabels_. Both maps are declared after the lists, so they would otherwise be destroyed
    // before them.
    grid_.set_model({});
    // Releases the content while the member widgets placed in it, such as grid_ and zoom_, still
    // exist.
    window_.unset_child();
    fontLabels_.clear();
    cells_.clear();
  }

  void reloadFontList() override {
    // Refills only the labels bound now; rows scrolled into view later read the controller when
    // they are bound. The number of rows stays as build() set it.
    for (auto &[key, label] : fontLabels_) fillLabel(*label, key.second, key.first);
  }
  void reloadFontRow(int32_t row) override {
    // The row's bound labels are filled again (the row's item stays, so
    // the selection and the grid stay as they are).
    for (auto &[key, label] : fontLabels_) {
      if (key.first == row) fillLabel(*label, key.second, row);
    }
  }
  void selectFontRow(int32_t row) override {
    // Keeps the selection handler from reporting this change back to the controller as a choice by
    // the user.
    selecting_ = true;
    selection_->set_selected(static_cast<guint>(row));
    selecting_ = false;
    gtk_widget_activate_action(GTK_WIDGET(fontList_.gobj()), "list.scroll-to-item", "u",
                               static_cast<guint>(row));
  }
  void reloadGlyphs() override {
    // Cleared before the splice, because the old cells are unbound and new ones may be bound under
    // the same indices while it runs. Replacing all the strings makes each visible cell fetch its
    // item again.
    cells_.clear();
    glyphRows_->splice(0, glyphRows_->get_n_items(), rowsOf(controller_->numberOfItems()));
  }
  bool focusGlyph(int32_t index) override {
    // Returns false when the view is closed, the index is out of range, or the item still has no
    // cell after scrolling.
    if (closed_ || index < 0 || index >= controller_->numberOfItems()) return false;
    const auto found = cells_.find(index);
    // Scrolls only if the cell is missing or not wholly in view, so moving between visible cells
    // does not shift the grid.
    if (found == cells_.end() || !isVisible(*found->second)) {
      gtk_widget_activate_action(GTK_WIDGET(grid_.gobj()), "list.scroll-to-item", "u",
                                 static_cast<guint>(index));
    }
    // Looked up again because scrolling can bind the item to a different cell than before.
    const auto bound = cells_.find(index);
    if (bound == cells_.end()) return false;
    bound->second->entry.grab_focus();
    return true;
  }
  std::optional<double> itemMinX(int32_t index) override {
    const auto found = cells_.find(index);
    if (found == cells_.end()) return std::nullopt;
    double x = 0;
    double y = 0;
    // Measured in the grid's coordinates and rounded to a whole number. An item without a bound
    // cell has no position, hence the empty result.
    if (!found->second->translate_coordinates(grid_, 0, 0, x, y)) return std::nullopt;
    return std::round(x);
  }
  std::pair<double, double> originalItemSize() const override { return {kItemWidth, kItemHeight}; }
  void setItemSize(double width, double height) override {
    itemWidth_ = width;
    itemHeight_ = height;
    // Bound cells are resized at once; the others get the stored size in bindCell().
    for (auto &[index, cell] : cells_) sizeCell(*cell);
  }
  // Must agree with the range build() gives to zoom_, or the slider would clamp values the
  // controller believes are allowed.
  std::pair<double, double> sliderRange() const override { return {0.5, 3.0}; }
  double sliderValue() const override { return zoom_.get_value(); }
  void setSliderValue(double value) override {
    // A value set by the controller moves the slider without being saved as the user's zoom
    // setting.
    settingSlider_ = true;
    zoom_.set_value(value);
    settingSlider_ = false;
  }
  void close() override {
    // A second call does nothing. The window is only hidden here; it is destroyed with the view.
    // closed_ is set first so that nothing triggered by hiding treats the view as open.
    if (closed_) return;
    closed_ = true;
    poll_.disconnect();
    window_.hide();
  }

 private:
  // A count of 3 gives "0", "1" and "2", which indexOf() turns back into numbers.
  static std::vector<Glib::ustring> rowsOf(int32_t count) {
    std::vector<Glib::ustring> rows;
    for (int32_t index = 0; index < count; ++index) rows.push_back(std::to_string(index));
    return rows;
  }

  void goneWithWindow() {
    // After a regular close() the controller needs no further word; otherwise it is told that the
    // view is gone.
    if (closed_) return;
    closed_ = true;
    poll_.disconnect();
    controller_->viewClosed();
  }

  bool isVisible(Gtk::Widget &cell) {
    double x = 0;
    double y = 0;
    if (!cell.translate_coordinates(scroller_, 0, 0, x, y)) return false;
    // Only the vertical position counts, and the whole cell must fit: one at 500 with height 84
    // ends at 584 and is not visible in a scroller 560 high.
    return y >= 0 && y + cell.get_height() <= scroller_.get_height();
  }

  void readTextColour() {
    // Theme changes can still arrive after the view is closed but before it is destroyed.
    if (closed_) return;
    const Gdk::RGBA colour = window_.get_style_context()->get_color();
    // The colour goes over as bytes with a fixed alpha of 255, so any transparency in the theme's
    // text colour is dropped.
    controller_->setTextColour({static_cast<uint8_t>(std::lround(colour.get_red() * 255)),
                                static_cast<uint8_t>(std::lround(colour.get_green() * 255)),
                                static_cast<uint8_t>(std::lround(colour.get_blue() * 255)), 255});
  }

  void addColumn(const char *identifier, const char *title, bool expand) {
    auto factory = Gtk::SignalListItemFactory::create();
    // GTK makes a limited number of labels and reuses them for other rows, so setup creates only
    // the widget and the bind handler gives it its text.
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *label = Gtk::make_managed<Gtk::Label>();
      label->set_xalign(0);
      listItem->set_child(*label);
    });
    // A copy, because the handlers outlive this call.
    const std::string column = identifier;
    factory->signal_bind().connect([this, column](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *label = dynamic_cast<Gtk::Label *>(listItem->get_child());
      if (label == nullptr) return;
      const int32_t row = indexOf(listItem);
      fontLabels_[{row, column}] = label;
      fillLabel(*label, column, row);
    });
    factory->signal_unbind().connect([this, column](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *label = dynamic_cast<Gtk::Label *>(listItem->get_child());
      const auto found = fontLabels_.find({indexOf(listItem), column});
      // Another label may already be registered for the same row and column by the time this one
      // is unbound, so the entry is erased only if it is this label's own.
      if (found != fontLabels_.end() && found->second == label) fontLabels_.erase(found);
    });
    auto viewColumn = Gtk::ColumnViewColumn::create(title, factory);
    viewColumn->set_expand(expand);
    fontList_.append_column(viewColumn);
  }

  void fillLabel(Gtk::Label &label, const std::string &column, int32_t row) {
    const auto cell = controller_->cell(column, row);
    // The text is set as markup, so characters such as an ampersand in a font name must be
    // escaped. A cell the controller does not supply shows as empty.
    const std::string text = Glib::Markup::escape_text(cell ? cell->text : "");
    label.set_markup(cell && cell->red ? "<span foreground=\"" + cssColour(ShellColor::errorRed()) +
                                             "\">" + text + "</span>"
                                       : text);
  }

  void build() {
    auto *content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    content->set_margin(12);
    auto *panes = Gtk::make_managed<Gtk::Paned>(Gtk::Orientation::HORIZONTAL);
    panes->set_vexpand(true);
    content->append(*panes);

    fontRows_ = Gtk::StringList::create(rowsOf(controller_->numberOfRows()));
    selection_ = Gtk::SingleSelection::create(fontRows_);
    // Otherwise GTK would select a row by itself as soon as the model has rows.
    selection_->set_autoselect(false);
    selection_->set_can_unselect(true);
    selection_->property_selected().signal_changed().connect([this] {
      if (selecting_) return;
      const guint row = selection_->get_selected();
      // The position GTK uses for no selection becomes an empty optional.
      controller_->fontSelectionDidChange(row == GTK_INVALID_LIST_POSITION
                                              ? std::nullopt
                                              : std::optional<int32_t>(static_cast<int32_t>(row)));
    });
    fontList_.set_model(selection_);
    addColumn(GlyphEditorViewController::kFontName, "Font", true);
    addColumn(GlyphEditorViewController::kMissingCount, "Missing", false);
    addColumn(GlyphEditorViewController::kSubstitutedCount, "Substituted", false);
    auto *fontScroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    fontScroller->set_child(fontList_);
    fontScroller->set_size_request(260, -1);
    panes->set_start_child(*fontScroller);
    panes->set_resize_start_child(false);
    panes->set_shrink_start_child(false);
    panes->set_position(300);

    // Starts empty; the grid has no cells until reloadGlyphs() fills it.
    glyphRows_ = Gtk::StringList::create({});
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *cell = Gtk::make_managed<Cell>();
      // Connected once for each cell, not at each bind, or a reused cell would gather duplicate
      // handlers. The handlers read cell.item when they run and so follow whatever is bound.
      connectCell(*cell);
      listItem->set_child(*cell);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *cell = dynamic_cast<Cell *>(listItem->get_child());
      if (cell == nullptr) return;
      bindCell(*cell, indexOf(listItem));
    });
    factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem> &listItem) {
      auto *cell = dynamic_cast<Cell *>(listItem->get_child());
      if (cell == nullptr) return;
      // The callback points at this cell, which may soon show another glyph, so the item must let
      // go of it before the cell is released for reuse.
      if (cell->item) cell->item->changed = nullptr;
      const auto found = cells_.find(cell->index);
      if (found != cells_.end() && found->second == cell) cells_.erase(found);
      cell->item.reset();
      cell->index = -1;
    });
    grid_.set_model(Gtk::NoSelection::create(glyphRows_));
    grid_.set_factory(factory);
    grid_.set_max_columns(64);
    scroller_.set_child(grid_);
    scroller_.set_hexpand(true);
    panes->set_end_child(scroller_);

    auto *bottom = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto *help = Gtk::make_managed<Gtk::Button>("?");
    help->set_tooltip_text("Help");
    help->signal_clicked().connect([this] { controller_->help(); });
    bottom->append(*help);
    zoom_.set_range(0.5, 3.0);
    zoom_.set_size_request(200, -1);
    // Set before the handler is connected, so the starting value does not overwrite the saved zoom
    // setting.
    zoom_.set_value(1.0);
    zoom_.signal_value_changed().connect([this] {
      // The slider is bound to the setting; the controller follows it.
      if (!settingSlider_) {
        UserDefaults::standard().set(GlyphEditorViewController::kZoomSetting, zoom_.get_value());
        controller_->setZoom(zoom_.get_value());
      }
    });
    bottom->append(zoom_);
    auto *spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    bottom->append(*spacer);
    auto *cancel = Gtk::make_managed<Gtk::Button>("_Cancel", true);
    cancel->signal_clicked().connect([this] { controller_->cancel(); });
    bottom->append(*cancel);
    auto *save = Gtk::make_managed<Gtk::Button>("_Save", true);
    save->add_css_class("suggested-action");
    save->signal_clicked().connect([this] { controller_->save(); });
    bottom->append(*save);
    content->append(*bottom);
    window_.set_child(*content);
  }

  void connectCell(Cell &cell) {
    cell.entry.signal_changed().connect([&cell] {
      // Text set by showItem() and changes in an unbound cell are not passed on.
      if (cell.updating || !cell.item) return;
      cell.item->controlTextDidChange(cell.entry.get_text());
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [&cell](guint key, guint, Gdk::ModifierType state) -> bool {
          // Translates keys to field commands. The item decides through the result of doCommand():
          // true ends the key press here, false lets the entry handle it as usual. Keys not listed
          // go straight to the entry.
          if (!cell.item) return false;
          const bool shift =
              (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
          GlyphFieldCommand command = GlyphFieldCommand::other;
          switch (key) {
            case GDK_KEY_Return:
            case GDK_KEY_KP_Enter:
              command = GlyphFieldCommand::insertNewline;
              break;
            case GDK_KEY_Tab:
              command = shift ? GlyphFieldCommand::insertBacktab : GlyphFieldCommand::insertTab;
              break;
            // Shift and Tab together can arrive as this separate key rather than as Tab with a
            // modifier.
            case GDK_KEY_ISO_Left_Tab:
              command = GlyphFieldCommand::insertBacktab;
              break;
            case GDK_KEY_Right:
              command = GlyphFieldCommand::moveRight;
              break;
            case GDK_KEY_Left:
              command = GlyphFieldCommand::moveLeft;
              break;
            case GDK_KEY_Up:
              command = GlyphFieldCommand::moveUp;
              break;
            case GDK_KEY_Down:
              command = GlyphFieldCommand::moveDown;
              break;
            case GDK_KEY_Delete:
              command = GlyphFieldCommand::deleteForward;
              break;
            case GDK_KEY_BackSpace:
              command = GlyphFieldCommand::deleteBackward;
              break;
            case GDK_KEY_Home:
            case GDK_KEY_End:
            case GDK_KEY_Escape:
              // Home, End and Escape are swallowed: they neither move the cursor nor reach the
              // window.
              return true;
            default:
              return false;
          }
          return cell.item->doCommand(command);
        },
        false);
    cell.entry.add_controller(keys);
  }

  // Ties a cell to a glyph. The cell is registered even when the controller has no item for the
  // index. The changed callback holds the cell's address, which is good until the unbind handler
  // clears it.
  void bindCell(Cell &cell, int32_t index) {
    cell.index = index;
    cell.item = controller_->itemForIndex(index);
    cells_[index] = &cell;
    sizeCell(cell);
    if (!cell.item) return;
    Cell *bound = &cell;
    cell.item->changed = [this, bound] { showItem(*bound); };
    showItem(cell);
  }

  void sizeCell(Cell &cell) {
    cell.set_size_request(static_cast<int>(itemWidth_), static_cast<int>(itemHeight_));
    // At a cell height of 42 this gives 14.5, cut to 14 for the size request.
    const double fieldHeight = kFieldHeight * itemHeight_ / kItemHeight;
    cell.entry.set_size_request(-1, static_cast<int>(fieldHeight));
    // Drawn again because the font size depends on the height.
    if (cell.item) showItem(cell);
  }

  void showItem(Cell &cell) {
    if (!cell.item) return;
    if (cell.item->image()) cell.picture.set_paintable(textureOf(*cell.item->image()));
    // Replacing equal text would move the cursor to the end during typing, so the entry is touched
    // only when the item's text differs, for example after the item has altered the input.
    if (std::string(cell.entry.get_text()) != cell.item->text()) {
      cell.updating = true;
      cell.entry.set_text(cell.item->text());
      cell.entry.set_position(-1);
      cell.updating = false;
    }
    const GlyphFieldFont &font = cell.item->fieldFont();
    // Derived from the unrounded field height, so the font grows evenly with the zoom.
    const double size =
        ResizingCharacterField::fontSizeForHeight(kFieldHeight * itemHeight_ / kItemHeight);
    char css[512];
    // If a font is flagged both condensed and expanded, condensed wins.
    std::snprintf(css, sizeof css,
                  "entry { border: %gpx solid %s; font-family: \"%s\"; font-style: %s; "
                  "font-stretch: %s; font-weight: %d; font-size: %gpt; }",
                  cell.item->borderWidth(), cssColour(cell.item->borderColour()).c_str(),
                  font.family.c_str(), font.italic ? "italic" : "normal",
                  font.condensed ? "condensed" : (font.expanded ? "expanded" : "normal"),
                  font.weight, size * 0.6);
    // Loading replaces the provider's earlier rules, so a reused cell keeps nothing of the former
    // glyph's border or font.
    cell.css->load_from_data(css);
  }

  std::shared_ptr<GlyphEditorViewController> controller_;
  Gtk::Window window_;
  Gtk::ColumnView fontList_;
  Glib::RefPtr<Gtk::StringList> fontRows_;
  Glib::RefPtr<Gtk::SingleSelection> selection_;
  Gtk::ScrolledWindow scroller_;
  Gtk::GridView grid_;
  Glib::RefPtr<Gtk::StringList> glyphRows_;
  Gtk::Scale zoom_{Gtk::Orientation::HORIZONTAL};
  // The pointers do not own the cells; the grid does. The unbind handler removes them.
  std::map<int32_t, Cell *> cells_;
  std::map<std::pair<int32_t, std::string>, Gtk::Label *> fontLabels_;
  sigc::connection poll_;
  sigc::connection destroyed_;
  sigc::connection themeChanged_;
  sigc::connection darkChanged_;
  double itemWidth_ = kItemWidth;
  double itemHeight_ = kItemHeight;
  bool selecting_ = false;
  bool settingSlider_ = false;
  bool closed_ = false;
};

}  // namespace

// The caller owns the view, and destroying it takes the window along. The parent may be null.
std::unique_ptr<GlyphEditorView> makeGtkGlyphEditorView(
    std::shared_ptr<GlyphEditorViewController> controller, Gtk::Window *parent) {
  return std::make_unique<GlyphEditorViewGtk>(std::move(controller), parent);
}

}  // namespace desktop
