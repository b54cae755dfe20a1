// The model's text attributes and styles applied to a range of attributed
// text: colour, face, size, font family, underline and strike-through.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bridge/conversion/DSConversionController.h"
#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/strings/VKPrintableText.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKLookupByID.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKFontFamily.h"
#include "engine/model/styles/VKStyle.h"
#include "platform/text/Font.h"
#include "platform/text/InstalledFonts.h"

using ardix::platform::AttributedString;
using ardix::platform::Font;
using ardix::platform::FontDescriptor;
using ardix::platform::TextRange;

namespace {

// The attributes whose value names a font family.
constexpr int32_t kFontFamilyAttributes[] = {
    kTextAppliedFontID,
    16 * 1000 + 947,   // RubyFont
    16 * 1000 + 948,   // RubyFontStyle
    16 * 1000 + 970,   // KentenFont
    16 * 1000 + 971,   // KentenFontStyle
    107 * 1000 + 539,  // BulletsFont
    107 * 1000 + 540,  // BulletsFontStyle
    83 * 1000 + 265,    83 * 1000 + 266, 107 * 1000 + 541, 107 * 1000 + 542,
};

// Codes of a colour record's Space; a value other than these three is read as CMYK inks.
constexpr int32_t kColorSpaceNone = -1;
constexpr int32_t kColorSpaceRGB = 0;
constexpr int32_t kColorSpaceLab = 2;

void logFailure(const std::string &description) {
  std::fprintf(stderr, "Exception in modifyAttributedStory: %s\n",
               VKPrintableText(description).c_str());
}

// Folds ASCII letters only, whatever the locale: "BOLD" equals "bold", while accented letters must
// match byte for byte.
bool equalIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t index = 0; index < a.size(); ++index) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[index]) != lower(b[index])) return false;
  }
  return true;
}

// The font at the start of the range and the run it holds over, cut to the
// range; the default font over the whole range where the text has none.
struct CurrentFont {
  // Null only when the text has no font here and no default font was given.
  std::shared_ptr<const Font> font;
  TextRange run;
  bool coversRange = false;
};

// Looks at the font of the range's first character only. With one font over characters 0 to 3 and
// another over 4 to 8, the range {0, 9} gives the first font, the run {0, 4} and coversRange
// false.
CurrentFont currentFont(const AttributedString &story, TextRange range,
                        const std::shared_ptr<const Font> &defaultFont) {
  CurrentFont current;
  TextRange effective;
  const ardix::platform::TextAttributeValue *value =
      story.attribute(ardix::platform::NSFontAttributeName, range.location, &effective);
  const auto *font = value != nullptr ? std::get_if<std::shared_ptr<const Font>>(value) : nullptr;
  if (font != nullptr && *font) {
    current.font = *font;
    // The font's run can begin before the range and end after it: a run {2, 8} cut to the range
    // {4, 3} becomes {4, 3}. The comparison below keeps the unsigned subtraction from wrapping.
    const size_t start = std::max(effective.location, range.location);
    const size_t end =
        std::min(effective.location + effective.length, range.location + range.length);
    current.run = TextRange{start, end > start ? end - start : 0};
  } else {
    current.font = defaultFont;
    current.run = range;
  }
  current.coversRange =
      current.run.location == range.location && current.run.length == range.length;
  return current;
}

// A face of the family with the style name (case aside); else the face of
// the family nearest to the traits when fallBackToTraits is set.
std::optional<FontDescriptor> familyFace(const std::string &family, const std::string &styleName,
                                         bool bold, bool italic, bool fallBackToTraits) {
  for (const FontDescriptor &member : ardix::platform::InstalledFontFamilyMembers(family)) {
    if (equalIgnoringCase(member.styleName, styleName)) return member;
  }
  // Family changes ask for this fallback; face changes do not, so there a missing face is logged
  // and the old font stays.
  if (fallBackToTraits) return ardix::platform::InstalledFontWithFamily(family, bold, italic);
  return std::nullopt;
}

void setFont(AttributedString *story, std::unique_ptr<Font> font, TextRange range) {
  story->addAttribute(ardix::platform::NSFontAttributeName,
                      std::shared_ptr<const Font>(std::move(font)), range);
}

