/*
 * Binds the short-named members to the shared context's fields, so a change through either shows
 * in both.
 */
#include "engine/idml_writer/output/IDMLMarkupWriter.h"

IDMLMarkupWriter::IDMLMarkupWriter(IDMLWriterContext &context)
    : context(context),
      document(context.document),
      documentData(context.documentData),
      targetVersion(context.targetVersion),
      output(context.output),
      depth(context.depth) {}
