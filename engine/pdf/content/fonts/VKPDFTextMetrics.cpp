#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "engine/fonts_colours/fonts/VKFontFile.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/defaults/VKDefaultAttributeStore.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFSystemFonts.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "platform/text/Font.h"
#include "platform/text/FontFallback.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/TextShaping.h"

namespace {

constexpr double kDefaultFontSize = 12.0;
constexpr double kMeasuringSize = 1000;
constexpr double kSpaceWidthPerTwelvePoints = 3.333;
constexpr double kAscentShare = 0.75;
constexpr double kFullHeightWithoutSize = 9.0;
constexpr uint32_t kArabicDocument = 1u << 20;
constexpr uint32_t kHebrewDocument = 1u << 23;

struct Candidate {
  const char *baseFont;
  const char *style;
};

bool resolves(VKPDFContext *context, VKPDFFont *request, const char *baseFont, const char *style) {
  VKPDFFontInit(request);
  VKPDFSetFontName(&request->baseFont, baseFont);
  VKPDFSetFontName(&request->style, style);
  return VKPDFResolveSystemFont(context, request, 1) == 1;
}

std::string utf8(const VKUniStr64 &name) {
  char buffer[kVKPDFFontTextSize * 4];
  VKPDFFontNameUTF8(&name, buffer, sizeof buffer);
  return buffer;
}

// The installed font of the PostScript name at the size, opened once for as
// long as the same name and size are asked for; null when not installed.
ardix::platform::Font *measuringFont(VKPDFContext *context, const VKUniStr64 &name, double size) {
  if (name.count == 0) return nullptr;
  VKPDFFontState &state = context->content->fonts;
  const std::string text = utf8(name);
  if (text != state.measuringFontName || size != state.measuringFontSize) {
    state.measuringFontName = text;
    state.measuringFontSize = size;
    state.measuringFont.reset();
    const std::optional<ardix::platform::FontDescriptor> installed =
        ardix::platform::InstalledFontWithPostScriptName(text);
    if (installed) state.measuringFont = ardix::platform::Font::FromDescriptor(*installed, size);
  }
  return state.measuringFont.get();
}

// The advance of a space of the embedded program at the measuring size:
// the program's own space, else that of the face standing in for it; none
// when no face has one. Measured once per program.
std::optional<double> measuredSpaceAdvance(VKPDFContext *context, VKFontFile *file,
                                           const ardix::platform::Font &font) {
  auto &known = context->content->fonts.embeddedSpaces;
  if (const auto found = known.find(&font); found != known.end()) return found->second.advance;
  // Measured at one size and scaled, so that the faces opened and kept to
  // stand in for a missing space are one a family, not one a size.
  const std::shared_ptr<const ardix::platform::Font> program(
      font.withSize(kMeasuringSize).release());
  const std::shared_ptr<const ardix::platform::Font> drawing =
      ardix::platform::FontForCharacter(program, U' ');
  std::optional<double> advance;
  if (drawing) advance = drawing->advanceOfCharacter(U' ');
  try {
    known.emplace(&font, VKPDFFontState::EmbeddedSpace{VKRef<VKObject>::retain(file), advance});
  } catch (const std::bad_alloc &) {
    // Not kept: measured again when next asked.
  }
  return advance;
}

// The document's file of the font's embedded program and its first face,
// or null.
VKFontFile *embeddedProgram(VKPDFContext *context, int64_t fontID, const VKFontFace **face) {
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document == nullptr || document->documentFontFiles == nullptr || fontID == 0) return nullptr;
  for (int64_t index = 0; index < document->documentFontFiles->count(); ++index) {
    auto *file = dynamic_cast<VKFontFile *>(document->documentFontFiles->objectAtIndex(index));
    if (file == nullptr || static_cast<int64_t>(file->embeddedFontID) != fontID) continue;
    *face = file->faceAt(0);
    return *face != nullptr && (*face)->font != nullptr ? file : nullptr;
  }
  return nullptr;
}

// The width of a space at the size as the page views draw it with the
// font's embedded program: the program's own space, else that of the face
// standing in for it (a subset seldom holds a space); 0 without a program.
double embeddedSpaceWidth(VKPDFContext *context, int64_t fontID, double size) {
  const VKFontFace *face = nullptr;
  VKFontFile *file = embeddedProgram(context, fontID, &face);
  if (file == nullptr) return 0;
  const std::optional<double> advance = measuredSpaceAdvance(context, file, *face->font);
  return advance ? *advance * size / kMeasuringSize : 0;
}

