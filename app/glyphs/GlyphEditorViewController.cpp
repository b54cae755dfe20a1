/*
 * Turns the missing-glyph records of a document's fonts into an editable list and grid, and
 * settles the answer a reading thread is polling for. A font selection fixes which record the grid
 * shows; the view then pulls cells and items from here, and an edited item comes back through
 * updateGlyphPair, which marks the answer as edited and refreshes the font's counts. Work that
 * must follow the view's own update is posted to the main queue with a weak reference. Saving,
 * cancelling and losing the window settle an open answer before the closing callback runs, and
 * isActive turns editing off from then on.
 */
#include "app/glyphs/GlyphEditorViewController.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "app/shell/HelpHandler.h"
#include "app/start/HelpActions.h"
#include "app/ui/UILog.h"
#include "app/values/MainQueue.h"
#include "app/values/SettingsHub.h"
#include "app/values/UserDefaults.h"
#include "platform/dispatch/MainQueue.h"

namespace {

// The key that presses "Continue" in the editor's two questions.
constexpr const char *kContinueKey = "c";

// The sizes are compared first because std::equal takes only the start of b and would otherwise
// read past its end. The casts matter too: std::tolower is undefined for negative char values.
bool sameIgnoringCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void registerZoomDefault() {
  static std::once_flag once;
  std::call_once(once, [] {
    UserDefaults::standard().registerDefaults(
        {{GlyphEditorViewController::kZoomSetting, GlyphEditorViewController::kDefaultZoom}});
  });
}

}  // namespace

// Instances must be owned by a shared_ptr, since onMain and the zoom observer rely on
// weak_from_this; the private constructor enforces that, and also rules out std::make_shared here.
std::shared_ptr<GlyphEditorViewController> GlyphEditorViewController::create(
    std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts,
    std::shared_ptr<VKGlyphEditorAnswer> answer, ui::WindowId window, MainQueue *queue) {
  return std::shared_ptr<GlyphEditorViewController>(
      new GlyphEditorViewController(std::move(fonts), std::move(answer), std::move(window), queue));
}

GlyphEditorViewController::GlyphEditorViewController(
    std::vector<std::shared_ptr<FontAndGlyphPairs>> fonts,
    std::shared_ptr<VKGlyphEditorAnswer> answer, ui::WindowId window, MainQueue *queue)
    : fonts_(std::move(fonts)),
      answer_(std::move(answer)),
      window_(std::move(window)),
      queue_(queue) {}

GlyphEditorViewController::~GlyphEditorViewController() {
  // The id stays 0 until a view has been loaded, so a controller that never had one has nothing to
  // stop.
  if (zoomObservation_ != 0) SettingsHub::stopObserving(zoomObservation_);
}

MainQueue &GlyphEditorViewController::queue() const {
  return queue_ != nullptr ? *queue_ : MainQueue::shared();
}

// Runs the work on a later turn of the queue, and drops it silently if the controller has been
// destroyed by then. The work must check the view and isActive itself, as the sheet may have
// closed in between.
void GlyphEditorViewController::onMain(std::function<void(GlyphEditorViewController &)> work) {
  std::weak_ptr<GlyphEditorViewController> weak = weak_from_this();
  queue().post([weak, work = std::move(work)] {
    if (auto controller = weak.lock()) work(*controller);
  });
}

// The reader may stop waiting before the sheet is answered (its reading
// was cancelled or its document closed): the sheet then edits and answers
// nothing, since no reader would take the substitutes or the flags.
bool GlyphEditorViewController::isActive() const {
  // Without an answer object the sheet stays active until it is closed.
  return !closed_ && (!answer_ || answer_->waiting());
}

