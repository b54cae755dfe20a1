#include "engine/idml_writer/output/IDMLPartWriter.h"

IDMLPartWriter::IDMLPartWriter(IDMLWriterContext &context)
    : context(context),
      document(context.document),
      documentData(context.documentData),
      targetVersion(context.targetVersion),
      output(context.output),
      depth(context.depth) {}
