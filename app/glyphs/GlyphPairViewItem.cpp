#include "app/glyphs/GlyphPairViewItem.h"

#include <cmath>

#include "app/glyphs/GlyphText.h"

namespace {

bool isHexDigit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "0x" followed by zero to four hexadecimal digits and nothing else.
bool isCodePrefix(const std::u32string &text) {
  if (text.size() < 2 || text.size() > 6 || text[0] != '0' || text[1] != 'x') return false;
  for (size_t index = 2; index < text.size(); ++index) {
    if (!isHexDigit(text[index])) return false;
  }
  return true;
}

// Codes a field refuses: surrogates, control codes and the two
// non-characters at the end of the plane. Besides a surrogate, which is no
// character on its own, a control code or a non-character would become a
// glyph's character that shows nothing and that the text of an export
// cannot carry, so the code stays in the field as typed.
bool isRefusedCode(uint32_t code) {
  return (code >= 0xD800 && code <= 0xDFFF) || code < 0x20 || code == 0xFFFE || code == 0xFFFF;
}

}  // namespace

GlyphPairViewItem::GlyphPairViewItem() : borderColour_(ShellColor::errorRed()) { updateBorder(); }

void GlyphPairViewItem::configureItem(std::shared_ptr<GlyphPair> pair, int32_t index,
                                      GlyphPairUpdatable *updater, FontStyle fontStyle,
                                      FontWeight fontWeight) {
  pair_ = std::move(pair);
  index_ = index;
  fontStyle_ = fontStyle;
  fontWeight_ = fontWeight;
  updater_ = updater;
  updateSubstituteFont();
  showGlyphPair();
  updateBorder();
}

void GlyphPairViewItem::setText(std::string text) {
  text_ = std::move(text);
  if (changed) changed();
}

void GlyphPairViewItem::showGlyphPair() {
  if (!pair_) return;
  // The field shows the substitute also when the glyph has no picture: a
  // glyph without ink (a space, an empty outline) can carry a substitute
  // too, and stopping here would leave the field empty (red, as if missing)
  // or showing the text of the glyph the cell showed before.
  image_ = pair_->glyphImage(textColour_);
  setText(pair_->substitutedText());
}

void GlyphPairViewItem::updateSubstituteFont() {
  GlyphFieldFont font;
  const int style = fontStyle_ ? static_cast<int>(*fontStyle_) : 0;
  font.italic = style == 1 || style == 4 || style == 5;
  font.expanded = style == 2 || style == 4;
  font.condensed = style == 3 || style == 5;
  font.weight = fontWeight_ ? fontWeightNumber(*fontWeight_) : 400;
  fieldFont_ = font;
}

void GlyphPairViewItem::updateBorder() {
  if (GlyphText::characterCount(GlyphText::toUTF32(text_)) == 1) {
    borderWidth_ = 2.0;
    borderColour_ = ShellColor::successGreen();
  } else {
    borderWidth_ = 5.0;
    borderColour_ = ShellColor::errorRed();
  }
  if (changed) changed();
}

void GlyphPairViewItem::controlTextDidChange(const std::string &typed) {
  text_ = typed;
  const std::u32string text = GlyphText::toUTF32(typed);
  if (GlyphText::characterCount(text) < 2) {
    commitSubstitute();
    return;
  }
  if (isCodePrefix(text)) {
    if (text.size() < 6) {
      updateBorder();
      return;
    }
    uint32_t code = 0;
    for (size_t index = 2; index < 6; ++index) {
      const char32_t c = text[index];
      code = code * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    if (isRefusedCode(code)) {
      updateBorder();
      return;
    }
    setText(GlyphText::toUTF8(std::u32string(1, static_cast<char32_t>(code))));
    commitSubstitute();
    return;
  }
  setText(GlyphText::toUTF8(GlyphText::lastCharacter(text)));
  commitSubstitute();
}

void GlyphPairViewItem::commitSubstitute() {
  updateBorder();
  if (GlyphText::characterCount(GlyphText::toUTF32(text_)) != 1 && !text_.empty()) setText({});
  if (!pair_) return;
  if (pair_->substitutedText() == text_) return;
  pair_->setSubstituted(GlyphText::toUTF16(text_));
  if (updater_ == nullptr) return;
  updater_->reloadSelectedFontRow();
  if (index_) updater_->updateGlyphPair(pair_);
}

bool GlyphPairViewItem::doCommand(GlyphFieldCommand command) {
  if (command == GlyphFieldCommand::deleteForward || command == GlyphFieldCommand::deleteBackward) {
    setText({});
    commitSubstitute();
    return true;
  }
  if (updater_ == nullptr || !index_) return true;
  const int32_t index = *index_;
  switch (command) {
    case GlyphFieldCommand::insertNewline:
    case GlyphFieldCommand::insertTab:
    case GlyphFieldCommand::moveRight:
      updater_->selectNextGlyph(index);
      break;
    case GlyphFieldCommand::insertBacktab:
    case GlyphFieldCommand::moveLeft:
      if (index - 1 < 0) {
        updater_->selectPreviousFont(true);
      } else {
        updater_->selectGlyph(index - 1);
      }
      break;
    case GlyphFieldCommand::moveUp: {
      const std::optional<double> column = updater_->itemMinX(index);
      for (int32_t other = index - 1; column && other >= 0; --other) {
        if (updater_->itemMinX(other) == column) {
          updater_->selectGlyph(other);
          return true;
        }
      }
      updater_->selectPreviousFont(true);
      break;
    }
    case GlyphFieldCommand::moveDown: {
      const std::optional<double> column = updater_->itemMinX(index);
      const int32_t count = updater_->selectedFontGlyphCount();
      for (int32_t other = index + 1; column && other < count; ++other) {
        if (updater_->itemMinX(other) == column) {
          updater_->selectGlyph(other);
          return true;
        }
      }
      updater_->selectNextFont();
      break;
    }
    default:
      break;
  }
  return true;
}

namespace ResizingCharacterField {

double fontSizeForHeight(double height) { return height / 29.0 * 20.0; }

}  // namespace ResizingCharacterField