// The ascent at the size of the font's embedded program, as the page views
// draw it (they prefer the program to an installed font); 0 without one.
double embeddedAscent(VKPDFContext *context, int64_t fontID, double size) {
  const VKFontFace *face = nullptr;
  if (embeddedProgram(context, fontID, &face) == nullptr) return 0;
  const ardix::platform::FontUnitMetrics metrics = face->font->unitMetrics();
  if (metrics.unitsPerEm <= 0) return 0;
  const double ascent = static_cast<double>(metrics.ascent) * size / metrics.unitsPerEm;
  return std::isfinite(ascent) && ascent > 0 ? ascent : 0;
}

}  // namespace

int32_t VKPDFDefaultFontID(VKPDFContext *context) {
  if (context == nullptr) return 0;
  VKPDFFontState &state = context->content->fonts;
  if (state.defaultFontID != 0) return state.defaultFontID;
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document != nullptr && document->documentType == kVKDocumentTypeIllustrator) return 0;
  state.defaultFontSize = kDefaultFontSize;

  const uint32_t flags = document != nullptr ? document->documentFlags : 0;
  const char *first = (flags & kArabicDocument) != 0   ? "AdobeArabic-Regular"
                      : (flags & kHebrewDocument) != 0 ? "AdobeHebrew-Regular"
                                                       : "MinionPro-Regular";
  const Candidate candidates[] = {{first, "Regular"},
                                  {"Times-Roman", "Roman"},
                                  {"ArialMT", ""},
                                  {"Helvetica", ""},
                                  {"LucidaGrande", ""}};
  auto request = std::make_unique<VKPDFFont>();
  bool found = false;
  for (const Candidate &candidate : candidates) {
    if ((found = resolves(context, request.get(), candidate.baseFont, candidate.style))) break;
  }
  if (!found) {
    // The system's own default font stands for the typing font.
    const std::optional<ardix::platform::FontDescriptor> typing =
        ardix::platform::DefaultSansFont(false, false);
    if (typing) found = resolves(context, request.get(), typing->postScriptName.c_str(), "");
  }
  if (found && request->fontID != 0 && request->baseFont.count > 0) {
    state.defaultFontID = static_cast<int32_t>(request->fontID);
    char name[kVKPDFFontTextSize * 4];
    VKPDFFontNameUTF8(&request->baseFont, name, sizeof name);
    state.defaultFontName = VKRef<VKString>::adopt(new VKString(name));
  }
  VKPDFFontRelease(request.get());
  if (document != nullptr && document->defaultCharAttribs.appliedFont != state.defaultFontID) {
    // The text defaults were made before the font was known: they name the
    // chosen font too, so a package's TextDefault is the document's font.
    if (document->textDefaults == nullptr)
      document->textDefaults = VKCreateDefaultTextAttributes(document);
    document->defaultCharAttribs.appliedFont = state.defaultFontID;
    if (document->textDefaults != nullptr) {
      VKSetNumberByName(document->textDefaults, kVKTextDefaultKind, "AppliedFont",
                        state.defaultFontID);
    }
  }
  if (document != nullptr && document->defaultFontID == 0)
    document->defaultFontID = state.defaultFontID;
  return state.defaultFontID;
}

double VKPDFMeasureSpaceWidth(VKPDFContext *context, VKPDFSpaceWidthEntry *entry) {
  const double width = entry->givenSpaceWidth != 0
                           ? entry->givenSpaceWidth
                           : entry->fontSize / kDefaultFontSize * kSpaceWidthPerTwelvePoints;
  entry->defaultSpaceWidth = width;
  if (entry->fontID == 0 && context != nullptr) {
    entry->fontID = VKPDFDefaultFontID(context);
    context->content->fonts.defaultFontUsed = 1;
  }
  // The space the rebuilt text is drawn with: the embedded program's, as
  // the page views prefer it, else the installed font's of the name.
  double measured = 0;
  if (context != nullptr) {
    measured = embeddedSpaceWidth(context, entry->fontID, entry->fontSize);
    if (measured <= 0) {
      if (ardix::platform::Font *font = measuringFont(context, entry->fontName, entry->fontSize))
        measured = font->advanceOfCharacter(U' ');
    }
  }
  entry->spaceWidth = measured > 0 ? measured : width;
  return entry->spaceWidth;
}

