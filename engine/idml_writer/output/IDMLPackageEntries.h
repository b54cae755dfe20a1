#pragma once

// What a part writer asks of the package it is written into, which the
// conductor (IDMLWriter) holds: an entry of its own, a part made while the
// document was read added in its turn, the XMP begin marker of the
// package's metadata and an object's kept metadata packet.

#include <cstdint>
#include <functional>

#include "engine/idml_writer/IDMLWriterContext.h"

class VKData;

// Statuses of the package and its entries; kIDMLStatusCannotCreate
// (output/IDMLOutput.h): written without an entry stream.
constexpr int32_t kIDMLStatusNoOutput = -1;  // no output folder or entry stream
constexpr int32_t kIDMLStatusCancelled = -2;

class IDMLPackageEntries {
 public:
  // Opens the entry folder/fileName (no folder for null), runs content and
  // flushes; the entry's status.
  virtual int32_t writePackageEntry(const char *folder, const char *fileName, bool deflated,
                                    const std::function<int32_t()> &content) = 0;
  // Adds a part made while the document was read to the package in its
  // turn; 0, or the status that fails the package.
  virtual int32_t addHeldPart(IDMLWriterContext::HeldPart *part) = 0;
  // The marker bytes, most significant first, leading zero bytes left out,
  // and a terminating 0; the buffer holds at least 5 bytes.
  virtual void xmpBeginMarker(char *buffer) = 0;
  // A stored packet: 10 header bytes, then the packet text.
  virtual int32_t writeMetadataPacketPreference(const VKData *storedPacket) = 0;

 protected:
  ~IDMLPackageEntries() = default;
};
