// Where a marked piece of text begins in its story. The file keeps a tree of
// text-range nodes (packets 90407 of a chain of objects), each offset
// relative to its parent; a chain's node table is loaded once and kept.
// The tables are kept by this reader, not in the document data: only the
// readers of hyperlinks, comments and stories ask for positions, all while
// the file is read, and nothing of the model refers to the nodes after.

#include <algorithm>
#include <unordered_set>

#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDTextRangeReader.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

namespace {

constexpr int64_t kNodeBytes = 68;

const IDTextRangeNode *nodeWithID(const std::vector<IDTextRangeNode> &nodes, int32_t id) {
  for (const IDTextRangeNode &node : nodes) {
    if (node.w[9] == id) return &node;
  }
  return nullptr;
}

}  // namespace

void IDTextRangeReader::loadTextRangeChain(int32_t chainId, std::vector<IDTextRangeNode> *nodes) {
  // A chain that returns to an object already read is damage: it ends there
  // (with a warning) instead of loading the same nodes for ever.
  std::unordered_set<int32_t> visited;
  for (int32_t id = chainId; id != 0;) {
    if (!visited.insert(id).second) {
      VKAddDocumentError(&context_.document, kVKDocumentErrorRead, kVKDocumentErrorWarn, 17,
                         "Text Ranges");
      return;
    }
    auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(id));
    IDPacket *packet = InDesignFileMgr::packetOfObject(object.get(), tag::kTextRange);
    if (!objects_.hasPacketData(packet)) return;
    VKData *data = packet->data.get();
    id = static_cast<int32_t>(data->readUInt32());
    data->skip(12);
    const int64_t count = data->readUInt32();
    data->skip(4 * (count + 1));
    const int64_t fitting =
        std::min<int64_t>(count, (data->length() - data->position()) / kNodeBytes);
    for (int64_t index = 0; index < fitting; ++index) {
      IDTextRangeNode node;
      node.w[0] = static_cast<int32_t>(data->readUInt32());
      node.w[1] = static_cast<int32_t>(data->readUInt32());
      node.w[2] = static_cast<int16_t>(data->readUInt16());
      node.w[3] = static_cast<int32_t>(data->readUInt32());
      node.w[4] = static_cast<int32_t>(data->readUInt32());
      node.w[5] = static_cast<int16_t>(data->readUInt16());
      for (int word = 6; word <= 15; ++word)
        node.w[word] = static_cast<int32_t>(data->readUInt32());
      node.w[17] = static_cast<int32_t>(data->readUInt32());
      data->skip(4);
      node.w[16] = node.w[14] + node.w[15];
      node.w[18] = 0;
      nodes->push_back(node);
    }
  }
}

void IDTextRangeReader::textRangePosition(int32_t ownerKey, int32_t chainId, int32_t *start,
                                          int32_t *length) {
  *start = -1;
  *length = 0;
  for (IDTextRangeTable &table : textRanges_) {
    if (table.chainId != chainId) continue;
    resolveTextRange(ownerKey, &table.nodes, start, length);
    return;
  }
  textRanges_.push_back({chainId, {}});
  loadTextRangeChain(chainId, &textRanges_.back().nodes);
  resolveTextRange(ownerKey, &textRanges_.back().nodes, start, length);
}

void IDTextRangeReader::resolveTextRange(int32_t ownerKey, std::vector<IDTextRangeNode> *nodes,
                                         int32_t *start, int32_t *length) {
  *start = -1;
  *length = 0;
  if (nodes == nullptr) return;
  const auto found = std::find_if(nodes->begin(), nodes->end(), [&](const IDTextRangeNode &node) {
    return node.w[17] == ownerKey;
  });
  if (found == nodes->end()) return;
  const IDTextRangeNode &target = *found;
  *length = target.w[15];
  if (target.w[7] == 0) {
    *start = target.w[14];
    return;
  }
  // Up to the root, leaving on each node the child the path came from. A
  // parent or child path that meets a node again (damaged ids) is handled
  // as a broken path, so neither walk can loop.
  std::unordered_set<int32_t> visited{target.w[9]};
  int32_t parent = target.w[7];
  int32_t child = target.w[9];
  IDTextRangeNode *root = nullptr;
  while (true) {
    auto *node = const_cast<IDTextRangeNode *>(nodeWithID(*nodes, parent));
    if (node == nullptr || !visited.insert(parent).second) return;
    node->w[18] = child;
    if (node->w[7] == 0) {
      root = node;
      break;
    }
    child = node->w[9];
    parent = node->w[7];
  }
  // Down again, adding or taking away each offset on the way.
  int32_t offset = root->w[14];
  int32_t sign = root->w[13] == root->w[18] ? 1 : -1;
  int32_t next = root->w[18];
  std::unordered_set<int32_t> walked;
  while (true) {
    const IDTextRangeNode *node = nodeWithID(*nodes, next);
    if (node == nullptr || !walked.insert(next).second) {
      *start = offset;
      return;
    }
    offset += sign * node->w[14];
    if (node->w[9] == target.w[9]) {
      *start = offset;
      return;
    }
    next = node->w[18];
    sign = node->w[13] == next ? 1 : -1;
  }
}

}  // namespace vkReader