// Call this once per controller: zoomObservation_ holds a single id for the destructor to stop.
// The default is registered before the setting is read, so a user without a stored zoom gets
// kDefaultZoom.
void GlyphEditorViewController::viewDidLoad(GlyphEditorView *view) {
  view_ = view;
  if (view_ == nullptr) return;
  registerZoomDefault();
  std::weak_ptr<GlyphEditorViewController> weak = weak_from_this();
  zoomObservation_ = SettingsHub::observe(
      kZoomSetting,
      [weak](const std::string &) {
        if (auto controller = weak.lock()) controller->zoomSettingChanged();
      },
      queue());
  setZoom(UserDefaults::standard().doubleForKey(kZoomSetting));
}

void GlyphEditorViewController::viewClosed() {
  view_ = nullptr;
  if (closed_) return;
  // Set before the callback, so that a second call returns early and the answer is not cancelled
  // twice.
  closed_ = true;
  items_.clear();
  // A sheet that goes with its window answers as cancelled.
  if (answer_) answer_->cancel();
  if (auto done = std::move(onClosed)) done();
}

// The state is cleared before the view is told to close, so a viewClosed call made from within
// close() finds closed_ set and does not cancel an answer just saved.
void GlyphEditorViewController::closeSheet() {
  closed_ = true;
  items_.clear();
  GlyphEditorView *view = view_;
  view_ = nullptr;
  if (view != nullptr) view->close();
  if (auto done = std::move(onClosed)) done();
}

void GlyphEditorViewController::setTextColour(const GlyphColour &colour) {
  textColour_ = colour;
  if (view_ != nullptr && isActive()) {
    view_->reloadFontList();
    // Cached items were configured with the old colour; dropping them makes itemForIndex build new
    // ones with the new one.
    reloadGlyphs();
  }
}

// Zoom.

void GlyphEditorViewController::setZoom(double factor) {
  if (view_ == nullptr) return;
  auto [minimum, maximum] = view_->sliderRange();
  // std::clamp requires an ordered range. With a slider from 0.5 to 3.0, a setting of 10 gives
  // 3.0, so an item 64 wide becomes 192. The stored setting itself is left at 10.
  if (minimum > maximum) std::swap(minimum, maximum);
  const double clamped = std::clamp(factor, minimum, maximum);
  if (view_->sliderValue() != clamped) view_->setSliderValue(clamped);
  const auto [width, height] = view_->originalItemSize();
  view_->setItemSize(width * clamped, height * clamped);
}

void GlyphEditorViewController::zoomSettingChanged() {
  setZoom(UserDefaults::standard().doubleForKey(kZoomSetting));
}

// The font list.

std::optional<GlyphEditorViewController::Cell> GlyphEditorViewController::cell(
    const std::string &column, int32_t row) {
  // The row is checked before it indexes fonts_, and an inactive sheet gives no cells, so the
  // records are not read after the answer.
  if (row < 0 || row >= numberOfRows() || !isActive()) return std::nullopt;
  FontAndGlyphPairs &font = *fonts_[static_cast<size_t>(row)];
  if (sameIgnoringCase(column, kFontName)) {
    return Cell{font.fontName(), font.missingCount() > 0};
  }
  if (sameIgnoringCase(column, kMissingCount)) {
    const int32_t missing = font.missingCount();
    return Cell{std::to_string(missing), missing > 0};
  }
  if (sameIgnoringCase(column, kSubstitutedCount)) {
    return Cell{std::to_string(font.substitutedCount()), false};
  }
  return std::nullopt;
}

void GlyphEditorViewController::fontSelectionDidChange(std::optional<int32_t> row) {
  // Stored before the reload, because the view asks numberOfItems and itemForIndex about the new
  // selection. The focus is posted so that it comes after the grid has been rebuilt.
  selectedRow_ = row;
  reloadGlyphs();
  onMain([](GlyphEditorViewController &controller) { controller.focusFirstGlyph(); });
}

std::shared_ptr<FontAndGlyphPairs> GlyphEditorViewController::selectedFont() const {
  if (!selectedRow_ || *selectedRow_ < 0 || *selectedRow_ >= numberOfRows()) return nullptr;
  return fonts_[static_cast<size_t>(*selectedRow_)];
}

// The glyph grid.

