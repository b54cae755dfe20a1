#include "engine/idml_writer/IDMLWriter.h"

// Parts whose writers are not part of this library yet: their entries are
// made and left empty.

int32_t IDMLWriter::writeContainerXML() { return 0; }

int32_t IDMLWriter::writeFontsXML() { return 0; }

int32_t IDMLWriter::writeGraphicXML() { return 0; }

int32_t IDMLWriter::writePreferences() { return 0; }

int32_t IDMLWriter::writeStylesXML() { return 0; }

// The document error list lives with the engine document, which this library
// does not see yet.
void IDMLWriter::addDocumentError(int32_t, int32_t, int32_t) {}
