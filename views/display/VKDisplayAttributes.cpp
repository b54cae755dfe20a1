/*
 * Puts one record of document text attributes onto a range of display text.
 * VKApplyDisplayAttributes reads the run at the start of the range, compares it with the fields
 * whose flag bits are set and queues what has to change in a PendingChanges. The steps run in a
 * fixed order, because later ones use the font and the colour records that earlier ones settled.
 * The queue is handed to the text before capitalization rewrites characters, and again at the end.
 * On the way, flags on the story and the document note features such as bullets, drop caps and
 * column breaks.
 */
#include "views/display/VKDisplayAttributes.h"

#include <cmath>
#include <cstring>

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "platform/text/TextServices.h"
#include "views/display/DVDisplayAttributeIDs.h"
#include "views/display/VKDisplayColors.h"
#include "views/display/VKDisplayFonts.h"

using ardix::platform::AttributedString;
using ardix::platform::Font;
using ardix::platform::ParagraphStyle;
using ardix::platform::TextAlignment;
using ardix::platform::TextAttributes;
using ardix::platform::TextAttributeValue;
using ardix::platform::TextBlob;
using ardix::platform::TextRange;

namespace {

// The line looks that underline and strike-through can show. Each of those two steps turns a group
// into its own style bits.
enum class StrokeGroup { single, dash, dot, twin };

// A stroke type not listed here, 0 included, draws as a single line.
StrokeGroup groupOf(int32_t strokeType) {
  switch (strokeType) {
    case 23082:
    case 23095:
    case 23099:
    case 23100:
    case 23101:
      return StrokeGroup::dash;
    case 23096:
    case 23097:
    case 23102:
    case 23103:
      return StrokeGroup::dot;
    case 45060:
    case 45061:
    case 45062:
    case 45063:
    case 45064:
    case 45065:
    case 45082:
      return StrokeGroup::twin;
    default:
      return StrokeGroup::single;
  }
}

// A missing key reads as 0, the same as a stored 0. Where that difference matters, callers also
// test whether the run contains the key.
double numberAt(const TextAttributes &run, std::string_view key) {
  return ardix::platform::NumberAttribute(run, key).value_or(0);
}

// A missing key and a value of another type both give an empty string.
std::string stringAt(const TextAttributes &run, std::string_view key) {
  auto found = run.find(key);
  if (found == run.end()) return {};
  const auto *text = std::get_if<std::string>(&found->second);
  return text != nullptr ? *text : std::string();
}

// The attribute changes of one range, handed to the text together (as the
// one change after the other that they are) before its characters change
// and at the end; the colour records read between them come from the
// changes. Cutting, comparing and joining the text's runs for each change
// cost more than the changes themselves.
class PendingChanges {
 public:
  // Keeps a reference to the text and a fixed range. The text must outlive this object, and edits
  // made between flushes must not change the text's length, or the range would cover other
  // characters.
  PendingChanges(AttributedString &text, TextRange range) : text_(text), range_(range) {}
  void add(std::string_view key, TextAttributeValue value) {
    // Order is kept and a key may be queued more than once. The later value wins, as when the
    // position step queues a smaller font after the font step.
    changes_.push_back({key, std::move(value)});
  }
  // An empty value stands for removing the key, which colorRecord also has to recognize.
  void remove(std::string_view key) { changes_.push_back({key, std::nullopt}); }
  // The colour record under the key at the range's start once the changes
  // so far are made: the last one of the key, else the text's. A join with
  // a neighbour that the changes make may leave the neighbour's value there,
  // but an equal record is the same bytes.
  std::optional<VKDisplayColorRecord> colorRecord(std::string_view dataKey) const {
    // Walks backwards, so the newest change of the key decides.
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      if (change->key != dataKey) continue;
      const auto *blob = change->value ? std::get_if<TextBlob>(&*change->value) : nullptr;
      // A queued removal, or a value that is not a whole colour record, means no record. The text
      // is not asked in that case, since its value is about to be replaced.
      if (blob == nullptr || *blob == nullptr || (*blob)->size() != sizeof(VKDisplayColorRecord))
        return std::nullopt;
      VKDisplayColorRecord record;
      // Copied out byte by byte, because the blob is a plain byte buffer and not a record object.
      std::memcpy(&record, (*blob)->data(), sizeof record);
      return record;
    }
    return VKDisplayColorRecordAt(text_, dataKey, range_.location);
  }
  void flush() {
    if (changes_.empty()) return;
    text_.applyAttributeChanges(changes_, range_);
    // Cleared so that a second flush does not repeat changes over characters edited since the
    // first.
    changes_.clear();
  }

