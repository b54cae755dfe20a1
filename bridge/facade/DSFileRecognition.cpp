/*
 * Runs the probes once in the constructor and answers later questions from the kept candidates.
 * The type-list question is passed to the predicate search, which walks the candidates in order
 * and stops at the first match.
 */
#include "bridge/facade/DSFileRecognition.h"

#include <algorithm>

#include "bridge/facade/DSDocumentHelper.h"

DSFileRecognition::DSFileRecognition(const std::string &path) {
  std::optional<std::vector<DSDocumentTypeVersion>> found = DSDocumentHelper::recognizeDoc(path);
  // An empty list still counts as probed; only a missing result does not.
  probed_ = found.has_value();
  if (found) candidates_ = std::move(*found);
}

std::optional<DSDocumentTypeVersion> DSFileRecognition::first() const {
  if (candidates_.empty()) return std::nullopt;
  return candidates_.front();
}

std::optional<DSDocumentTypeVersion> DSFileRecognition::firstOf(
    const std::vector<uint32_t> &types) const {
  return firstWhere([&types](uint32_t documentType) {
    return std::find(types.begin(), types.end(), documentType) != types.end();
  });
}

std::optional<DSDocumentTypeVersion> DSFileRecognition::firstWhere(
    const std::function<bool(uint32_t documentType)> &accepts) const {
  for (const DSDocumentTypeVersion &candidate : candidates_) {
    if (accepts(candidate.documentType)) return candidate;
  }
  return std::nullopt;
}