// An unknown colour ID, a colour without a space and a Lab colour all leave the range's present
// colour as it is.
void applyFillColor(AttributedString *story, const VKDocumentDataRec *data, int32_t colorID,
                    TextRange range) {
  const VKColorData *color = VKFindColorByID(data, colorID);
  if (color == nullptr) return;
  const VKColorDataRec &record = color->record;
  const double *value = record.ColorValue;
  if (record.Space == kColorSpaceNone) return;
  if (record.Space == kColorSpaceRGB) {
    // RGB values are stored from 0 to 255 and the canvas takes 0 to 1, so 128 becomes about 0.502.
    story->addAttribute(
        ardix::platform::NSForegroundColorAttributeName,
        ardix::platform::CanvasColor{value[0] / 255, value[1] / 255, value[2] / 255, 1}, range);
  } else if (record.Space == kColorSpaceLab) {
    std::fprintf(stderr, "Unhandled LAB color\n");
  } else {
    // Inks are percentages in the order cyan, magenta, yellow, black: 100 becomes 1.
    story->addAttribute(ardix::platform::NSForegroundColorAttributeName,
                        ardix::platform::DeviceCMYKColor{value[0] / 100, value[1] / 100,
                                                         value[2] / 100, value[3] / 100, 1},
                        range);
  }
}

// Handles one attribute and returns from the branch that matches its ID; an ID without a branch
// changes nothing. The current font is read from the story anew when a font may change, so a size,
// face or family set by one attribute is the starting point for the next.
void applyAttribute(AttributedString *story, const VKBinaryDict *attributes,
                    const VKAttributeValue &attribute, TextRange range,
                    const VKDocumentDataRec *data, const std::shared_ptr<const Font> &defaultFont) {
  const int32_t id = attribute.attributeId;
  double number = 0;
  // Looks the number up in the dictionary by ID; the face branch takes its text from the attribute
  // itself instead.
  VKGetAttribute(attributes, id, &number);
  if (id == kVKUseTextFillColor) {
    applyFillColor(story, data, static_cast<int32_t>(number), range);
    return;
  }
  if (id == kTextUnderlineID || id == kTextStrikeThruID) {
    const std::string_view key = id == kTextUnderlineID
                                     ? ardix::platform::NSUnderlineStyleAttributeName
                                     : ardix::platform::NSStrikethroughStyleAttributeName;
    // Removing first lets a value of 0 clear a line that an earlier style set. A positive value
    // gives a single line, but the cast drops fractions, so 0.5 counts as off.
    story->removeAttribute(key, range);
    if (static_cast<int16_t>(number) > 0)
      story->addAttribute(key, int64_t{ardix::platform::kUnderlineStyleSingle}, range);
    return;
  }
  const CurrentFont current = currentFont(*story, range, defaultFont);
  if (id == kTextPointSizeID) {
    // The finite test also catches NaN, which would slip past the comparison with zero.
    if (!std::isfinite(number) || number <= 0) {
      logFailure("no font at a size of " + std::to_string(number) + " points");
      return;
    }
    // One name must serve the whole range: a font that covers it keeps its name, and mixed fonts
    // give way to Arial. Where the first character has no font, the default font counts as
    // covering the range.
    const std::string name =
        current.coversRange && current.font ? current.font->postScriptName() : "Arial";
    std::unique_ptr<Font> font = Font::WithPostScriptName(name, number);
    if (!font) {
      if (auto installed = ardix::platform::InstalledFontForName(name))
        font = Font::FromDescriptor(*installed, number);
    }
    if (!font) {
      logFailure("no font named " + name + " at " + std::to_string(number) + " points");
      return;
    }
    setFont(story, std::move(font), range);
    return;
  }
  if (!current.font) {
    // IDs that have nothing to do with fonts also get this far, so only the face attribute is
    // logged.
    if (id == kTextFontStyleID) logFailure("no font to take a face from");
    return;
  }
  // The kept size: the current font's, which its descriptor carries too.
  const double size = current.font->pointSize();
  if (id == kTextFontStyleID) {
    // The cast below is unchecked, so the type must say string first.
    if (attribute.type != kVKAttributeTypeString || attribute.value.object == nullptr) return;
    const char *face = static_cast<const VKString *>(attribute.value.object)->cString();
    if (face == nullptr) return;
    auto descriptor = familyFace(current.font->familyName(), face, false, false, false);
    if (!descriptor) {
      logFailure("no face " + std::string(face) + " of " + current.font->familyName());
      return;
    }
    // Set over the run rather than the whole range, unlike a size: the face was looked up in this
    // run's family, and a later run may have another.
    if (std::unique_ptr<Font> font = Font::FromDescriptor(*descriptor, size))
      setFont(story, std::move(font), current.run);
    return;
  }
  for (int32_t familyAttribute : kFontFamilyAttributes) {
    if (id != familyAttribute) continue;
    // The number is a key into the document's font families. A missing entry or one of another
    // class gives null here, and the font stays as it is.
    const auto *family = dynamic_cast<const VKFontFamily *>(
        VKLookupByID(data != nullptr ? data->fontFamilies : nullptr, static_cast<int32_t>(number)));
    if (family == nullptr || !family->record.Name || family->record.Name->cString() == nullptr)
      return;
    const std::string name = family->record.Name->cString();
    if (equalIgnoringCase(name, current.font->familyName())) return;
    // Tries to carry the face over: a "Bold" face looks for "Bold" in the new family first, then
    // for the nearest face by bold and italic.
    auto descriptor = familyFace(name, current.font->descriptor().styleName, current.font->isBold(),
                                 current.font->isItalic(), true);
    if (!descriptor) {
      logFailure("no installed family " + name);
      return;
    }
    if (std::unique_ptr<Font> font = Font::FromDescriptor(*descriptor, size))
      setFont(story, std::move(font), current.run);
    return;
  }
}

}  // namespace

