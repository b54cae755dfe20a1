/*
 * Forwards the writer's byte-level calls to its output member and returns that call's status, so
 * buffering, control-byte cleaning and the kept write failure live in one object shared by the
 * part writers.
 */
#include "engine/idml_writer/output/IDMLMarkupWriter.h"

// The byte-level writes of the part writers go to the writer's output.

int32_t IDMLMarkupWriter::writeChar(uint8_t byte) { return output.writeChar(byte); }

int32_t IDMLMarkupWriter::writeString(const char *text) { return output.writeString(text); }

int32_t IDMLMarkupWriter::writeString(const std::string &text) { return output.writeString(text); }

int32_t IDMLMarkupWriter::writeBytes(const void *bytes, int64_t count) {
  return output.writeBytes(bytes, count);
}

int32_t IDMLMarkupWriter::writeBlock(const void *bytes, int64_t count) {
  return output.writeBlock(bytes, count);
}

int32_t IDMLMarkupWriter::flush() { return output.flush(); }

int32_t IDMLMarkupWriter::writeNumber(double value) { return output.writeNumber(value); }
