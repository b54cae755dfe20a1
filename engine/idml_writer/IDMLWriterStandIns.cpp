#include "engine/idml_writer/IDMLWriter.h"

// Parts whose writers are not part of this library yet: their entries are
// made and left empty.

int32_t IDMLWriter::writeContainerXML() { return 0; }

int32_t IDMLWriter::writeFontsXML() { return 0; }

int32_t IDMLWriter::writeGraphicXML() { return 0; }

int32_t IDMLWriter::writePreferences() { return 0; }

int32_t IDMLWriter::writeStylesXML() { return 0; }

int32_t IDMLWriter::mojikumiSetCode(int32_t) { return 0; }

int32_t IDMLWriter::kinsokuSetCode(int32_t) { return 0; }

std::string IDMLWriter::numberingListName(int32_t) { return {}; }

std::string IDMLWriter::fontFamilyName(int32_t, int32_t *familyKind) {
  *familyKind = 0;
  return {};
}

int32_t IDMLWriter::applicationRegionCode() { return -1; }
