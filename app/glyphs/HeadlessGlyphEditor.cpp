/*
 * Drives the glyph editor's controller from JSON lines where there is no screen.
 * runHeadlessGlyphEditor gives the controller a view without widgets, then loops: it reports the
 * state of the sheet, takes one answer line and replays it as a font choice, then typed texts,
 * then a button. The view only stores what the controller sets and works out positions by
 * arithmetic. The loop ends when the controller is closed, when no line is left, or after 1000
 * rounds.
 */
#include "app/glyphs/HeadlessGlyphEditor.h"

#include <nlohmann/json.hpp>

#include "app/glyphs/GlyphEditorViewController.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"

bool HeadlessGlyphEditorView::focusGlyph(int32_t index) {
  if (closed_ || index < 0 || index >= controller_.numberOfItems()) return false;
  focused_ = index;
  return true;
}

// The left edge depends on the column alone: index 10 is in column 10 % 8 = 2, which at the
// initial width of 64 starts at 128.
std::optional<double> HeadlessGlyphEditorView::itemMinX(int32_t index) {
  if (index < 0 || index >= controller_.numberOfItems()) return std::nullopt;
  return (index % kColumns) * itemWidth_;
}

namespace {

// The fonts of the sheet with their counts, as the font list shows them.
ui::LogFields sheetFields(GlyphEditorViewController &controller) {
  std::vector<std::string> names;
  std::vector<std::string> missing;
  std::vector<std::string> substituted;
  std::vector<std::string> firstMissing;
  for (int32_t row = 0; row < controller.numberOfRows(); ++row) {
    const std::shared_ptr<FontAndGlyphPairs> &font = controller.fontAndGlyphPairsArray()[row];
    // The scan stops at the first pair without a substitute; -1 remains when the font has no such
    // pair.
    int32_t first = -1;
    for (int32_t index = 0; index < font->usedGlyphPairCount() && first < 0; ++index) {
      if (font->glyphPair(index)->substituted().empty()) first = index;
    }
    firstMissing.push_back(std::to_string(first));
    names.push_back(controller.cell(GlyphEditorViewController::kFontName, row)->text);
    missing.push_back(controller.cell(GlyphEditorViewController::kMissingCount, row)->text);
    substituted.push_back(controller.cell(GlyphEditorViewController::kSubstitutedCount, row)->text);
  }
  return {{"fonts", names},
          {"missingCounts", missing},
          {"substitutedCounts", substituted},
          {"firstMissingGlyphs", firstMissing}};
}

// A scripted line meant for the sheet: it types, picks a font or presses
// one of its buttons.
bool isEditorAnswer(const std::string &line) {
  // With exceptions turned off, a malformed line comes back as a discarded value and is refused
  // here.
  const nlohmann::json script = nlohmann::json::parse(line, nullptr, false);
  if (script.is_discarded() || !script.is_object()) return false;
  if (script.contains("type") || script.contains("font")) return true;
  const std::string button = script.value("button", std::string());
  return button == "Save" || button == "Cancel" || button == "Help";
}

}  // namespace

void runHeadlessGlyphEditor(const std::shared_ptr<GlyphEditorViewController> &controller) {
  HeadlessGlyphEditorView view(*controller);
  controller->viewDidLoad(&view);
  if (controller->numberOfRows() > 0) controller->fontSelectionDidChange(0);
  // Bounded: every round takes a scripted line or ends the sheet.
  for (int round = 0; round < 1000 && !controller->isClosed(); ++round) {
    const std::string line =
        ui::current().scriptedAnswer("glyphEditor", sheetFields(*controller), isEditorAnswer);
    if (line.empty()) {
      ui::log("glyphEditorUnanswered", {});
      if (controller->isActive()) {
        // As "Save" then "Continue": the substitutes as they stand.
        if (auto answer = controller->answer()) answer->save();
      }
      controller->viewClosed();
      break;
    }
    const nlohmann::json script = nlohmann::json::parse(line, nullptr, false);
    // A line that cannot be used still costs a round, which keeps the loop bounded.
    if (script.is_discarded() || !script.is_object()) continue;
    if (script.contains("font") && script["font"].is_number_integer()) {
      const int32_t row = script["font"].get<int32_t>();
      if (row >= 0 && row < controller->numberOfRows()) {
        // The view merely records the row, so the controller has to be told separately.
        view.selectFontRow(row);
        controller->fontSelectionDidChange(row);
      }
    }
    if (script.contains("type") && script["type"].is_array()) {
      int32_t index = 0;
      for (const nlohmann::json &text : script["type"]) {
        // The index advances for null entries too: ["A", null, "B"] reaches the glyphs 0 and 2.
        std::shared_ptr<GlyphPairViewItem> item = controller->itemForIndex(index++);
        if (!item || !text.is_string()) continue;
        const std::string typed = text.get<std::string>();
        if (typed.empty()) {
          item->doCommand(GlyphFieldCommand::deleteBackward);
        } else {
          item->controlTextDidChange(typed);
        }
      }
    }
    const std::string button = script.value("button", std::string());
    if (button == "Save") {
      controller->save();
    } else if (button == "Cancel") {
      controller->cancel();
    } else if (button == "Help") {
      controller->help();
    }
  }
  // Cleared first, so that a sheet still open after the last round is closed without this
  // callback.
  controller->onClosed = nullptr;
  if (!controller->isClosed()) controller->viewClosed();
}
