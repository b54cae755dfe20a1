// Hyperlinks and bookmarks of the "Hyperlink" XTension: the collected URL,
// page and anchor links become the model's hyperlinks, the bookmarks are
// nested by the tags of the bookmark text, and page links are pointed at
// their pages once the spreads exist.

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKMultilingualTable.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/navigation/VKAddHyperlink.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkLinkPath.h"

namespace vkReader {

namespace {

const VKMultilingualTable kHyperlinkName = {{"Hyperlink", "Hyperlien", "Hyperlink", "Hyperlink", "Hyperlink",
                                             "Hyperl\u00e4nk", "Hyperlink", "Hyperlink", "Hyperlenk"}};

// Links without an address of their own point at a host that serves nothing.
constexpr const char *kPlaceholderURL = "http://example.invalid/";

constexpr int32_t kSourceKindPage = 0;
constexpr int32_t kSourceKindURL = 2;
constexpr int32_t kDestinationAnchor = 0;
constexpr int32_t kDestinationPageLink = 1;
constexpr int32_t kDestinationURL = 2;

int64_t sourceCount(const VKDocumentDataRec *rec) {
  return rec->hyperlinkSources != nullptr ? rec->hyperlinkSources->count() : 0;
}

// The target numbers the document's sources hold, kept as sources are added
// so that each link is checked in constant time.
class SourceTargets {
 public:
  explicit SourceTargets(const VKDocumentDataRec *rec) {
    for (int64_t k = 0; k < sourceCount(rec); ++k) {
      note(static_cast<const VKHyperlinkSource *>(rec->hyperlinkSources->objectAtIndex(k)));
    }
  }
  bool holds(int32_t id) const { return numbers_.count(id) != 0; }
  void note(const VKHyperlinkSource *source) {
    if (source != nullptr) numbers_.insert(source->record.targetNumber);
  }

