/*
 * Passes each write and flush to the output and returns its status unchanged, holding no bytes
 * here.
 */
#include "engine/idml_writer/output/IDMLPartWriter.h"

// The byte-level writes of the part writers go to the writer's output.

int32_t IDMLPartWriter::writeChar(uint8_t byte) { return output.writeChar(byte); }

int32_t IDMLPartWriter::writeString(const char *text) { return output.writeString(text); }

int32_t IDMLPartWriter::writeString(const std::string &text) { return output.writeString(text); }

int32_t IDMLPartWriter::writeBytes(const void *bytes, int64_t count) {
  return output.writeBytes(bytes, count);
}

int32_t IDMLPartWriter::writeBlock(const void *bytes, int64_t count) {
  return output.writeBlock(bytes, count);
}

// A failed write stays in the output's status until another entry opens, so this result covers
// earlier writes whose own status was ignored.
int32_t IDMLPartWriter::flush() { return output.flush(); }

int32_t IDMLPartWriter::writeNumber(double value) { return output.writeNumber(value); }