void VKPDFUseTypingFontAsDefault(VKPDFContext *context, VKPageItem *item) {
  if (context == nullptr || item == nullptr || item->record.itemKind != kVKPageItemTextFrame)
    return;
  VKPDFFontState &state = context->content->fonts;
  if (state.defaultFontID != 0) return;
  state.defaultFontName = VKRef<VKString>();
  state.defaultFontSize = kDefaultFontSize;
  // The system's own default font stands for the typing font.
  const std::optional<ardix::platform::FontDescriptor> typing =
      ardix::platform::DefaultSansFont(false, false);
  if (!typing) return;
  auto request = std::make_unique<VKPDFFont>();
  resolves(context, request.get(), typing->postScriptName.c_str(), "");
  state.defaultFontID = static_cast<int32_t>(request->fontID);
  state.defaultFontName = VKRef<VKString>::adopt(new VKString(utf8(request->baseFont).c_str()));
  VKPDFFontRelease(request.get());
  VKDocumentDataRec *document = VKPDFOwnerData(context);
  if (document != nullptr && document->defaultFontID == 0)
    document->defaultFontID = state.defaultFontID;
}

double VKPDFMeasureCharWidth(VKPDFContext *context, const VKPDFMeasuredRun *run,
                             char16_t character) {
  if (context == nullptr || run == nullptr || (run->flags & kVKPDFMeasureWithPlatform) == 0)
    return 0;
  const double fixed = VKPDFFixedSpaceWidth(character, run->fontSize);
  if (fixed != 0) return fixed;
  ardix::platform::Font *font = measuringFont(context, run->fontName, run->fontSize);
  return font != nullptr ? font->advanceOfCharacter(character) : 0;
}

double VKPDFMeasureTextAsDrawn(VKPDFContext *context, int64_t fontID, const VKUniStr64 &fontName,
                               double fontSize, const char16_t *units, int32_t count) {
  if (context == nullptr || units == nullptr || count <= 0 || !(fontSize > 0)) return 0;
  std::shared_ptr<const ardix::platform::Font> font;
  const VKFontFace *face = nullptr;
  if (embeddedProgram(context, fontID, &face) != nullptr) {
    font = face->font->withSize(fontSize);
  } else if (ardix::platform::Font *installed = measuringFont(context, fontName, fontSize)) {
    font = installed->withSize(fontSize);
  }
  if (!font) return 0;
  ardix::platform::TextAttributes attributes;
  attributes[std::string(ardix::platform::NSFontAttributeName)] = font;
  const ardix::platform::AttributedString text(std::u16string(units, static_cast<size_t>(count)),
                                               std::move(attributes));
  const ardix::platform::ShapedParagraph shaped = ardix::platform::ShapeParagraph(
      text, {0, text.length()}, ardix::platform::WritingDirection::natural);
  double width = 0;
  for (const ardix::platform::ShapedGlyph &glyph : shaped.glyphs) width += glyph.advance;
  return std::isfinite(width) && width > 0 ? width : 0;
}

double VKPDFComputeTextAscent(VKPDFContext *context, const VKPDFAscentRun *firstRun) {
  if (context == nullptr || firstRun == nullptr) return 0;
  const VKPDFAscentRun &run = *firstRun;
  double size = run.fontSize;
  if (size == 0) size = std::max(run.scaledSizes[0], run.scaledSizes[1]);
  if (size == 0) size = kDefaultFontSize;
  if ((run.flags & kVKPDFFullHeightRun) == 0) {
    const double embedded = embeddedAscent(context, run.fontID, size);
    if (embedded > 0) return embedded;
  }
  ardix::platform::Font *font = measuringFont(context, run.fontName, size);
  if (font == nullptr) {
    const double programAscent =
        run.unitsPerEm >= 1
            ? size / run.unitsPerEm * std::max(run.programAscents[0], run.programAscents[1])
            : 0;
    return programAscent > 0 ? programAscent : kAscentShare * size;
  }
  double ascent = std::max(font->ascender(), run.ascentFactor * size);
  if ((run.flags & kVKPDFFullHeightRun) != 0) {
    ascent = size != 0 ? size : kFullHeightWithoutSize;
  } else if (ascent == 0) {
    ascent = size != 0 ? kAscentShare * size : kFullHeightWithoutSize;
  }
  // The font's own ascent in its units per em, when it has one.
  const double own = font->ascender();
  return own != 0 ? own : ascent;
}

double VKPDFFixedSpaceWidth(char16_t character, double fontSize) {
  switch (character) {
    case 0x2000:
    case 0x2002:
      return fontSize / 2;
    case 0x2001:
    case 0x2003:
      return fontSize;
    case 0x2004:
      return fontSize / 3;
    case 0x2005:
      return fontSize / 4;
    case 0x2006:
      return fontSize / 6;
    case 0x2007:
      return fontSize / 1.8;
    case 0x2008:
      return fontSize / 3.6;
    case 0x2009:
      return fontSize / 5;
    case 0x200A:
      return fontSize / 12;
    default:
      return 0;
  }
}
