#pragma once

// The strands of a story: a strand object lists its pieces (packet 609),
// every piece holds runs (packet 610) of a character count and a payload.

#include <algorithm>
#include <cstdint>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/IDObjectAccess.h"

namespace vkReader::strands {

constexpr int32_t kMaxRunCharacters = 0x6400000;

inline int64_t remaining(const VKData *data) { return data->length() - data->position(); }

// Why a strand walk stopped.
enum class StrandStop { kEnd, kMissing, kNoPieces };

// What a run handler answers: go on, end this piece, or end the strand.
enum class RunStep { kNext, kEndPiece, kEndStrand };

// Walks the runs of a strand: handler(data, characterCount, runEnd) with the
// data at the run's payload. A run whose count is outside 1 ... 104,857,600
// is handed to onBadCount, which says how to go on.
// Piece and run counts are read as unsigned 16-bit values: read signed, a
// piece of more than 32,767 runs would count as empty and its text and
// formatting would be lost.
template <typename Handler, typename BadCount, typename Truncated>
StrandStop walkStrand(IDObjectAccess *reader, int32_t strandId, Handler handler,
                      BadCount onBadCount, Truncated onTruncated) {
  auto strand = VKRef<IDMarkerPacket>::adopt(reader->loadObject(strandId));
  if (!strand || strand->count() == 0) return StrandStop::kMissing;
  IDPacket *pieces = InDesignFileMgr::packetOfObject(strand.get(), vkInDesignPacket::kStrandPieces);
  if (!IDObjectAccess::hasPacketData(pieces)) return StrandStop::kNoPieces;
  VKData *list = pieces->data.get();
  int32_t pieceCount = static_cast<uint16_t>(list->readUInt16());
  // Each piece takes 8 bytes of the list.
  pieceCount = static_cast<int32_t>(std::min<int64_t>(pieceCount, remaining(list) / 8));
  for (int32_t piece = 0; piece < pieceCount; ++piece) {
    list->skip(4);  // the piece's character count
    const auto pieceId = static_cast<int32_t>(list->readUInt32());
    auto object = VKRef<IDMarkerPacket>::adopt(reader->loadObject(pieceId));
    IDPacket *runs = InDesignFileMgr::packetOfObject(object.get(), vkInDesignPacket::kStrandRuns);
    if (!IDObjectAccess::hasPacketData(runs)) break;
    VKData *data = runs->data.get();
    data->skip(8);
    const int32_t runCount = static_cast<uint16_t>(data->readUInt16());
    bool endStrand = false;
    for (int32_t run = 0; run < runCount; ++run) {
      if (remaining(data) < 8) {
        if (onTruncated(remaining(data) == 0)) endStrand = true;
        break;
      }
      const uint32_t length = data->readUInt32();
      const int64_t runEnd = data->position() + static_cast<int64_t>(length);
      const uint32_t characters = data->readUInt32();
      RunStep step = RunStep::kNext;
      if (characters < 1 || characters > static_cast<uint32_t>(kMaxRunCharacters)) {
        step = onBadCount();
      } else if (runEnd > data->length()) {
        step = onTruncated(false) ? RunStep::kEndStrand : RunStep::kEndPiece;
        if (step == RunStep::kEndPiece)
          step = handler(data, static_cast<int32_t>(characters), runEnd);
      } else {
        step = handler(data, static_cast<int32_t>(characters), runEnd);
      }
      if (step == RunStep::kEndStrand) endStrand = true;
      if (step != RunStep::kNext) break;
      data->seek(runEnd);
    }
    if (endStrand) break;
  }
  return StrandStop::kEnd;
}

}  // namespace vkReader::strands
