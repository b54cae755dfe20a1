/*
 * Builds a part writer by handing the shared context to its markup base.
 */
#include "engine/idml_writer/output/IDMLPartWriter.h"

IDMLPartWriter::IDMLPartWriter(IDMLWriterContext &context) : IDMLMarkupWriter(context) {}
