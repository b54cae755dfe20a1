#include "engine/pdf/content/fonts/VKPDFTextMetrics.h"

#include <memory>
#include <optional>

#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/content/fonts/VKPDFFont.h"
#include "engine/pdf/content/fonts/VKPDFFontNames.h"
#include "engine/pdf/content/fonts/VKPDFSystemFonts.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFDocument.h"
#include "platform/text/InstalledFonts.h"

namespace {

constexpr double kDefaultFontSize = 12.0;
constexpr double kSpaceWidthPerTwelvePoints = 3.333;
constexpr uint32_t kArabicDocument = 1u << 20;
constexpr uint32_t kHebrewDocument = 1u << 23;

struct Candidate {
  const char *baseFont;
  const char *style;
};

VKDocumentDataRec *documentOf(const VKPDFContext *context) {
  return context->owner != nullptr ? context->owner->dataRec : nullptr;
}

bool resolves(VKPDFContext *context, VKPDFFont *request, const char *baseFont, const char *style) {
  VKPDFFontInit(request);
  VKPDFSetFontName(&request->baseFont, baseFont);
  VKPDFSetFontName(&request->style, style);
  return VKPDFResolveSystemFont(context, request, 1) == 1;
}

}  // namespace

int32_t VKPDFDefaultFontID(VKPDFContext *context) {
  if (context == nullptr) return 0;
  VKPDFFontState &state = context->fonts;
  if (state.defaultFontID != 0) return state.defaultFontID;
  VKDocumentDataRec *document = documentOf(context);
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
    document->defaultCharAttribs.appliedFont = state.defaultFontID;
  }
  return state.defaultFontID;
}

double VKPDFMeasureSpaceWidth(VKPDFContext *context, VKPDFSpaceWidthEntry *entry) {
  const double width = entry->givenSpaceWidth != 0
                           ? entry->givenSpaceWidth
                           : entry->fontSize / kDefaultFontSize * kSpaceWidthPerTwelvePoints;
  entry->defaultSpaceWidth = width;
  if (entry->fontID == 0 && context != nullptr) {
    entry->fontID = VKPDFDefaultFontID(context);
    context->fonts.defaultFontUsed = 1;
  }
  entry->spaceWidth = width;
  return width;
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
