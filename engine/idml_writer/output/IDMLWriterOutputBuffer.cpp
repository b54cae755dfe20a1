/*
 * Passes the byte, string, block and number writes of IDMLWriter, and its flush, to the output
 * member and returns the status from there unchanged; nothing is checked or kept on the way.
 */
#include "engine/idml_writer/IDMLWriter.h"

// The byte-level writes of the part writers go to the writer's output.

int32_t IDMLWriter::writeChar(uint8_t byte) { return output.writeChar(byte); }

int32_t IDMLWriter::writeString(const char *text) { return output.writeString(text); }

int32_t IDMLWriter::writeString(const std::string &text) { return output.writeString(text); }

int32_t IDMLWriter::writeBytes(const void *bytes, int64_t count) {
  return output.writeBytes(bytes, count);
}

int32_t IDMLWriter::writeBlock(const void *bytes, int64_t count) {
  return output.writeBlock(bytes, count);
}

int32_t IDMLWriter::flush() { return output.flush(); }

int32_t IDMLWriter::writeNumber(double value) { return output.writeNumber(value); }