void DSConversionController::modifyAttributedStory(AttributedString *story,
                                                   const VKBinaryDict *attributes, TextRange range,
                                                   const VKDocumentDataRec *data,
                                                   const std::shared_ptr<const Font> &defaultFont) {
  if (story == nullptr || attributes == nullptr) return;
  // Checked before the subtraction, which would wrap for a start past the end. For nine characters
  // the range {4, 20} becomes {4, 5}.
  if (range.location > story->length()) return;
  range.length = std::min(range.length, story->length() - range.location);
  // Goes in the dictionary's order, which matters for fonts: a face that comes after a family is
  // searched for in the new family.
  for (int64_t index = 0; index < attributes->count(); ++index) {
    const auto *attribute = VKAttributeCast(attributes->objectAtIndex(index));
    if (attribute == nullptr) continue;
    applyAttribute(story, attributes, attribute->attributeValue, range, data, defaultFont);
  }
}

// Applies a style on top of the styles it is based on. The chain is gathered upwards and applied
// downwards, so a style at 16 points based on one at 10 first sets 10, then 16. A null story is
// caught by the other overload.
void DSConversionController::modifyAttributedStory(AttributedString *story, const VKStyle *style,
                                                   const VKBinaryDict *styles, TextRange range,
                                                   const VKDocumentDataRec *data,
                                                   const std::shared_ptr<const Font> &defaultFont) {
  if (style == nullptr) return;
  // The chain from the style to its root, each style once.
  std::vector<const VKStyle *> chain{style};
  for (int32_t basedOn = style->record.BasedOn; basedOn != 0;) {
    const auto *base = dynamic_cast<const VKStyle *>(VKLookupByID(styles, basedOn));
    // A missing base ends the chain early; the styles found so far still apply.
    if (base == nullptr) break;
    bool applied = false;
    // Styles 3 and 1 based on each other would loop without end: from 3 the chain is 3, 1, and
    // meeting 3 again stops it.
    for (const VKStyle *seen : chain)
      applied = applied || seen == base || seen->record.Self == basedOn;
    if (applied) break;
    chain.push_back(base);
    basedOn = base->record.BasedOn;
  }
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
    if ((*link)->record.attributes)
      modifyAttributedStory(story, (*link)->record.attributes.get(), range, data, defaultFont);
  }
}