 private:
  AttributedString &text_;
  TextRange range_;
  std::vector<AttributedString::AttributeChange> changes_;
};

// Queues the number when the key is missing or differs. A value of 0 is therefore still written to
// a run without the key, though numberAt would read 0 for it.
void setIfChanged(PendingChanges &changes, const TextAttributes &run, std::string_view key,
                  int64_t value) {
  if (!run.contains(key) || numberAt(run, key) != static_cast<double>(value))
    changes.add(key, value);
}

// VKApplyDisplayColor over the pending changes' range.
void applyColor(PendingChanges &changes, std::string_view attributeName, const VKColor *color,
                std::string_view dataKey, std::string_view idKey, double tint) {
  // The present colour is read through the queue, so a colour queued earlier counts as the present
  // one. Whatever the helper decides to change is queued too and not written to the text at once.
  VKDisplayColorChanges(
      changes.colorRecord(dataKey), attributeName, color, dataKey, idKey, tint, false,
      [&](std::string_view key, TextAttributeValue value) { changes.add(key, std::move(value)); });
}

// The same pointer, two nulls included, is the same font, while a null and a font differ. Sizes
// are compared exactly, so the smallest difference counts as a change.
bool sameFont(const std::shared_ptr<const Font> &a, const std::shared_ptr<const Font> &b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->isSameFace(*b) && a->pointSize() == b->pointSize();
}

// Lays the record's bullet settings over those the run already has. Each flag bit releases one
// field or one pair: with flags 1 and 8 only startAt is replaced and the rest stays as the run had
// it.
void applyBullets(PendingChanges &changes, const DVTextAttributesRec &record, VKStoryRec *story,
                  const TextAttributes &run) {
  const VKBulletsRecord &mine = record.bullets;
  // A run without a bullets record of the right size takes the new record whole, including fields
  // whose bits are not set.
  VKBulletsRecord merged = mine;
  auto found = run.find(kDVBNStyleData);
  const auto *blob = found != run.end() ? std::get_if<TextBlob>(&found->second) : nullptr;
  if (blob != nullptr && *blob && (*blob)->size() == sizeof(VKBulletsRecord)) {
    std::memcpy(&merged, (*blob)->data(), sizeof merged);
    merged.flags |= 1;
    const uint32_t flags = mine.flags;
    if (flags & 2) merged.listType = mine.listType;
    // The kind and the character belong together, so one bit replaces both.
    if (flags & 4)
      merged.bulletKind = mine.bulletKind, merged.bulletCharacter = mine.bulletCharacter;
    if (flags & 8) merged.startAt = mine.startAt;
    if (flags & 0x10) merged.numberingFormat = mine.numberingFormat;
    if (flags & 0x20) merged.bulletsFont = mine.bulletsFont;
    if (flags & 0x40)
      std::memcpy(merged.bulletsFontStyle, mine.bulletsFontStyle, sizeof merged.bulletsFontStyle);
    if (flags & 0x80) merged.unnamedBullets = mine.unnamedBullets;
    if (flags & 0x100) merged.numberingList = mine.numberingList;
    if (flags & 0x200) merged.numberingLevel = mine.numberingLevel;
    if (flags & 0x400) merged.numberingContinue = mine.numberingContinue;
    if (flags & 0x800) merged.applyRestartPolicy = mine.applyRestartPolicy;
    if (flags & 0x1000) merged.restartPolicies = mine.restartPolicies;
    if (flags & 0x2000) merged.bulletsCharacterStyle = mine.bulletsCharacterStyle;
    if (flags & 0x4000) merged.numberingCharacterStyle = mine.numberingCharacterStyle;
    if (flags & 0x8000) merged.bulletsAlignment = mine.bulletsAlignment;
    if (flags & 0x10000) merged.numberingAlignment = mine.numberingAlignment;
    if (flags & 0x20000)
      std::memcpy(merged.numberingExpression, mine.numberingExpression,
                  sizeof merged.numberingExpression);
    if (flags & 0x40000)
      std::memcpy(merged.bulletsTextAfter, mine.bulletsTextAfter, sizeof merged.bulletsTextAfter);
  }
  // Tests the merged type, not the new one, so the story is also marked when the list type comes
  // from the run and this record only changes some other setting.
  if (story != nullptr && merged.listType != 0) story->storyFlags |= kDVStoryHasBullets;
  // The result goes into a buffer of its own. The run's blob is shared and must stay unchanged.
  auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof merged);
  std::memcpy(bytes->data(), &merged, sizeof merged);
  changes.add(kDVBNStyleData, TextBlob(bytes));
}

}  // namespace

