#pragma once

// Writes Resources/Fonts.xml: the document's font families and composite
// fonts, or the fixed ones a package needs without them, and answers the
// family names that other parts write. Touches the shared context only
// (the document's font lists and its built-in object ids).

#include <cstdint>
#include <string>

#include "engine/idml_writer/output/IDMLPartWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"

class IDMLFontWriter : public IDMLPartWriter {
 public:
  explicit IDMLFontWriter(IDMLWriterContext &context) : IDMLPartWriter(context) {}

  int32_t writeFontsXML();
  // The document's font families, or the three fixed ones without any.
  int32_t writeFontFamilies();
  int32_t writeFixedFontFamilies();
  // The document's composite fonts, or "[No composite font]" without any.
  int32_t writeCompositeFonts();
  int32_t writeFixedCompositeFont();
  void writeCompositeEntryProperties(const char *appliedFont);
  std::string defaultFontFamilyName();
  // The escaped family name of a font family id, or the default family name
  // when the document has no such family; familyKind (may be null) receives
  // the family's font type, 0 for the default.
  std::string fontFamilyName(int32_t familyID, int32_t *familyKind);
  // The same text, kept by the writer until its next call.
  const std::string &keptFontFamilyName(int32_t familyID, int32_t *familyKind);
  // The Self of the document's composite font whose escaped name is the
  // given family name (as fontFamilyName gives it); empty when none is.
  std::string compositeFontReference(const std::string &familyName);
  // @@MEMBERS@@

 private:
  // Escaped family names by name: every range of a book names its font.
  VKIDMLKeptNames familyNames_;
  std::string defaultFamilyName_;
};
