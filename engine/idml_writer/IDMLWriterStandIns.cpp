#include "engine/idml_writer/IDMLWriter.h"

// Parts whose writers are not part of this library yet: their entries are
// made and left empty.

int32_t IDMLWriter::writeBackingStoryAndMapping() { return 0; }

int32_t IDMLWriter::writeMasterSpreads() { return 0; }

int32_t IDMLWriter::writeSpreads() { return 0; }

int32_t IDMLWriter::writeStories() { return 0; }

int32_t IDMLWriter::writeDesignmap() { return 0; }

int32_t IDMLWriter::writeGraphicXML() { return 0; }

int32_t IDMLWriter::writePreferences() { return 0; }

int32_t IDMLWriter::writeStylesXML() { return 0; }

int32_t IDMLWriter::mojikumiSetCode(int32_t) { return 0; }

int32_t IDMLWriter::kinsokuSetCode(int32_t) { return 0; }

std::string IDMLWriter::numberingListName(int32_t) { return {}; }

int32_t IDMLWriter::applicationRegionCode() { return -1; }