 private:
  std::unordered_set<int32_t> numbers_;
};

// "Hyperlink" in the current language and the next source's number, two
// digits at least.
void generatedName(const VKDocumentDataRec *rec, VKUniStr1024 *name) {
  char word[kVKCStringBufferSize] = {};
  VKLocalizedCString(&kHyperlinkName, word);
  std::string number = std::to_string(sourceCount(rec) + 1);
  if (number.size() == 1) number = "0" + number;
  VKUniStrSetCString(name, (std::string(word) + number).c_str());
}

void setText(VKUniStr1024 *record, VKString *text) {
  VKUniStrClear(record);
  if (text != nullptr && text->length() > 0) VKUniStrSetChars(record, text->uniChars(), text->length());
}

bool isEmpty(const VKRef<VKString> &text) { return !text || text.get()->length() == 0; }

}  // namespace

int32_t QuarkDocument::ignoreXTensionRecord() { return 0; }

void QuarkDocument::buildHyperlinks() {
  if (dataRec == nullptr) return;
  if (hyperlinkList.empty() && anchorLists[0].empty() && anchorLists[1].empty()) return;
  if (dataRec->hyperlinkSources == nullptr) dataRec->hyperlinkSources = new VKArray();
  if (dataRec->hyperlinks == nullptr) dataRec->hyperlinks = new VKArray();
  if (dataRec->hyperlinkDestinations == nullptr) dataRec->hyperlinkDestinations = new VKArray();

  SourceTargets targets(dataRec);
  VKUniStr1024 name;
  VKUniStr1024 text;
  for (const QuarkHyperlink &link : hyperlinkList) {
    if (link.kind != 1 && link.kind != 2) continue;
    if (targets.holds(link.id)) continue;
    VKUniStr1024 url;
    setText(&url, link.destination.get());
    VKQuarkLocalhostPathToVolumesURL(&url);
    if (url.count == 0) {
      if (!isEmpty(link.name)) {
        setText(&name, link.name.get());
      } else {
        generatedName(dataRec, &name);
      }
      VKUniStrSetCString(&text, kPlaceholderURL);
    } else {
      // A named link keeps its own address.
      if (!isEmpty(link.name)) {
        setText(&name, link.name.get());
      } else {
        VKUniStrCopy(&name, &url);
      }
      VKUniStrCopy(&text, &url);
    }
    targets.note(VKAddHyperlink(dataRec, kSourceKindURL, link.id, kDestinationURL, link.id, &name, &text, 0, 0));
  }

  // The name of the first named URL link of each id: a page link's text.
  std::unordered_map<int32_t, VKString *> targetNames;
  for (const QuarkHyperlink &target : hyperlinkList) {
    if ((target.kind == 1 || target.kind == 2) && !isEmpty(target.name)) {
      targetNames.emplace(target.id, target.name.get());
    }
  }

  // Page links (kind 3) and text-anchor links (kind 4).
  std::vector<QuarkAnchor> links = anchorLists[0];
  links.insert(links.end(), anchorLists[1].begin(), anchorLists[1].end());
  for (const int32_t kind : {3, 4}) {
    for (const QuarkAnchor &link : links) {
      if (link.kind != kind || targets.holds(link.id)) continue;
      if (!isEmpty(link.name)) {
        setText(&name, link.name.get());
      } else {
        generatedName(dataRec, &name);
      }
      if (kind == 3) {
        VKUniStrClear(&text);
        const auto named = targetNames.find(link.target);
        if (named != targetNames.end()) setText(&text, named->second);
        if (isEmpty(link.name) && text.count > 0) VKUniStrCopy(&name, &text);
        targets.note(
            VKAddHyperlink(dataRec, kSourceKindPage, link.id, kDestinationPageLink, link.target, &name, &text, 0, 0));
      } else {
        VKUniStrSetCString(&text, ("." + std::to_string(sourceCount(dataRec) + 1)).c_str());
        targets.note(
            VKAddHyperlink(dataRec, kSourceKindPage, link.id, kDestinationAnchor, link.target, &name, &text, 0, 0));
      }
    }
  }
  hyperlinkList.clear();
  anchorLists[0].clear();
  anchorLists[1].clear();
}

void QuarkDocument::nestBookmarks() {
  VKBinaryDict *bookmarks = dataRec != nullptr ? dataRec->bookmarks : nullptr;
  if (bookmarks == nullptr || bookmarkNesting.empty() || bookmarksNested) return;
  bookmarksNested = true;
  const int64_t count = bookmarks->count();
  auto bookmarkAt = [&](int64_t index) { return static_cast<VKBookmark *>(bookmarks->objectAtIndex(index)); };
  auto matches = [&](size_t at, const char *tag) {
    const size_t length = std::strlen(tag);
    if (at + length > bookmarkNesting.size()) return false;
    for (size_t k = 0; k < length; ++k) {
      uint8_t c = bookmarkNesting[at + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
      if (c != static_cast<uint8_t>(tag[k])) return false;
    }
    return true;
  };
  int32_t level = -1;
  int64_t next = 0;
  for (size_t at = 0; at < bookmarkNesting.size() && bookmarkNesting[at] != 0 && next < count;) {
    if (matches(at, "<bookmark ")) {
      VKBookmark *bookmark = bookmarkAt(next++);
      if (bookmark == nullptr) break;
      bookmark->record.level = ++level;
      at += 10;
    } else if (matches(at, "</bookmark>")) {
      --level;
      at += 11;
    } else {
      ++at;
    }
  }
  // A bookmark's children are the bookmarks one level deeper that follow it
  // before any at its level or above (or a missing one). The open bookmarks
  // stand on a stack of rising levels, so the nearest one above a bookmark
  // is its parent when it is exactly one level higher.
  std::vector<VKBookmark *> open;
  for (int64_t j = 0; j < count; ++j) {
    VKBookmark *bookmark = bookmarkAt(j);
    if (bookmark == nullptr) {
      open.clear();
      continue;
    }
    const int32_t depth = bookmark->record.level;
    bookmark->record.topLevel = depth == 0 ? 1 : 0;
    while (!open.empty() && open.back()->record.level >= depth) open.pop_back();
    if (!open.empty() && open.back()->record.level == depth - 1) {
      VKAddBookmarkChild(open.back(), bookmarks->keyAtIndex(j));
    }
    open.push_back(bookmark);
  }
}

void QuarkDocument::resolveHyperlinkPages() {
  if (dataRec == nullptr || dataRec->spreads == nullptr || dataRec->hyperlinkSources == nullptr ||
      dataRec->hyperlinkDestinations == nullptr)
    return;
  // The first destination of each source.
  std::unordered_map<int32_t, VKHyperlinkDestination *> destinations;
  for (int64_t d = 0; d < dataRec->hyperlinkDestinations->count(); ++d) {
    auto *destination = static_cast<VKHyperlinkDestination *>(dataRec->hyperlinkDestinations->objectAtIndex(d));
    if (destination != nullptr) destinations.emplace(destination->record.source, destination);
  }
  for (int64_t k = 0; k < dataRec->hyperlinkSources->count(); ++k) {
    const auto *source = static_cast<const VKHyperlinkSource *>(dataRec->hyperlinkSources->objectAtIndex(k));
    if (source == nullptr || source->record.kindValue != kSourceKindPage) continue;
    int32_t page = 1;
    const auto found = goToPages.find(source->record.destinationKey);
    if (found != goToPages.end() && found->second.sourcePage >= 1) page = found->second.sourcePage;
    const auto destination = destinations.find(source->record.Source);
    if (destination != destinations.end()) {
      destination->second->record.DestinationPage = VKPageIDForNumber(dataRec, page);
    }
  }
}

}  // namespace vkReader
