#pragma once

// Test helpers: InDesign documents opened over bytes made by the container
// writer, and a document with the two root objects and given packets.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "testing/indesign/IDContainerWriter.h"

namespace ardix::testing {

struct OpenedInDesign {
  VKRef<vkReader::InDesignDocument> document;
  VKRef<VKInputStream> stream;

  vkReader::InDesignDocument *operator->() const { return document.get(); }
  vkReader::InDesignFileMgr *manager() const { return document->fileMgr(); }
};

inline OpenedInDesign openInDesign(const std::vector<uint8_t> &bytes) {
  OpenedInDesign opened;
  opened.document = VKRef<vkReader::InDesignDocument>::adopt(
      vkReader::InDesignDocument::create(nullptr, nullptr));
  opened.stream = VKRef<VKInputStream>::adopt(new VKInputStream(
      bytes.data(), static_cast<int64_t>(bytes.size()), kVKByteOrderLittleEndian));
  opened.document->openFile(opened.stream.get());
  opened.document->prepareToRead();
  return opened;
}

using IDPackets = std::vector<std::pair<uint32_t, std::vector<uint8_t>>>;

// The object data of the packets in the writer's byte order.
inline std::vector<uint8_t> objectData(const IDContainerWriter &writer, const IDPackets &packets) {
  IDBytes data = writer.bytesInOrder();
  for (const auto &[tag, payload] : packets) data.packet(tag, payload);
  return data.bytes();
}

// A document (object 1) and a resources object (object 2) with the given
// packets; both get one packet of tag 1 so that they always exist.
inline void addRootObjects(IDContainerWriter &writer, IDPackets documentPackets,
                           IDPackets resourcesPackets) {
  documentPackets.insert(documentPackets.begin(), {1, {0, 0, 0, 0}});
  resourcesPackets.insert(resourcesPackets.begin(), {1, {0, 0, 0, 0}});
  writer.addObjectInPages(1, vkInDesignClass::kDocument, objectData(writer, documentPackets), {});
  writer.addObjectInPages(2, vkInDesignClass::kResources, objectData(writer, resourcesPackets), {});
}

struct IDErrorEntry {
  int32_t level;
  int32_t id;
  std::string text;
  bool operator==(const IDErrorEntry &) const = default;
  friend void PrintTo(const IDErrorEntry &entry, std::ostream *out) {
    *out << "{" << entry.level << ", " << entry.id << ", \"" << entry.text << "\"}";
  }
};

inline std::vector<IDErrorEntry> errorsOf(vkReader::InDesignDocument *document) {
  std::vector<IDErrorEntry> entries;
  if (const VKArray *errors = document->dataRec->errors) {
    for (int64_t index = 0; index < errors->count(); ++index) {
      const auto *error =
          static_cast<const vkReader::VKDocumentError *>(errors->objectAtIndex(index));
      entries.push_back({error->level, error->errorID, error->parameters});
    }
  }
  return entries;
}

// The text of a string of the model; "<null>" for none or another object.
inline std::string stringText(const VKObject *object) {
  const auto *string = dynamic_cast<const VKString *>(object);
  return string != nullptr ? string->cString() : "<null>";
}

// A list of 32-bit ids after the bytes of start: the count, then the ids.
inline std::vector<uint8_t> idList(const IDBytes &start, const std::vector<uint32_t> &ids) {
  IDBytes list = start;
  list.u32(static_cast<uint32_t>(ids.size()));
  for (uint32_t id : ids) list.u32(id);
  return list.bytes();
}

}  // namespace ardix::testing