int32_t GlyphEditorViewController::numberOfItems() {
  std::shared_ptr<FontAndGlyphPairs> font = selectedFont();
  return font && isActive() ? font->usedGlyphPairCount() : 0;
}

std::shared_ptr<GlyphPairViewItem> GlyphEditorViewController::itemForIndex(int32_t index) {
  std::shared_ptr<FontAndGlyphPairs> font = selectedFont();
  if (!font || !isActive() || index < 0 || index >= font->usedGlyphPairCount()) return nullptr;
  // Items are made on first request and kept until reloadGlyphs clears them. The size differs
  // after such a clear, so the cache is then refilled with null slots, one per used glyph.
  if (items_.size() != static_cast<size_t>(font->usedGlyphPairCount())) {
    items_.assign(static_cast<size_t>(font->usedGlyphPairCount()), nullptr);
  }
  std::shared_ptr<GlyphPairViewItem> &item = items_[static_cast<size_t>(index)];
  if (!item) {
    item = std::make_shared<GlyphPairViewItem>();
    item->setTextColour(textColour_);
    item->configureItem(font->glyphPair(index), index, this, font->fontStyle(), font->fontWeight());
  }
  return item;
}

void GlyphEditorViewController::reloadGlyphs() {
  items_.clear();
  if (view_ != nullptr) view_->reloadGlyphs();
}

void GlyphEditorViewController::focusFirstGlyph() {
  if (view_ == nullptr || !isActive() || numberOfItems() == 0) return;
  if (view_->focusGlyph(0)) focusedGlyph_ = 0;
}

// Keyboard moves.

int32_t GlyphEditorViewController::selectedFontGlyphCount() {
  std::shared_ptr<FontAndGlyphPairs> font = selectedFont();
  return font ? font->usedGlyphPairCount() : 0;
}

std::optional<double> GlyphEditorViewController::itemMinX(int32_t index) {
  return view_ != nullptr ? view_->itemMinX(index) : std::nullopt;
}

void GlyphEditorViewController::selectGlyph(int32_t index) {
  if (view_ == nullptr || !isActive()) return;
  // An index out of range falls back to the first glyph; the count - 1 of an empty font, -1, ends
  // up here as 0. The focused index changes only if the view could give the focus.
  const int32_t target = index >= 0 && index < selectedFontGlyphCount() ? index : 0;
  if (view_->focusGlyph(target)) focusedGlyph_ = target;
}

void GlyphEditorViewController::selectNextGlyph(int32_t index) {
  if (index + 1 < selectedFontGlyphCount()) {
    selectGlyph(index + 1);
  } else {
    selectNextFont();
  }
}

void GlyphEditorViewController::selectNextFont() {
  if (view_ == nullptr || numberOfRows() == 0) return;
  // With two fonts, row 1 gives 2, which wraps to 0; without a selection the first row is taken.
  int32_t row = selectedRow_ ? *selectedRow_ + 1 : 0;
  if (row >= numberOfRows()) row = 0;
  view_->selectFontRow(row);
  // A view may report the new selection during selectFontRow. If it has not, the change is applied
  // here, so that selectGlyph below works on the new font's glyphs.
  if (selectedRow_ != row) fontSelectionDidChange(row);
  selectGlyph(0);
}

void GlyphEditorViewController::selectPreviousFont(bool lastGlyph) {
  if (view_ == nullptr || numberOfRows() == 0) return;
  // Both row 0 and no selection give -1, which wraps to the last row.
  int32_t row = selectedRow_ ? *selectedRow_ - 1 : -1;
  if (row < 0) row = numberOfRows() - 1;
  view_->selectFontRow(row);
  if (selectedRow_ != row) fontSelectionDidChange(row);
  selectGlyph(0);
  if (lastGlyph) {
    // Queued after the first-glyph focus of the selection change.
    const int32_t count = fonts_[static_cast<size_t>(row)]->usedGlyphPairCount();
    onMain([count](GlyphEditorViewController &controller) { controller.selectGlyph(count - 1); });
  }
}