// Steps depend on their order: stroke width reads the queued colours, position scales the font
// from step 2, and capitalization must find the earlier changes already in the text. The run at
// the first character speaks for the whole range in every comparison, so the range should hold one
// set of attributes. The text keeps its length, and with bad arguments nothing is changed.
void VKApplyDisplayAttributes(vkReader::VKDocument *document, DVTextAttributesRec *record,
                              AttributedString *text, TextRange range, VKStoryRec *story) {
  if (document == nullptr || record == nullptr || text == nullptr || text->length() == 0) return;
  // A range may end exactly at the end of the text, but one that runs past it or is empty is
  // ignored.
  if (range.end() > text->length() || range.length == 0) return;
  VKDocumentDataRec *data = document->dataRec;
  DVCharacterBlock &chars = record->character;
  DVParagraphBlock &para = record->paragraph;
  // A set bit means the record states that field. Fields without their bit are mostly left as the
  // run has them.
  const uint32_t cf = chars.flags;
  const uint32_t pf = para.flags;

  // 1. The run as it is: a one-character part of the text holds its
  // dictionary unchanged (without copying it) while the changes below make
  // the text's own.
  const AttributedString before = text->attributedSubstring({range.location, 1});
  const TextAttributes &run = before.attributes(0);
  std::shared_ptr<const Font> runFont = ardix::platform::FontAttribute(run);
  // The size before this record is applied, with 12 where the run gives none. Only the underline
  // step uses it, to judge how heavy a line is.
  double referenceSize = numberAt(run, kDVFontSize);
  if (referenceSize <= 0) referenceSize = 12;
  // Later steps multiply by the point size, so 0 is replaced by the run's size or 12. This is
  // written into the caller's record and stays there after the call.
  if (chars.pointSize == 0) chars.pointSize = runFont ? runFont->pointSize() : 12;
  PendingChanges changes(*text, range);

  // 2. Font.
  std::shared_ptr<const Font> newFont;
  int32_t fontID = chars.fontID;
  if (cf & 3) {
    // A font number of -1 means the record names no font, so the run's is used, or 0 if it has
    // none.
    if (fontID == -1) fontID = static_cast<int32_t>(numberAt(run, kDVFontID));
    std::string style = !chars.fontStyle.empty() ? chars.fontStyle : stringAt(run, kDVFontStyleKey);
    // When only the size bit is set, the run's own font is resized and its face stays. Any other
    // case, or a failed resize, looks the font up by number and style.
    if ((cf & 3) == 2 && runFont) newFont = VKDisplayFontWithSize(runFont, chars.pointSize);
    if (!newFont) newFont = VKDisplayFontForID(document, fontID, style.c_str(), chars.pointSize);
    // If no font is found, the run keeps its font, and its font keys stay in step with it.
    if (newFont) {
      // The DV keys follow the document's font even where an installed
      // substitute draws several document fonts alike.
      if (!sameFont(newFont, runFont)) changes.add(ardix::platform::NSFontAttributeName, newFont);
      if (!style.empty() && stringAt(run, kDVFontStyleKey) != style)
        changes.add(kDVFontStyleKey, style);
      // Number 0 means that no document font is known, and it is not recorded.
      if (fontID != 0) setIfChanged(changes, run, kDVFontID, fontID);
      if (numberAt(run, kDVFontSize) != chars.pointSize) changes.add(kDVFontSize, chars.pointSize);
    }
  }
  // The font the text will have after step 2, used below for glyph lookup and for scaling. It may
  // be null when neither the record nor the run gives a font.
  const std::shared_ptr<const Font> font = newFont ? newFont : runFont;

  // 3. Custom glyph.
  if ((cf & 0x4000000) && !chars.customGlyphName.empty() && font) {
    ardix::platform::GlyphInfo info;
    info.glyphName = chars.customGlyphName;
    // A name the font does not have ends up as glyph 0, and then neither key is queued and the
    // text draws its ordinary characters.
    info.glyph = font->glyphForName(chars.customGlyphName.c_str()).value_or(0);
    // The base string is the text of the whole range, so the glyph stands for all of these
    // characters together.
    info.baseString = text->string().substr(range.location, range.length);
    if (info.glyph != 0) {
      changes.add(ardix::platform::NSGlyphInfoAttributeName, info);
      changes.add(kDVGlyphID, static_cast<int64_t>(chars.customGlyphID));
    }
  }

  // 4, 5. Fill and stroke colours.
  if (cf & 0xC)
    applyColor(changes, ardix::platform::NSForegroundColorAttributeName, chars.fillColor.get(),
               kDVFillColorData, kDVFillColorID, chars.fillTint);
  // Must come before the stroke width step, which reads the colour record queued here.
  if (cf & 0x30)
    applyColor(changes, ardix::platform::NSStrokeColorAttributeName, chars.strokeColor.get(),
               kDVStrokeColorData, kDVStrokeColorID, chars.strokeTint);

  // 6. Stroke width.
  if (cf & 0x40) {
    const double w0 = numberAt(run, ardix::platform::NSStrokeWidthAttributeName);
    const int32_t noneID = data != nullptr ? data->noneSwatchID : 0;
    // Both colour records are read through the queue, so colours set by this same record count and
    // not only those already in the text.
    auto stroke = changes.colorRecord(kDVStrokeColorData);
    if (!stroke || stroke->colorID == noneID) {
      // Without a visible stroke colour the width goes to 0, so no outline is drawn even if the
      // record states a weight.
      if (w0 != 0) changes.add(ardix::platform::NSStrokeWidthAttributeName, 0.0);
    } else {
      double w = chars.strokeWeight > 0 ? chars.strokeWeight : w0;
      if (w == -1) w = 0;
      auto fill = changes.colorRecord(kDVFillColorData);
      // In the platform's text attributes a positive stroke width draws only the outline and a
      // negative one draws outline and fill. A filled character with weight 2 therefore gets -2.
      if (fill && fill->colorID != noneID && fill->colorID != kVKClearColorID) w = -w;
      changes.add(ardix::platform::NSStrokeWidthAttributeName,
                  static_cast<double>(static_cast<float>(w)));
    }
  }

  // 7. Paragraph shading.
  if (pf & 0x700000) {
    if (para.shadingOn) {
      applyColor(changes, ardix::platform::NSBackgroundColorAttributeName, para.shadingColor.get(),
                 kDVParaShadingColorData, kDVParaShadingColorID, para.shadingTint);
    } else if (run.contains(ardix::platform::NSBackgroundColorAttributeName)) {
      // Only the drawn background is removed. The shading keys that hold the document's colour are
      // not touched.
      changes.remove(ardix::platform::NSBackgroundColorAttributeName);
    }
  }

  // 8. Bullets.
  if (record->bullets.flags & 1) applyBullets(changes, *record, story, run);

  // 9. Baseline shift.
  if ((cf & 0x200) &&
      numberAt(run, ardix::platform::NSBaselineOffsetAttributeName) != chars.baselineShift)
    changes.add(ardix::platform::NSBaselineOffsetAttributeName, chars.baselineShift);

  // 10. Position.
  if ((cf & 0x200000) &&
      (!run.contains(kDVPositionMode) || numberAt(run, kDVPositionMode) != chars.position)) {
    // Reached only when the mode is new or differs from the run's, so a repeated mode does not
    // scale the font again.
    changes.add(kDVPositionMode, static_cast<int64_t>(chars.position));
    if (chars.position == 1 || chars.position == 2) {
      const bool super = chars.position == 1;
      // Without document data both values start at 0 and take the usual figures below.
      double sizePercent = data != nullptr ? (super ? data->textPreference.SuperscriptSize
                                                    : data->textPreference.SubscriptSize)
                                           : 0;
      double positionPercent = data != nullptr ? (super ? data->textPreference.SuperscriptPosition
                                                        : data->textPreference.SubscriptPosition)
                                               : 0;
      // A document whose text preferences give no size or position (a
      // format without them) takes the usual 58.3 % and 33.3 %, not a
      // character of no size on the baseline.
      if (sizePercent <= 0) sizePercent = 58.3;
      if (positionPercent == 0) positionPercent = super ? 33.3 : 33.3;
      // Superscript moves up and subscript down. At 12 points, 33.3 percent gives 3.996 or -3.996.
      // This is queued after step 9, so it replaces a baseline shift from the same record.
      const double offset = super ? positionPercent / 100 * chars.pointSize
                                  : positionPercent / -100 * chars.pointSize;
      changes.add(ardix::platform::NSBaselineOffsetAttributeName, offset);
      // The platform's own superscript is set to 0, since the offset and the smaller font already
      // do its work and it would move the character again.
      changes.add(ardix::platform::NSSuperscriptAttributeName, int64_t{0});
      // At 12 points and 58.3 percent the font becomes 6.996 points. It is queued after the font
      // of step 2 and so wins, while kDVFontSize still holds the full size.
      if (font)
        changes.add(ardix::platform::NSFontAttributeName,
                    VKDisplayFontWithSize(font, sizePercent / 100 * chars.pointSize));
    }
  }

  // 11. Tracking: thousandths of an em in IDML, kept in ems; a kern in points.
  if (cf & 0x400) {
    // Tracking of 0.05 em at 12 points is a kern of 0.6 points. It uses the full point size, not
    // the reduced one of a superscript.
    const double kern = chars.tracking * chars.pointSize;
    if (numberAt(run, ardix::platform::NSKernAttributeName) != kern)
      changes.add(ardix::platform::NSKernAttributeName,
                  static_cast<double>(static_cast<float>(kern)));
  }

  // 12. Underline.
  if (cf & (0x800 | 0x1000 | 0x8000)) {
    const auto u0 =
        static_cast<int64_t>(numberAt(run, ardix::platform::NSUnderlineStyleAttributeName));
    // When the record states underline on or off, the style is built from nothing. Otherwise the
    // run's style decides whether a line is there and is kept if there is none.
    int64_t style = (cf & 0x800) ? 0 : u0;
    const bool on = (cf & 0x800) ? chars.underline != 0 : u0 != 0;
    if (on) {
      // The numbers are the platform's underline bits: 1 is a single line, 9 a double one, 256 a
      // dotted and 512 a dashed pattern.
      switch (groupOf(chars.underlineType)) {
        case StrokeGroup::dash:
          style = 512;
          break;
        case StrokeGroup::dot:
          style = 256;
          break;
        case StrokeGroup::twin:
          style = 9;
          break;
        default:
          style = 1;
          break;
      }
      if ((cf & 0x8000) && chars.underlineWeight == 0) {
        // A stated weight of 0 means no visible line, even with underline on.
        style = 0;
      } else if ((cf & 0x8000) && chars.underlineWeight >= referenceSize / 20) {
        // A line of at least a twentieth of the type size counts as heavy. At 12 points that is
        // 0.6 points, and a single line goes from 1 to 3.
        style += 2;
      }
    }
    if (style != u0) changes.add(ardix::platform::NSUnderlineStyleAttributeName, style);
  }

  // 13. Underline colour.
  if (cf & 0x6000)
    applyColor(changes, ardix::platform::NSUnderlineColorAttributeName, chars.underlineColor.get(),
               kDVUnderlineColorData, kDVUnderlineColorID, chars.underlineTint);

  // 14. Strike-through.
  if (cf & (0x10000 | 0x20000 | 0x100000)) {
    const auto s0 =
        static_cast<int64_t>(numberAt(run, ardix::platform::NSStrikethroughStyleAttributeName));
    // The low byte holds the kind of line and the bits above it the pattern. The kind comes from
    // the record when it states one, else from the run.
    const int64_t base = (cf & 0x10000) ? chars.strikeThru : (s0 & 0xFF);
    int64_t style = 0;
    if (cf & 0x20000) {
      switch (groupOf(chars.strikeThroughType)) {
        case StrokeGroup::dash:
          // The pattern is added to the kind, so a single line of 1 becomes 513 when dashed.
          style = base + 512;
          break;
        case StrokeGroup::dot:
          style = base + 256;
          break;
        case StrokeGroup::twin:
          style = base + 2;
          break;
        default:
          style = base;
          break;
      }
    } else {
      // No stroke type is stated, so the run's pattern bits stay and only the low byte is
      // replaced: a dashed 513 with a new kind of 2 becomes 514.
      style = (s0 & ~int64_t{0xFF}) | base;
    }
    if (style != s0) changes.add(ardix::platform::NSStrikethroughStyleAttributeName, style);
  }

  // 15. Strike-through colour.
  if (cf & 0xC0000)
    applyColor(changes, ardix::platform::NSStrikethroughColorAttributeName,
               chars.strikeThroughColor.get(), kDVStrikeThruColorData, kDVStrikeThruColorID,
               chars.strikeThroughTint);

  // 16, 17. Drop caps.
  if (cf & 0x800000) setIfChanged(changes, run, kDVDropCapChars, chars.dropCapCharacters);
  if (cf & 0x1000000) {
    // Only a drop cap of two or more lines marks the story and the document. The line count itself
    // is stored below either way.
    if (story != nullptr && chars.dropCapLines > 1) {
      if (data != nullptr) data->documentFlags |= 0x10;
      story->storyFlags |= kDVStoryMultiLineDropCap;
    }
    setIfChanged(changes, run, kDVDropCapLinesKey, chars.dropCapLines);
  }

  // 18. Capitalization, keeping the text's length.
  if (cf & 0x400000) {
    setIfChanged(changes, run, kDVCapsMode, chars.capitalization);
    // The characters change here, and single ones of them below.
    changes.flush();
    // A copy taken before any edit, so the loop below reads the original letters while it replaces
    // those in the text.
    const std::u16string original = text->string().substr(range.location, range.length);
    auto smallFont = [&]() -> std::shared_ptr<const Font> {
      // Small capitals are three quarters of the type size, 9 points for 12-point text. The result
      // may be null, and then the letters change without a new font.
      const double size = 0.75 * chars.pointSize;
      if (runFont) return VKDisplayFontWithSize(runFont, size);
      if (font) return VKDisplayFontWithSize(font, size);
      return VKDisplayFontForID(document, fontID, chars.fontStyle.c_str(), size);
    };
    switch (chars.capitalization) {
      case 1: {
        // Made once and shared by all the letters of the range.
        auto small = smallFont();
        for (size_t offset = 0; offset < original.size(); ++offset) {
          const char16_t unit = original[offset];
          // Half of a surrogate pair is not a letter by itself, and changing one half would break
          // the character.
          if (unit >= 0xD800 && unit <= 0xDFFF) continue;
          // Capitals, digits and signs keep their full size; only letters that were lower case
          // become small capitals.
          if (!ardix::platform::IsLowerCaseLetter(unit)) continue;
          const std::u16string upper =
              ardix::platform::UpperCaseKeepingLength(std::u16string(1, unit));
          const TextRange at{range.location + offset, 1};
          // Exactly one unit replaces one unit. Story positions map onto this text, so a letter
          // whose capital form is longer must not make it grow.
          text->replaceCharacters(at, upper);
          // Written straight to the text, as it concerns one letter. The queue was emptied above,
          // so no earlier font change can come later and undo it.
          if (small) text->addAttribute(ardix::platform::NSFontAttributeName, small, at);
        }
        break;
      }
      case 2:
        text->replaceCharacters(range, ardix::platform::UpperCaseKeepingLength(original));
        break;
      case 3: {
        text->replaceCharacters(range, ardix::platform::UpperCaseKeepingLength(original));
        // Here every character of the range gets the smaller font, so it can wait for the last
        // flush. The range still fits because the length was kept.
        if (auto small = smallFont()) changes.add(ardix::platform::NSFontAttributeName, small);
        break;
      }
      case 4:
        text->replaceCharacters(range, ardix::platform::LowerCaseKeepingLength(original));
        break;
      default:
        break;
    }
  }

  // 19. Paragraph break type.
  if ((cf & 0x8000000) && (!run.contains(kDVColumnBreak) ||
                           numberAt(run, kDVColumnBreak) != chars.paragraphBreakType)) {
    changes.add(kDVColumnBreak, static_cast<int64_t>(chars.paragraphBreakType));
    // The story is marked only when the range starts with a paragraph return and the break type is
    // not 0. The type itself is stored for any range.
    if (chars.paragraphBreakType != 0 && text->string()[range.location] == u'\r' &&
        story != nullptr)
      story->storyFlags |= kDVStoryHasColumnBreaks;
  }

  // 20. Span columns.
  if (pf & 0x800000) {
    // The flag is only ever set here. A later range with span type 0 does not clear it.
    if (story != nullptr && para.spanType != 0) story->storyFlags |= kDVStorySpansColumns;
    setIfChanged(changes, run, kDVParaSpanType, para.spanType);
  }
  if (pf & 0x1000000) setIfChanged(changes, run, kDVParaSpanCount, para.spanCount);

  // 21. Nested styles: the list by reference (the style or run keeps it).
  if (para.nestedStyles && para.nestedStyles->list) {
    const VKArray *list = para.nestedStyles->list.get();
    // The blob holds the address of the list, not its contents, and takes no count on it. The list
    // must therefore live as long as text that carries this key is read.
    auto bytes = std::make_shared<std::vector<uint8_t>>(sizeof list);
    std::memcpy(bytes->data(), &list, sizeof list);
    changes.add(kDVNestedStyleData, TextBlob(bytes));
  }

  // 23. Paragraph style.
  if (pf & 1) {
    auto runStyle = ardix::platform::ParagraphStyleAttribute(run);
    // The run's style is shared and must not be changed, so the work is done on a copy. A run
    // without one starts from a default style.
    auto style =
        runStyle ? std::make_shared<ParagraphStyle>(*runStyle) : std::make_shared<ParagraphStyle>();
    if (pf & 6) {
      // A leading of its own is the distance from one baseline to the next,
      // as in a layout program: the lines are that tall whatever ascent and
      // descent the fonts drawing them claim (an embedded Type 1 program
      // gives its bounding box, a third taller than the type), so that a
      // frame made as tall as its lines in the source holds them all.
      style->lineSpacing = 0;
      // A negative leading stands for automatic. A leading of 14 gives a minimum and maximum of
      // 14. For -1 both are 0, which sets no limit, and the factor below takes over: 1.2 makes
      // lines of 14.4 points for 12-point type.
      style->minimumLineHeight = para.leading < 0 ? 0 : para.leading;
      style->lineHeightMultiple = 0;
      style->maximumLineHeight = style->minimumLineHeight;
      // Without a leading of its own the paragraph's lines follow the
      // automatic leading, a share of their point size, as in the program
      // that made the document, not the line heights of whatever fonts stand
      // in for its fonts here.
      style->pointSizeLeading =
          para.leading < 0 ? (para.autoLeading > 0 ? para.autoLeading : 1.2) : 0;
    }
    if (pf & 0x40) style->headIndent = para.leftIndent;
    // A negative tail indent is measured inwards from the far margin, which is what a right indent
    // means. A positive one would be a line width from the near margin.
    if (pf & 0x80) style->tailIndent = -para.rightIndent;
    if (pf & 0x20) style->firstLineHeadIndent = para.firstLineIndent;
    // The document counts the first line from the left indent, the platform from the margin. A
    // left indent of 20 with a first line of -10 therefore starts at 10. The line above has to set
    // the value first.
    if (pf & 0x40) style->firstLineHeadIndent += para.leftIndent;
    if (pf & 0x800) {
      // Any other number, 0 included, aligns left.
      switch (para.alignment) {
        case 1:
          style->alignment = TextAlignment::right;
          break;
        case 2:
          style->alignment = TextAlignment::center;
          break;
        case 3:
          style->alignment = TextAlignment::justified;
          break;
        default:
          style->alignment = TextAlignment::left;
          break;
      }
    }
    if (pf & 0x200) style->paragraphSpacing = para.spaceAfter;
    if (pf & 0x100) style->paragraphSpacingBefore = para.spaceBefore;
    // Line breaking and writing direction, like the default tab interval below, are set on every
    // pass through this step, whatever the flags say.
    style->lineBreakMode = ardix::platform::LineBreakMode::byWordWrapping;
    style->baseWritingDirection = ardix::platform::WritingDirection::natural;
    if (pf & 0x1000) {
      // When the record states tab stops but holds no list, all stops are removed.
      style->tabStops = para.tabStops ? *para.tabStops : std::vector<ardix::platform::TextTab>();
    } else if (!style->tabStops.empty() && (!runStyle || runStyle->tabStops.empty())) {
      // Only a newly made style can get here with stops. They are the platform's defaults and not
      // the document's, so they go, while stops the run already had are kept.
      style->tabStops.clear();
    }
    style->defaultTabInterval = 36;
    // Hyphenated where the paragraph turns hyphenation on, not merely where
    // it says whether it is on.
    style->hyphenationFactor = (pf & 0x4000) && para.hyphenation != 0 ? 1.0f : 0.0f;
    // Grid alignment has its own key in the text, not a field of the paragraph style, and is
    // stored only when the paragraph step runs.
    if (pf & 0x80000) setIfChanged(changes, run, kDVGridAlignmentID, para.gridAlignment);
    changes.add(ardix::platform::NSParagraphStyleAttributeName,
                std::shared_ptr<const ParagraphStyle>(style));
  }
  // Hands over everything queued since the capitalization step, or since the start when that step
  // did not run. Without it those changes would be lost, since PendingChanges does not flush
  // itself when it goes.
  changes.flush();
}
