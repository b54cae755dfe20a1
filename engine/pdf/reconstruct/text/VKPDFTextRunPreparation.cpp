// Text-run preparation: the raw character codes of every text run of a page
// become characters (one record per UTF-16 unit) with their widths in
// points, and each run gets its font record, its space width and the
// position it continues from.

#include "engine/pdf/reconstruct/text/VKPDFTextRunPreparation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKTolerance.h"
#include "engine/model/defaults/VKLanguageTable.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontDictionary.h"
#include "engine/pdf/content/fonts/VKPDFToUnicodeCMap.h"
#include "engine/pdf/content/glyphs/VKGlyphConversion.h"
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"
#include "engine/pdf/content/text/VKPDFCharCodeToUnicode.h"
#include "engine/pdf/content/text/VKPDFDocumentFonts.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/content/text/VKPDFGlyphNames.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFProgress.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/reconstruct/VKPDFCharacterClasses.h"
#include "engine/pdf/reconstruct/VKPDFObjectColors.h"
#include "engine/pdf/reconstruct/VKPDFReconstructionState.h"
#include "engine/pdf/reconstruct/text/VKPDFGlyphExpansion.h"
#include "engine/pdf/reconstruct/text/VKPDFRunContinuation.h"
#include "engine/pdf/reconstruct/text/VKPDFRunFontServices.h"
#include "engine/pdf/reconstruct/text/VKPDFSpacingAccents.h"
#include "engine/pdf/reconstruct/text/VKPDFTextPlacement.h"
#include "engine/pdf/reconstruct/text/VKPDFTextRecords.h"
#include "platform/text/Font.h"
#include "platform/text/UnicodeClasses.h"