// Recording a change.

void GlyphEditorViewController::reloadSelectedFontRow() {
  if (view_ != nullptr && selectedRow_) view_->reloadFontRow(*selectedRow_);
}

// Finds the pair by its record entry rather than by object, since another GlyphPair may stand for
// the same entry; the substitute is then copied across. Returns false, with the answer left
// unmarked, when the selected font has no such entry.
bool GlyphEditorViewController::updateGlyphPair(const std::shared_ptr<GlyphPair> &pair) {
  std::shared_ptr<FontAndGlyphPairs> font = selectedFont();
  if (!font || !pair || !isActive()) return false;
  for (int32_t index = 0; index < font->usedGlyphPairCount(); ++index) {
    std::shared_ptr<GlyphPair> candidate = font->glyphPair(index);
    // The same entry of the record (located, so that a pair not yet shown
    // cannot match by its initial index).
    if (!candidate || candidate->glyphInfoPtr() == nullptr ||
        candidate->glyphInfoPtr() != pair->glyphInfoPtr()) {
      continue;
    }
    if (candidate != pair) candidate->setSubstituted(pair->substituted());
    if (answer_) answer_->setDidEdit(true);
    reloadSelectedFontRow();
    return true;
  }
  return false;
}

// The buttons.

bool GlyphEditorViewController::confirmUnsubstitutedGlyphs() {
  for (const std::shared_ptr<FontAndGlyphPairs> &font : fonts_) {
    for (int32_t index = 0; index < font->usedGlyphPairCount(); ++index) {
      std::shared_ptr<GlyphPair> pair = font->glyphPair(index);
      if (!pair || !pair->substituted().empty()) continue;
      ui::Alert alert;
      alert.style = ui::AlertStyle::warning;
      alert.message = "Some Characters have not been Substituted";
      alert.informative =
          "Warning: If you continue, unknown characters will be replaced with a tilde \"~\" in "
          "the converted document.";
      alert.buttons = {"Return", "Continue"};
      alert.keyEquivalents = {"", kContinueKey};
      // Any response other than the second button counts as "Return", so the sheet stays open.
      return ui::current().runAlert(alert).response == ui::kSecondButton;
    }
  }
  return true;
}

void GlyphEditorViewController::save() {
  if (!isActive()) {
    closeSheet();
    return;
  }
  if (!confirmUnsubstitutedGlyphs()) return;
  // Checked again because the reader may have stopped waiting while the question was on screen.
  if (!isActive()) {
    closeSheet();
    return;
  }
  ui::log("glyphEditorAnswer", {{"window", window_},
                                {"button", std::string("Save")},
                                {"didEdit", answer_ != nullptr && answer_->didEdit()}});
  if (answer_) answer_->save();
  closeSheet();
}

void GlyphEditorViewController::cancel() {
  // The question protects recorded edits only; an untouched or inactive sheet closes without it.
  if (isActive() && answer_ && answer_->didEdit()) {
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.message = "Resolved Characters have not been Saved";
    alert.informative = "If you continue, your changes will be lost!";
    alert.buttons = {"Return", "Continue"};
    alert.keyEquivalents = {"", kContinueKey};
    if (ui::current().runAlert(alert).response != ui::kSecondButton) return;
  }
  if (isActive()) {
    ui::log("glyphEditorAnswer", {{"window", window_},
                                  {"button", std::string("Cancel")},
                                  {"didEdit", answer_ != nullptr && answer_->didEdit()}});
    // Runs before the answer is cancelled, so the window already knows of the cancellation when
    // the polling reader wakes.
    if (onCancel) onCancel();
  }
  if (answer_) answer_->cancel();
  closeSheet();
}

// Leaves the sheet and its answer as they are, so the reader goes on waiting.
void GlyphEditorViewController::help() {
  HelpActions::openWebPage(
      DocumentationUtil::documentationURL(DocumentationTopic::unknownCharactersEditor));
}
