#include "engine/idml_writer/IDMLWriter.h"

// Parts whose writers are not part of this library yet: their entries are
// made and left empty, and their designmap elements are left out.


int32_t IDMLWriter::writeObjectExportOption(const VKObjectExportOptions *) { return 0; }