namespace {

constexpr double kThousandths = 1000.0;
// The width, in ems, of a glyph whose font gives none.
constexpr double kFallbackEmWidth = 0.5555833333333333;
// The advance per point of size of a glyph whose font was not found.
constexpr double kMissingFontAdvancePerSize = 6.667 / 12;
// A next run this close below or above still lies beside a lone glyph.
constexpr double kBesideShare = 0.75;
// How far a measured width may move a glyph from its natural advance.
constexpr double kDriftLimit = 0.0025;
// An adjustment this close to minus the advance cancels it.
constexpr double kCancellingAdjustment = 0.01;
// Slants steeper than this (cosine of the slant) keep their size as drawn.
constexpr double kLeastSlantCosine = 0.2;
constexpr char16_t kTilde = 126;
constexpr char16_t kSpace = 32;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kFirstPrintable = 32;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kZeroWidthSpace = 0x200B;
// Style bit 1 and the text-state bit that sets it.
constexpr uint32_t kSecondStyleMark = 1u << 1;
constexpr uint32_t kSecondStyleSource = 1u << 7;
constexpr int64_t kCharacterGrowth = 64;
// A space that leaves less room than this share of the size between the
// glyph before it and the glyph after it is hidden under them.
constexpr double kHiddenSpaceShare = 0.05;

// The font of the previous run prepared in this call, with the space width
// learnt from its runs.
struct PreparedFont {
  bool valid = false;
  const VKPDFResourceMap *fontMap = nullptr;
  char resourceName[kVKPDFFontResourceNameSize] = {};
  int32_t found = 0;
  VKPDFRunFont record = {};
  double spaceWidth = 0;
};

bool sameFont(const PreparedFont &prepared, const VKPDFTextRecord &text) {
  return prepared.valid && prepared.fontMap == text.state.fontFound &&
         strncmp(prepared.resourceName, text.state.fontResourceName,
                 sizeof(prepared.resourceName)) == 0;
}

// Step 5: the run's font record, copied once per change of font.
void takeFont(VKPDFContext *context, VKPDFTextRecord &text, PreparedFont &prepared) {
  if (!sameFont(prepared, text)) {
    prepared = PreparedFont();
    prepared.valid = true;
    prepared.fontMap = text.state.fontFound;
    memcpy(prepared.resourceName, text.state.fontResourceName, sizeof(prepared.resourceName));
    prepared.resourceName[sizeof(prepared.resourceName) - 1] = 0;
    prepared.found = VKPDFCopyRunFont(context, &text);
    prepared.record = text.font;
    if (const VKPDFFont *font = VKPDFRunFontRecord(context, &text))
      prepared.spaceWidth = font->spaceWidth;
  }
  text.font = prepared.record;
  text.spaceWidth = prepared.spaceWidth;
  text.fontSpaceWidthPerSize = prepared.spaceWidth;
  if (prepared.found != 0) {
    text.state.textFlags |= kVKPDFRunFontFound;
  } else {
    text.state.textFlags &= ~kVKPDFRunFontFound;
  }
}

// Step 6. The font record carries no flag of its own for these marks (the
// content layer sets none), so bit 6 stays as the interpreter left it and
// the word-end mark follows style bit 1 alone.
void markTextState(VKPDFTextRecord &text) {
  if ((text.state.textFlags & kSecondStyleSource) != 0) text.styleBits |= kSecondStyleMark;
  if ((text.styleBits & kSecondStyleMark) != 0) {
    text.state.textFlags |= kVKPDFRunMarkWordEnds;
  } else {
    text.state.textFlags &= ~kVKPDFRunMarkWordEnds;
  }
}

// The widths measured for the glyphs of runs drawn in one font, at one size
// and in one style: a page repeats its glyphs, and each measuring asks the
// font program (or the installed font) again. A width is kept by its unit
// and code in a slot of their own; a later glyph that needs the slot takes
// it.
class MeasuredWidths {
 public:
  // Forgets every width unless the run is drawn as the runs measured so far.
  void follow(const VKPDFFont *font, const VKPDFTextRecord &text) {
    const Stamp stamp{font, text.state.fontSize, text.styleBits, text.font.fontID,
                      text.font.flags & kVKPDFRunFontSubstitute};
    if (stamp == stamp_) return;
    stamp_ = stamp;
    forget();
  }
  void forget() { entries_.fill(Entry{}); }
  // The width of the glyph, measured when it is not kept.
  template <typename Measure>
  double width(char16_t unit, uint16_t code, Measure measure) {
    const uint32_t key = (static_cast<uint32_t>(code) << 16) | unit;
    Entry &entry = entries_[(key * 0x9E3779B1u) >> (32 - kSlotBits)];
    if (!entry.used || entry.key != key) entry = Entry{key, true, measure()};
    return entry.width;
  }

 private:
  static constexpr int kSlotBits = 8;
  struct Stamp {
    const VKPDFFont *font = nullptr;
    double fontSize = 0;
    uint32_t styleBits = 0;
    uint32_t fontID = 0;
    uint32_t substitute = 0;
    // The size compares by its bits, so that NaN keeps its widths too.
    bool operator==(const Stamp &other) const {
      return font == other.font && std::memcmp(&fontSize, &other.fontSize, sizeof fontSize) == 0 &&
             styleBits == other.styleBits && fontID == other.fontID &&
             substitute == other.substitute;
    }
  };
  struct Entry {
    uint32_t key = 0;
    bool used = false;
    double width = 0;
  };
  Stamp stamp_;
  std::array<Entry, 1u << kSlotBits> entries_{};
};

// One run being prepared.
struct Run {
  VKPDFContext *context;
  VKPDFPageObject *object;
  VKPDFTextRecord &text;
  PreparedFont &prepared;
  const VKPDFFont *font;
  double size;
  double horizontalScale;
  double characterExtra;
  double wordExtra;
  bool hasNext;
  VKPoint nextOffset;  // the next run's start minus this run's origin
  int64_t glyphCount;
  VKData *characters;
  double effectiveSum;
  double naturalSum;
  MeasuredWidths &measured;
  // The run's font writes vertically: glyphs advance down by their vertical
  // displacement, which horizontal scaling leaves alone.
  bool vertical = false;
};

char16_t replacementChar(const VKPDFContext *context) {
  return context->content->importSettings.tildeForUnmappedGlyphs != 0 ? kTilde : kSpace;
}

void countUnmapped(VKPDFContext *context) { ++context->reconstruction->unmappedCharacters; }

VKPDFTextChar *appendChar(Run &run) {
  auto *added = static_cast<VKPDFTextChar *>(run.characters->appendElements(1, true));
  if (added == nullptr) run.context->errorCode = kVKStatusMemoryFull;
  return added;
}

// The distance, in ems, a glyph of a font that writes vertically moves the
// pen down: its /W2 entry, else the font's /DW2, else an em.
double verticalDisplacement(const VKPDFFont *font, uint16_t code) {
  double displacement = kThousandths;
  if (font == nullptr) return 1;
  if (font->defaultVertical[1] != 0) displacement = std::abs(font->defaultVertical[1]);
  if (font->verticalMetrics != nullptr) {
    const auto *metrics =
        reinterpret_cast<const VKPDFVerticalMetric *>(font->verticalMetrics->bytes());
    for (int64_t index = 0; index < font->verticalMetrics->count(); ++index) {
      if (metrics[index].first <= code && code <= metrics[index].last) {
        displacement = std::abs(metrics[index].w1y);
        break;
      }
    }
  }
  return displacement / kThousandths;
}

// The advance in points of a glyph of the run's font and its width in ems.
// A combining mark without width is drawn over the letter before it and
// keeps no width.
double glyphAdvance(const Run &run, uint16_t code, bool combiningMark, double *emWidth) {
  if (run.vertical) {
    *emWidth = verticalDisplacement(run.font, code);
    return *emWidth * run.size;
  }
  double width = VKPDFGlyphWidth(run.context, run.font, code) / kThousandths;
  double advance = 0;
  if (width == 0 && !combiningMark) {
    // A lone glyph without width reaches to the next run beside it.
    if (run.glyphCount == 1 && run.hasNext &&
        std::abs(run.nextOffset.y) <= kBesideShare * run.size && run.nextOffset.x >= 0)
      advance = run.nextOffset.x;
    if (advance == 0) width = kFallbackEmWidth;
  }
  if (advance == 0) advance = width * run.size;
  *emWidth = width;
  return advance;
}

// The Unicode value of a glyph, or false when it stays unmapped. Under the
// force-edit marker every font with glyph data is edited: the glyph check
// keeps no list of fonts excluded from editing.
bool mapGlyph(Run &run, uint16_t code, VKPDFUnicodeValue *value) {
  const VKPDFFont *font = run.font;
  const bool edited = VKPDFForceEditGlyphs() != 0 && font->glyphData != nullptr;
  if (edited || !VKPDFCodeToUnicode(run.context, font, code, value)) return false;
  if (value->units[0] < kFirstPrintable) {
    VKPDFUnicodeValue fallback = {};
    if (!VKPDFCodeToUnicodeFallback(font, code, &fallback)) return false;
    *value = fallback;
  }
  return true;
}

// Whether the font's ToUnicode map gives the code no characters at all: the
// glyph is part of a cluster whose text another glyph carries (a producer
// maps a shaped Arabic word to its last glyph and the others to nothing).
bool mapsToNothing(const Run &run, uint16_t code) {
  const VKPDFFont *font = run.font;
  if (font == nullptr || (font->stateFlags & kVKPDFFontHasToUnicode) == 0 ||
      font->toUnicodeChars == nullptr || VKPDFForceEditGlyphs() != 0)
    return false;
  // Only a single-code mapping to an empty string: the decoding gives that
  // value as a space.
  const VKPDFToUnicodeEntry entry = VKPDFFindToUnicodeEntry(font, code);
  if (entry.charIndex < 0 || entry.charIndex >= font->toUnicodeChars->count()) return false;
  const VKPDFUnicodeValue &value =
      reinterpret_cast<const VKPDFToUnicodeChar *>(font->toUnicodeChars->bytes())[entry.charIndex]
          .unicode;
  return std::all_of(std::begin(value.units), std::end(value.units),
                     [](uint16_t unit) { return unit == 0; });
}

// The value of a glyph with its flags: mapped, looked up in the font's
// glyph data, or the replacement character.
VKPDFUnicodeValue glyphValue(Run &run, uint16_t code, uint16_t *flags) {
  VKPDFUnicodeValue value = {};
  if (mapGlyph(run, code, &value)) return value;
  *flags |= kVKPDFCharUnmapped;
  value = VKPDFUnicodeValue();
  // run.font is the run's font record (VKPDFRunFontRecord), found once per run.
  if (VKPDFFontGlyphInfo(run.context, run.font, code, &value) != 0 && value.units[0] != 0) {
    *flags = static_cast<uint16_t>((*flags & ~kVKPDFCharUnmapped) | kVKPDFCharGlyphLookup);
    return value;
  }
  countUnmapped(run.context);
  value = VKPDFUnicodeValue();
  // A glyph of an embedded program keeps its picture: the private-use
  // character the program draws it with stands in for the replacement.
  const char16_t picture = VKPDFGlyphPictureCharacter(run.font, code);
  value.units[0] = picture != 0 ? picture : replacementChar(run.context);
  return value;
}

// A unit below 32 other than a return, a line feed or a tab is unmapped.
char16_t checkedUnit(Run &run, char16_t unit) {
  if (unit >= kFirstPrintable || unit == kVKPDFReturnChar || unit == kLineFeed ||
      unit == kVKPDFTabChar)
    return unit;
  countUnmapped(run.context);
  return replacementChar(run.context);
}

// The metrics of the glyph's last unit (step 8, last unit).
void measureLastUnit(Run &run, const VKPDFCharacterRecord &glyph, double advance,
                     VKPDFTextChar *character) {
  const char16_t unit = character->code;
  double adjustment = -glyph.adjustment / kThousandths * run.size;
  const double fixed = VKIsUnicodeSpace(unit) ? VKSpaceCharWidth(unit, run.size) : 0;
  if (fixed != 0) {
    adjustment += advance - fixed;
    advance = fixed;
  }
  character->naturalAdvance = advance;
  character->advance = advance * run.horizontalScale + run.characterExtra;
  if (unit == kSpace) character->advance += run.wordExtra;
  // A right-to-left letter followed by a step back over its own width is
  // followed by a mark drawn over it: the step places the mark and what
  // comes after it.
  uint16_t scripts = 0;
  VKPDFMarkRightToLeftChar(unit, &scripts);
  // A spacing accent followed by such a step is drawn over the letter
  // after it (TeX sets a cedilla so): the step stays, so that the accent
  // can be joined to its letter.
  if (scripts == 0 && VKPDFCombiningAccent(unit) == 0 &&
      std::abs(-adjustment - advance) <= kCancellingAdjustment)
    adjustment = 0;
  character->adjustment = adjustment;
  character->advance += adjustment * run.horizontalScale;
  const double measured = run.measured.width(unit, glyph.code, [&] {
    return VKPDFMeasureGlyphWidth(run.context, &run.text, unit, glyph.code);
  });
  character->measuredWidth = measured;
  // Nothing measured (no program and no substitute font): no evidence of
  // drift, and counting the natural advance plus the limit as the glyph's
  // width would give every such glyph a drift it was never measured with.
  if (measured == 0) return;
  const double effective = VKPDFEffectiveGlyphWidth(measured, advance);
  if (effective != 0) {
    run.effectiveSum += effective;
    run.naturalSum += advance;
  }
  const uint32_t fontFlags = run.text.font.flags;
  // Scaling to a substitute font's widths is always on: the import
  // settings have no switch for it.
  if ((fontFlags & kVKPDFRunFontSubstitute) != 0) {
    if (run.effectiveSum != 0)
      run.text.estimatedHorizontalScale = run.naturalSum / run.effectiveSum * run.horizontalScale;
  } else if ((fontFlags & kVKPDFRunFontNoDrift) == 0) {
    character->drift = effective - advance;
  }
}

void markScript(VKPDFTextRecord &text, VKPDFTextChar *character) {
  uint16_t marks = character->flags;
  VKPDFMarkRightToLeftChar(character->code, &marks);
  character->flags = marks;
  if ((marks & kVKPDFCharArabic) != 0) text.languageCode = kVKLanguageNumberArabic;
  if ((marks & kVKPDFCharHebrew) != 0) text.languageCode = kVKLanguageNumberHebrew;
}

// The letters a Latin ligature glyph became (the last count characters of
// the run), each as wide as the font's program draws it alone, the last one
// reaching to where the ligature ends: drawn again letter by letter (a
// program without layout tables does not join them) they keep the
// ligature's width through the last letter's tracking.
void spreadLigatureLetters(Run &run, const char16_t *units, int32_t count) {
  auto *font = const_cast<VKPDFFont *>(run.font);
  if (font == nullptr || font->cgFont == nullptr || VKPDFLigatureKind(units, count) == 0) return;
  std::array<double, kVKPDFMaxGlyphUnits> widths{};
  for (int32_t index = 0; index < count; ++index) {
    const std::optional<uint32_t> glyph = font->cgFont->glyphForCharacter(units[index]);
    if (!glyph || *glyph == 0) return;
    widths[index] = VKPDFProgramGlyphAdvance(run.context, font, run.size, *glyph);
    if (!(widths[index] > 0)) return;
  }
  auto *letters =
      reinterpret_cast<VKPDFTextChar *>(run.characters->bytes()) + run.characters->count() - count;
  double leading = 0;
  for (int32_t index = 0; index + 1 < count; ++index) {
    letters[index].naturalAdvance = widths[index];
    letters[index].advance = widths[index] * run.horizontalScale;
    leading += letters[index].advance;
  }
  VKPDFTextChar &last = letters[count - 1];
  last.naturalAdvance = widths[count - 1];
  last.advance -= leading;
  last.flags &= ~kVKPDFCharNotMeasured;
}

// Step 8.1: one glyph of a run whose font was found.
void prepareGlyph(Run &run, const VKPDFCharacterRecord &glyph) {
  if (glyph.actualTextCharacter == 0 && mapsToNothing(run, glyph.code) &&
      run.characters->count() > 0) {
    // No character of its own: the glyph's advance and displacement widen
    // the step of the character before it.
    auto *before =
        reinterpret_cast<VKPDFTextChar *>(run.characters->bytes()) + run.characters->count() - 1;
    double width = 0;
    const double advance = glyphAdvance(run, glyph.code, false, &width);
    const double adjustment = -glyph.adjustment / kThousandths * run.size;
    before->adjustment += advance + adjustment;
    before->advance += (advance + adjustment) * run.horizontalScale + run.characterExtra;
    return;
  }
  uint16_t flags = 0;
  char16_t units[kVKPDFMaxGlyphUnits] = {};
  int32_t count = 0;
  if (glyph.actualTextCharacter == kVKPDFTabChar) {
    // A tab drawn as a glyph: the tab marker, whatever the glyph maps to.
    units[count++] = kVKPDFTabMarker;
  } else {
    VKPDFUnicodeValue value = glyphValue(run, glyph.code, &flags);
    if (value.units[0] == kByteOrderMark)
      value.units[0] = glyph.actualTextCharacter != 0 ? glyph.actualTextCharacter : kZeroWidthSpace;
    if ((flags & kVKPDFCharUnmapped) == 0 && VKIsUnicodeSpace(value.units[0]))
      run.text.font.flags |= kVKPDFRunFontNoSpaceWidth;
    VKPDFApplyGlyphNameFeatures(run.object, run.font, glyph.code);
    count = VKPDFExpandGlyphUnits(run.font, &value, units);
    if (count == 0) units[count++] = replacementChar(run.context);
  }
  double width = 0;
  const bool combiningMark = count == 1 && ardix::platform::IsCombiningMark(units[0]);
  const double advance = glyphAdvance(run, glyph.code, combiningMark, &width);
  for (int32_t index = 0; index < count; ++index) {
    VKPDFTextChar *character = appendChar(run);
    if (character == nullptr) return;
    char16_t unit = units[index];
    if (unit == kSpace) {
      run.text.spaceAdvance[0] = advance;
      run.text.spaceAdvance[1] = advance;
      if (run.text.spaceWidth == 0) {
        run.text.spaceWidth = width;
        run.text.fontSpaceWidthPerSize = width;
        run.prepared.spaceWidth = width;
        // The cached font keeps it too, for its runs on later pages.
        VKPDFSetCachedFontSpaceWidth(run.context, &run.text.state, width);
      }
    }
    if (unit != kVKPDFTabMarker) unit = checkedUnit(run, unit);
    character->code = unit;
    character->flags = flags;
    if (index == 0) character->source = glyph.actualTextCharacter;
    const bool last = index == count - 1;
    if (!last) {
      character->flags |= kVKPDFCharNotMeasured;
    } else {
      measureLastUnit(run, glyph, advance, character);
      if (count > 1) {
        const uint16_t ligature = VKPDFLigatureKind(units, count);
        character->flags |= kVKPDFCharNotMeasured | (ligature != 0 ? ligature : kVKPDFCharExpanded);
      }
    }
    markScript(run.text, character);
    if (run.font != nullptr && (run.font->encodingBits & kVKPDFEncodingVertical) != 0)
      character->flags |= kVKPDFCharVertical;
  }
  if (count > 1) spreadLigatureLetters(run, units, count);
}

// Step 8.2: one glyph of a run whose font was not found.
void prepareGlyphWithoutFont(Run &run, const VKPDFCharacterRecord &glyph) {
  VKPDFTextChar *character = appendChar(run);
  if (character == nullptr) return;
  countUnmapped(run.context);
  const char16_t source = glyph.actualTextCharacter;
  character->code = source == kVKPDFTabChar     ? kVKPDFTabMarker
                    : source >= kFirstPrintable ? source
                                                : replacementChar(run.context);
  character->source = source;
  character->flags = kVKPDFCharUnmapped;
  character->naturalAdvance = run.size * kMissingFontAdvancePerSize;
  character->adjustment = -glyph.adjustment / kThousandths * run.size;
  character->advance = character->naturalAdvance * run.horizontalScale + run.characterExtra +
                       character->adjustment * run.horizontalScale;
}

// A space drawn where the glyph before it was pulled back, so that the
// next glyph starts where the glyph before the space ends, separates
// nothing: it goes, and the glyph before it keeps its advance. Right-to-left
// glyphs drawn leftwards step back by design: the spaces between their
// words stay.
void dropHiddenSpaces(Run &run) {
  VKData *characters = run.characters;
  for (int64_t index = characters->count() - 2; index >= 1; --index) {
    auto *chars = reinterpret_cast<VKPDFTextChar *>(characters->bytes());
    const VKPDFTextChar &space = chars[index];
    VKPDFTextChar &before = chars[index - 1];
    if (space.code != kSpace || before.code == kSpace || before.naturalAdvance == 0) continue;
    const bool rightToLeft = (before.flags & (kVKPDFCharArabic | kVKPDFCharHebrew)) != 0;
    if (rightToLeft && before.advance < 0) continue;
    const double room =
        before.advance + space.advance - before.naturalAdvance * run.horizontalScale;
    if (room > kHiddenSpaceShare * run.size) continue;
    before.advance += space.advance;
    characters->removeElements(1, index);
  }
}

// Slanted text: the run's size is the glyphs' height across the baseline,
// not the length of the slanted upright; the frame carries the slant.
void takeUprightSize(VKPDFTextRecord &text) {
  if (text.state.skew == 0 || text.verticalScale != 1.0) return;
  const double across = std::fabs(std::cos(VKDegreesToRadians(text.state.skew)));
  if (!(across > kLeastSlantCosine) || !(across < 1)) return;
  text.state.fontSize = VKRoundTo1Decimal(text.state.fontSize * across);
}

void prepareRun(VKPDFContext *context, VKPDFPageObject *object, PreparedFont &prepared,
                MeasuredWidths &measured) {
  VKPDFTextRecord &text = object->text;
  takeUprightSize(text);
  const int64_t glyphCount = text.glyphs->count();
  const auto *glyphs = reinterpret_cast<const VKPDFCharacterRecord *>(text.glyphs->bytes());
  Run run{context,
          object,
          text,
          prepared,
          nullptr,
          text.state.fontSize,
          text.horizontalScale,
          0,
          0,
          false,
          {0, 0},
          glyphCount,
          nullptr,
          0,
          0,
          measured};
  if (run.horizontalScale == 0) run.horizontalScale = 1.0;
  // Step 3: where the next run starts.
  VKPoint next = text.origin;
  if (VKPDFNextRunOrigin(context, object, &next) != nullptr) {
    run.hasNext = true;
    run.nextOffset = {next.x - text.origin.x, next.y - text.origin.y};
  }
  text.offsetValue = 0;
  // Widths are kept only while runs name the same font resource.
  if (!sameFont(prepared, text)) measured.forget();
  takeFont(context, text, prepared);
  markTextState(text);
  VKPDFResolveObjectColors(context, &text.textPaint);
  run.font = (text.state.textFlags & kVKPDFRunFontFound) != 0 ? VKPDFRunFontRecord(context, &text)
                                                              : nullptr;
  if (run.font != nullptr) measured.follow(run.font, text);
  run.vertical = run.font != nullptr && (run.font->encodingBits & kVKPDFEncodingVertical) != 0;
  if (run.vertical) run.horizontalScale = 1.0;
  run.characterExtra = text.state.characterSpacing * run.size * run.horizontalScale;
  run.wordExtra = text.state.wordSpacing * run.size * run.horizontalScale;
  VKReleaseAndNull(&text.characters);
  // Room for one record a glyph, each cleared as it is appended; expanded
  // glyphs grow the list.
  text.characters =
      new (std::nothrow) VKData(sizeof(VKPDFTextChar), 0, glyphCount, kCharacterGrowth, false);
  if (text.characters == nullptr || text.characters->bytes() == nullptr) {
    VKReleaseAndNull(&text.characters);
    context->errorCode = kVKStatusMemoryFull;
    return;
  }
  run.characters = text.characters;
  for (int64_t index = 0; index < glyphCount && context->errorCode == 0; ++index) {
    if (run.font != nullptr) {
      prepareGlyph(run, glyphs[index]);
    } else {
      prepareGlyphWithoutFont(run, glyphs[index]);
    }
  }
  if (run.font != nullptr) dropHiddenSpaces(run);
}

}  // namespace

double VKPDFEffectiveGlyphWidth(double measured, double naturalAdvance) {
  const double difference = measured - naturalAdvance;
  if (difference < -kDriftLimit) return naturalAdvance + kDriftLimit;
  if (difference > kDriftLimit) return naturalAdvance - kDriftLimit;
  return measured;
}

void VKPDFPrepareTextRuns(VKPDFContext *context, VKPDFPage *page) {
  if (context == nullptr || page == nullptr) return;
  VKPDFPageObject *objects = VKPDFPageObjects(page->objects);
  const int64_t count = VKPDFPageObjectCount(page->objects);
  PreparedFont prepared;
  // Large: kept off the stack.
  auto measured = std::make_unique<MeasuredWidths>();
  VKPDFRunContinuation continuation;
  for (int64_t index = 0; index < count; ++index) {
    VKPDFPageObject *object = &objects[index];
    if (object->kind == kVKPDFObjectPageEnd) break;
    if (VKPDFAtEnd(context) != 0) break;
    VKPDFAdvanceProgress(context, context->reconstruction->progressStep);
    if (object->kind != kVKPDFObjectText) continue;
    VKPDFTextRecord &text = object->text;
    if (text.glyphs == nullptr || text.glyphs->count() == 0) {
      VKPDFResolveObjectColors(context, &text.textPaint);
      continue;
    }
    prepareRun(context, object, prepared, *measured);
    VKPDFContinueRun(&continuation, object);
  }
}
