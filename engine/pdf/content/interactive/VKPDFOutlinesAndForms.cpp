/*
 * Reads a PDF's outline (bookmarks) and form fields into the interactive state of the context. For
 * outlines, the roots give the first items, /First and /Next links bring in the rest, and a last
 * pass numbers the tree in reading order. For forms, the form dictionary leads to a field list,
 * and each stored field is also entered in a map from kid to field, through which a widget later
 * takes over its parent's values. Both stores are vectors with maps of positions beside them, so
 * entries are appended and not moved or removed singly.
 */
#include <cstring>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/interactive/VKPDFInteractive.h"
#include "engine/pdf/content/objects/VKPDFPageTree.h"
#include "engine/pdf/content/objects/VKPDFResources.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFObjectRef.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// First-item references of the outline roots kept at most: a document has
// one root with one /First; a longer list is damage or hostile, and every
// kept reference starts a walk of its own.
constexpr size_t kMostOutlineFirstRefs = 64;

// The object number of the reference value after the key just read.
int32_t readReferenceNumber(VKPDFContext *context) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context, &ref);
    // Zero stands for "no link" in the item fields, so a damaged number of zero or less is folded
    // into it.
    return ref.number > 0 ? ref.number : 0;
  }
  // A direct dictionary or array names no object. It is passed over whole, so that the keys inside
  // it are not taken for keys of the item being read.
  if (VKPDFTokenIs(context, "<<")) VKPDFSkipDictionary(context, 0);
  if (VKPDFTokenIs(context, "[")) VKPDFSkipArray(context, 0);
  return 0;
}

// Has the shape of a VKPDFForEachReference callback, so that one function serves a single root and
// an array of roots; the data pointer is not needed. The state is used unchecked here because
// VKPDFReadOutlines has already returned if there is none.
void VKPDFReadOutlineRoot(VKPDFContext *context, VKPDFObjectRef *ref, void *) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  VKPDFWalkDictionary(context, ref, [state](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Type")) {
      VKPDFNextToken(walking);
    } else if (VKPDFTokenIs(walking, "/Count")) {
      state->outlineCount = VKPDFReadIntegerValue(walking);
    } else if (VKPDFTokenIs(walking, "/First")) {
      VKData *refs = nullptr;
      VKPDFReadObjectRefList(walking, &refs, 0);
      if (refs != nullptr) {
        for (int64_t index = 0; index < refs->count(); ++index) {
          VKPDFObjectRef first = reinterpret_cast<const VKPDFObjectRef *>(refs->bytes())[index];
          // The copy outlives the list it is taken from, so it carries no stream pointer along.
          first.stream = nullptr;
          if (state->outlineFirstRefs.size() < kMostOutlineFirstRefs)
            state->outlineFirstRefs.push_back(first);
        }
      }
      VKReleaseAndNull(&refs);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

// An outline reference may lead to one root dictionary or to an array of roots. The first visit
// reads a single token to tell which, and the real reading is done afterwards.
void VKPDFReadOutlineRoots(VKPDFContext *context, VKPDFObjectRef *ref) {
  bool isArray = false;
  VKPDFVisitReference(context, ref, [&](VKPDFContext *visiting) {
    VKPDFNextToken(visiting);
    isArray = VKPDFTokenIs(visiting, "[");
  });
  if (!isArray) {
    VKPDFReadOutlineRoot(context, ref, nullptr);
    return;
  }
  // The array is visited afresh because the first visit has already consumed its opening bracket.
  VKPDFVisitReference(context, ref, [](VKPDFContext *visiting) {
    VKPDFForEachReference(visiting, VKPDFReadOutlineRoot, nullptr, 1);
  });
}

// /C of an outline item as C, M, Y, K fractions.
void readOutlineColor(VKPDFContext *context, VKPDFOutlineItem *item) {
  // The number of components decides the colour model: one is gray, three are RGB, anything else
  // is copied as CMYK. RGB is turned into ink by complement, so [1 0 0] (red) becomes C 0, M 1, Y
  // 1, K 0, and the gray [0.25] becomes K 0.75 alone.
  double values[4] = {};
  int32_t count = 0;
  VKPDFSkipWhiteSpace(context, 1);
  // The bracket is only peeked at, which leaves it for the array reader. Any other value is
  // skipped and the item keeps the colour it had.
  if (VKPDFPeekChar(context) != '[') {
    VKPDFSkipObjectValue(context);
    return;
  }
  VKPDFReadNumberArray(context, values, &count, 4);
  if (count == 1) {
    item->color[0] = item->color[1] = item->color[2] = 0;
    item->color[3] = 1.0 - values[0];
  } else if (count == 3) {
    item->color[0] = 1.0 - values[0];
    item->color[1] = 1.0 - values[1];
    item->color[2] = 1.0 - values[2];
    item->color[3] = 0;
  } else {
    // The second bound keeps the index inside the four values even if the count reported is
    // larger. With a short array the remaining inks stay as they were.
    for (int32_t index = 0; index < count && index < 4; ++index) item->color[index] = values[index];
  }
}

// Handles one key of an outline item, and also one key of its action: /A is read through
// VKPDFReadOutlineItem into the same item. That is why action keys such as /S, /D and /URI stand
// here beside /Title and the links.
bool readOutlineKey(VKPDFContext *context, VKPDFOutlineItem *item) {
  if (VKPDFTokenIs(context, "/Parent")) {
    item->parent = readReferenceNumber(context);
  } else if (VKPDFTokenIs(context, "/Title")) {
    VKPDFReadTextString(context, 0, 0);
    VKPDFSetTextOnce(context, &item->title);
  } else if (VKPDFTokenIs(context, "/Count")) {
    // Only the item's open state: the tree comes from the links alone.
    if (VKPDFReadIntegerValue(context) > 0) item->flags |= kVKPDFOutlineOpen;
  } else if (VKPDFTokenIs(context, "/First")) {
    item->first = readReferenceNumber(context);
  } else if (VKPDFTokenIs(context, "/Next")) {
    item->next = readReferenceNumber(context);
  } else if (VKPDFTokenIs(context, "/Last")) {
    item->last = readReferenceNumber(context);
  } else if (VKPDFTokenIs(context, "/Prev")) {
    item->prev = readReferenceNumber(context);
  } else if (VKPDFTokenIs(context, "/A")) {
    // The action may be a direct dictionary or a reference. Either way its keys come back to this
    // function with the same item as data, so the action's target ends up in the item's own
    // destination.
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "<<") || VKPDFTokenIsNumber(context))
      VKPDFForEachReference(context, VKPDFReadOutlineItem, item, 0);
  } else if (VKPDFTokenIs(context, "/Dest") || VKPDFTokenIs(context, "/D")) {
    // An item's /Dest and the /D of its action fill the same field, so the rest of the code need
    // not know which of them was given.
    VKPDFReadDestination(context, &item->destination);
  } else if (VKPDFTokenIs(context, "/Rect")) {
    // The rectangle is read only to move past it.
    VKRect dropped;
    VKPDFReadRectangle(context, &dropped);
  } else if (VKPDFTokenIs(context, "/F")) {
    // The style flags; an action's file specification is passed over.
    VKPDFSkipWhiteSpace(context, 1);
    // The first character is looked at before the token is taken, because /F is a number in an
    // item but a string, dictionary or reference in an action.
    const int32_t next = VKPDFPeekChar(context);
    VKPDFNextToken(context);
    if (next >= '0' && next <= '9' && VKPDFTokenIsNumber(context)) {
      item->style = static_cast<int32_t>(VKPDFTokenToInt64(context));
      VKPDFSkipWhiteSpace(context, 1);
      // One number alone could still be the start of a reference. "/F 2 /Next" gives style 2,
      // while for "/F 12 0 R" the digit after 12 shows a reference: the style goes back to 0, and
      // the two tokens read next are "0" and "R".
      const int32_t after = VKPDFPeekChar(context);
      if (after >= '0' && after <= '9') {
        // A reference: the style is not a number given here.
        item->style = 0;
        VKPDFNextToken(context);
        VKPDFNextToken(context);
      }
    } else if (VKPDFTokenIs(context, "<<")) {
      VKPDFSkipDictionary(context, 0);
    } else if (VKPDFTokenIs(context, "(")) {
      VKPDFReadLiteralString(context);
    } else if (VKPDFTokenIs(context, "<")) {
      VKPDFScanHexString(context);
    }
  } else if (VKPDFTokenIs(context, "/S")) {
    VKPDFReadValueToken(context);
    // Type 1 is a jump within the document and 2 a jump to another file. Other actions leave the
    // type unchanged.
    if (VKPDFTokenIs(context, "/GoTo")) item->actionType = 1;
    if (VKPDFTokenIs(context, "/GoToR")) item->actionType = 2;
  } else if (VKPDFTokenIs(context, "/NewWindow")) {
    VKPDFReadBoolean(context);
  } else if (VKPDFTokenIs(context, "/Type")) {
    VKPDFReadValueToken(context);
  } else if (VKPDFTokenIs(context, "/URI")) {
    VKPDFReadTextString(context, 0, 0);
    // The URI shares the field that otherwise holds the name of a named destination.
    VKPDFSetTextOnce(context, &item->destination.name);
  } else if (VKPDFTokenIs(context, "/C")) {
    readOutlineColor(context, item);
  } else if (VKPDFTokenIs(context, "[")) {
    // An array standing where a key should be is skipped as a whole, so that its elements are not
    // read as keys.
    VKPDFSkipArray(context, 0);
  } else {
    VKPDFSkipValue(context);
  }
  return true;
}

// Reads the item the link names and stores it (once).
void readLinkedItem(VKPDFContext *context, int32_t number) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  // A link to an item already stored ends here, so links that form a ring cannot cause endless
  // reading.
  if (number <= 0 || state->outlineIndex.count(number) != 0) return;
  if (state->outlineItems.size() >= kVKPDFMaxInteractiveEntries) {
    VKPDFReportInteractiveLimit(context, "Too many outline items");
    return;
  }
  VKPDFOutlineItem item;
  // The number has to be set before storing, since the item is indexed by it.
  item.objectNumber = number;
  VKPDFObjectRef ref;
  ref.number = number;
  ref.rFlag = 1;
  // The item is filled as a local and stored only when complete. Growth of the vector therefore
  // cannot move it while it is being read.
  VKPDFReadOutlineItem(context, &ref, &item);
  VKPDFStoreOutlineItem(context, item);
}

// The option is passed as a pointer to the settings member, so one test serves all the import
// switches. Without content an option counts as off.
bool optionOn(const VKPDFContext *context, int32_t VKPDFImportSettings::*option) {
  return context->content != nullptr && context->content->importSettings.*option != 0;
}

}  // namespace

// ---- Outlines

void VKPDFReadOutlineItem(VKPDFContext *context, VKPDFObjectRef *ref, void *data) {
  // The data pointer must be a VKPDFOutlineItem. A null reference means a direct dictionary at the
  // current position, which is entered under number 0.
  auto *item = static_cast<VKPDFOutlineItem *>(data);
  const int32_t number = ref != nullptr ? ref->number : 0;
  if (!VKPDFEnterInteractive(context, number)) {
    // A direct dictionary that may not be entered still has to be passed over, or the caller would
    // go on reading inside it. A referenced one does not lie at the caller's position.
    if (ref == nullptr) VKPDFSkipDictionary(context, 0);
    return;
  }
  VKPDFWalkDictionary(context, ref,
                      [item](VKPDFContext *walking) { return readOutlineKey(walking, item); });
  // Must be given the same number as the enter call above, and is reached only if that call
  // succeeded.
  VKPDFLeaveInteractive(context, number);
}

void VKPDFStoreOutlineItem(VKPDFContext *context, const VKPDFOutlineItem &item) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  // The first item stored under a number wins; a later one with the same number is dropped.
  if (state == nullptr || state->outlineIndex.count(item.objectNumber) != 0) return;
  // The current size is the position the item is about to get, so the index entry has to be made
  // before the item is appended.
  state->outlineIndex.emplace(item.objectNumber, state->outlineItems.size());
  state->outlineItems.push_back(item);
}

// Uses the item vector as its own work list: items found through links are appended and reached
// later by the same loop. If item 10 has /First 11 and /Next 12, the list grows from 10 to 10, 11,
// 12, and then the links of 11 and 12 are followed.
void VKPDFReadLinkedOutlineItems(VKPDFContext *context) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || state->outlineItems.empty()) return;
  for (size_t index = 0; index < state->outlineItems.size() && VKPDFAtEnd(context) == 0; ++index) {
    // Items are addressed by index each time, because reading a linked item may append to the
    // vector and a reference held across that call would dangle.
    if (state->outlineItems[index].first != 0 &&
        (state->outlineItems[index].flags & kVKPDFOutlineFirstFollowed) == 0) {
      // The flag is set before the link is followed, so a further call of this function does not
      // follow it again.
      state->outlineItems[index].flags |= kVKPDFOutlineFirstFollowed;
      readLinkedItem(context, state->outlineItems[index].first);
    }
    if (state->outlineItems[index].next != 0 &&
        (state->outlineItems[index].flags & kVKPDFOutlineNextFollowed) == 0) {
      state->outlineItems[index].flags |= kVKPDFOutlineNextFollowed;
      readLinkedItem(context, state->outlineItems[index].next);
    }
  }
}

void VKPDFNumberOutlineItems(VKPDFContext *context, VKPDFOutlineItem *, VKPDFOutlineItem *item,
                             int32_t depth) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || item == nullptr || state->outlineItems.empty()) return;
  // Pre-order without recursion; every item is numbered once, so links that
  // come back to an earlier item end the walk there.
  std::vector<bool> numbered(state->outlineItems.size(), false);
  std::vector<std::pair<int32_t, int32_t>> pending;  // object number, depth
  pending.emplace_back(item->objectNumber, depth);
  while (!pending.empty()) {
    const auto [number, level] = pending.back();
    pending.pop_back();
    auto found = state->outlineIndex.find(number);
    // A link to an item that was never stored, for example one beyond the limit, simply ends that
    // branch.
    if (found == state->outlineIndex.end() || numbered[found->second]) continue;
    numbered[found->second] = true;
    VKPDFOutlineItem &current = state->outlineItems[found->second];
    // The counter lives in the state and is not reset here, so a second call would continue the
    // numbering of the first.
    current.order = state->outlineCounter++;
    current.depth = level;
    if (level == 0) {
      current.flags |= kVKPDFOutlineTopLevel;
    } else {
      current.flags &= static_cast<uint8_t>(~kVKPDFOutlineTopLevel);
    }
    // The sibling is pushed before the child, so the child is popped first and its whole subtree
    // is numbered ahead of the sibling. An item A with child B and sibling C thus comes out as A,
    // B, C.
    if (current.next != 0) pending.emplace_back(current.next, level);
    // Every item is numbered once, so the depth cannot exceed the item
    // count; the cap only keeps the depth far from the int32 limit.
    if (current.first != 0 && level < 1000000) pending.emplace_back(current.first, level + 1);
  }
}

// Runs in a fixed order: roots, their first items, the items behind the links, the search for the
// first top-level item, then the numbering from it.
void VKPDFReadOutlines(VKPDFContext *context) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  VKData *refs = context->outlineRefs;
  if (state == nullptr || refs == nullptr || refs->count() == 0) return;
  // Only the first reference serves as the root for the parent test below. If it leads to an array
  // of roots, items that name a root inside the array do not match, and the fallback through
  // /First finds the top item.
  const int32_t rootNumber = reinterpret_cast<const VKPDFObjectRef *>(refs->bytes())[0].number;
  for (int64_t index = 0; index < refs->count() && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFObjectRef ref = reinterpret_cast<const VKPDFObjectRef *>(refs->bytes())[index];
    ref.stream = nullptr;
    if (ref.number > 0) VKPDFReadOutlineRoots(context, &ref);
  }
  // The loop runs over a copy, so it does not depend on the state's list staying unchanged while
  // items are read.
  const std::vector<VKPDFObjectRef> firsts = state->outlineFirstRefs;
  for (VKPDFObjectRef ref : firsts) {
    if (VKPDFAtEnd(context) != 0) break;
    if (ref.number <= 0) continue;
    VKPDFOutlineItem item;
    item.objectNumber = ref.number;
    VKPDFReadOutlineItem(context, &ref, &item);
    VKPDFStoreOutlineItem(context, item);
  }
  VKPDFReadLinkedOutlineItems(context);
  VKPDFOutlineItem *top = nullptr;
  // The first top-level item is the one that names the root as parent and has no predecessor. The
  // pointer stays valid because nothing is appended to the vector after this point.
  for (VKPDFOutlineItem &item : state->outlineItems) {
    if (item.parent == rootNumber && item.prev == 0) {
      top = &item;
      break;
    }
  }
  // Items that name no parent (or another) still have the root's /First as
  // their first top-level item: writers that leave /Parent out would
  // otherwise lose the whole outline.
  if (top == nullptr && !firsts.empty()) top = VKPDFFindOutlineItem(context, firsts.front().number);
  if (top == nullptr) return;
  top->flags |= kVKPDFOutlineTopLevel;
  VKPDFNumberOutlineItems(context, nullptr, top, 0);
}

// The pointer goes into the item vector and is good only until the next item is stored.
VKPDFOutlineItem *VKPDFFindOutlineItem(VKPDFContext *context, int32_t objectNumber) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || objectNumber == 0) return nullptr;
  auto found = state->outlineIndex.find(objectNumber);
  return found != state->outlineIndex.end() ? &state->outlineItems[found->second] : nullptr;
}

// Gives null for an item whose parent is the outline root, as long as the root itself is not
// stored as an item.
VKPDFOutlineItem *VKPDFOutlineParent(VKPDFContext *context, const VKPDFOutlineItem *item) {
  return item != nullptr ? VKPDFFindOutlineItem(context, item->parent) : nullptr;
}

// An empty outline is reported as null, so callers need only one test.
const std::vector<VKPDFOutlineItem> *VKPDFOutlineItems(VKPDFContext *context) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  return state != nullptr && !state->outlineItems.empty() ? &state->outlineItems : nullptr;
}

// Returns 1 if the item has a page, either from the start or through its destination name, else 0.
// A page number of 0 means the page is not known.
int32_t VKPDFResolveOutlineDestination(VKPDFContext *context, VKPDFOutlineItem *item) {
  if (context == nullptr || item == nullptr) return 0;
  if (item->destination.pageNumber > 0) return 1;
  const std::vector<VKPDFDestination> *list = VKPDFDestinationList(context);
  if (list == nullptr || VKPDFOutlineItems(context) == nullptr || item->destination.name.empty())
    return 0;
  for (const VKPDFDestination &entry : *list) {
    if (entry.name != item->destination.name) continue;
    if (entry.pageNumber > 0 && entry.pageObject != 0) {
      // The whole destination is taken over, not only the page.
      item->destination = entry;
      return 1;
    }
    // The first entry with the name decides. If it has no page, later entries of the same name are
    // not tried.
    break;
  }
  // A name that matches no destination leaves the item without a page: its
  // trailing digits are no page number. Read as one ("chapter12" as page 12,
  // "2024" as page 1) they send the bookmark to an unrelated page, while an
  // item without a page takes its nearest ancestor's page when bookmarks are
  // made.
  return 0;
}

void VKPDFReadOutlinesAndNames(VKPDFContext *context) {
  if (context == nullptr || context->content == nullptr) return;
  // Either option is enough, as the outline and the named destinations are read together.
  if (!optionOn(context, &VKPDFImportSettings::importHyperlinks) &&
      !optionOn(context, &VKPDFImportSettings::importBookmarks))
    return;
  VKPDFReadOutlines(context);
  VKPDFReadPendingNames(context);
  // Destinations read with the catalog, before the page tree, learn their
  // page numbers now.
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  for (VKPDFDestination &destination : state->destinations) {
    if (destination.pageNumber == 0 && destination.pageObject > 0)
      destination.pageNumber = VKPDFPageIndexForObject(context, destination.pageObject);
  }
}

// ---- Forms

void VKPDFReadAcroForms(VKPDFContext *context) {
  if (!optionOn(context, &VKPDFImportSettings::importForms)) return;
  VKData *refs = context->formRefs;
  if (refs == nullptr) return;
  for (int64_t index = 0; index < refs->count() && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFObjectRef ref = reinterpret_cast<const VKPDFObjectRef *>(refs->bytes())[index];
    // The stream pointer is cleared in the local copy only; the list in the context stays as it
    // is.
    ref.stream = nullptr;
    if (ref.number > 0) VKPDFReadAcroForm(context, &ref);
  }
}

void VKPDFReadFieldList(VKPDFContext *context) {
  VKData *refs = nullptr;
  VKPDFReadObjectRefList(context, &refs, 0);
  if (refs == nullptr) return;
  // Reading the fields moves the read position. It is noted behind the /Fields value and restored
  // at the end, so that the caller's dictionary walk goes on at the next key.
  const int64_t position = VKPDFTell(context);
  for (int64_t index = 0; index < refs->count() && VKPDFAtEnd(context) == 0; ++index) {
    VKPDFObjectRef ref = reinterpret_cast<const VKPDFObjectRef *>(refs->bytes())[index];
    ref.stream = nullptr;
    if (ref.number <= 0) continue;
    // A reference may lead to a field or to an array of fields. With "/Fields 7 0 R" and object 7
    // holding [8 0 R 9 0 R], the fields are 8 and 9. They are collected first and read once the
    // visit is over.
    std::vector<VKPDFObjectRef> fields;
    bool isArray = false;
    VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
      VKPDFNextToken(visiting);
      if (!VKPDFTokenIs(visiting, "[")) return;
      isArray = true;
      while (VKPDFAtEnd(visiting) == 0 && fields.size() < kVKPDFMaxInteractiveEntries) {
        VKPDFNextToken(visiting);
        // The closing bracket, or anything else that does not start a reference, ends the list.
        if (!VKPDFTokenIsNumber(visiting)) break;
        VKPDFObjectRef field;
        VKPDFReadObjectRef(visiting, &field);
        field.stream = nullptr;
        fields.push_back(field);
      }
    });
    if (!isArray) fields.push_back(ref);
    for (VKPDFObjectRef &field : fields) VKPDFReadFormField(context, &field);
  }
  VKPDFSeek(context, position);
  VKReleaseAndNull(&refs);
}

void VKPDFReadAcroForm(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return;
  VKPDFWalkDictionary(context, ref, [state](VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "/Fields")) {
      VKPDFReadFieldList(walking);
    } else if (VKPDFTokenIs(walking, "/SigFlags")) {
      state->signatureFlags = VKPDFReadIntegerValue(walking);
      // The flags are copied to the context as well, so the two values must be kept in step.
      walking->signatureFlags = state->signatureFlags;
    } else if (VKPDFTokenIs(walking, "/DA")) {
      // The form's default appearance and resources are kept, not dropped:
      // a field without an appearance stream draws its value in the font and
      // size they name, as a viewer shows it.
      VKPDFReadTextString(walking, 0, 0);
      VKPDFSetTextOnce(walking, &state->defaultAppearance);
    } else if (VKPDFTokenIs(walking, "/DR") && state->formResources == nullptr) {
      // Only the first /DR is read. Once resources are kept, the key falls through to the branch
      // below and its value is skipped, so the earlier dictionary is not replaced.
      VKPDFReadPageObjectDictionary(walking, &state->formResources);
    } else {
      VKPDFSkipValue(walking);
    }
    return true;
  });
}

void VKPDFReadFormField(VKPDFContext *context, VKPDFObjectRef *ref) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || ref == nullptr) return;
  // Tested before reading, so a field listed twice costs no second read.
  if (state->formFieldNumbers.count(ref->number) != 0) return;
  VKPDFAnnotation field;
  VKPDFReadAnnotation(context, ref, &field);
  // Set after the annotation is read, because the duplicate test and the number index in
  // VKPDFAddFormField rely on it.
  field.objectRef = *ref;
  field.objectRef.stream = nullptr;
  VKPDFAddFormField(context, &field);
}

void VKPDFAddFormField(VKPDFContext *context, VKPDFAnnotation *field) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || VKPDFHasFormField(context, field)) return;
  if (state->formFields.size() >= kVKPDFMaxInteractiveEntries) {
    VKPDFReportInteractiveLimit(context, "Too many form fields");
    return;
  }
  state->formFieldNumbers.insert(field->objectRef.number);
  // The kids are entered before the field is moved away, with the position it is about to take. A
  // kid claimed by two fields stays with the first, since emplace does not overwrite.
  for (const VKPDFObjectRef &kid : field->kids)
    state->fieldOfKid.emplace(kid.number, state->formFields.size());
  // The caller's annotation is moved from and should not be read afterwards. A duplicate or a
  // field over the limit returns earlier and is left intact.
  state->formFields.push_back(std::move(*field));
}

int32_t VKPDFHasFormField(VKPDFContext *context, const VKPDFAnnotation *field) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  return state != nullptr && state->formFieldNumbers.count(field->objectRef.number) != 0 ? 1 : 0;
}

const VKPDFAnnotation *VKPDFFindParentField(VKPDFContext *context,
                                            const VKPDFAnnotation *annotation) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr || state->formFields.empty()) return nullptr;
  // Goes up one level only, from a kid to the field that lists it. The result points into the
  // field vector and is good until fields are added or freed.
  auto found = state->fieldOfKid.find(annotation->objectRef.number);
  return found != state->fieldOfKid.end() ? &state->formFields[found->second] : nullptr;
}

void VKPDFInheritFieldValues(VKPDFContext *context, const VKPDFObjectRef *ref,
                             VKPDFAnnotation *annotation) {
  // The reference is set first because the parent is looked up by its number.
  annotation->objectRef = *ref;
  annotation->objectRef.stream = nullptr;
  const VKPDFAnnotation *parent = VKPDFFindParentField(context, annotation);
  if (parent == nullptr || parent == annotation) return;
  // The type is taken from the parent outright, while the flags are joined, so a widget can add
  // flags but not clear one its parent has set.
  annotation->fieldType = parent->fieldType;
  annotation->fieldFlags |= parent->fieldFlags;
  auto inherit = [](std::u16string *text, const std::u16string &from) {
    // A text the widget has itself wins; only an empty one is filled from the parent.
    if (text->empty()) *text = from;
  };
  // The parent's title goes into a field of its own, which leaves the widget's title untouched.
  inherit(&annotation->inheritedName, parent->title);
  inherit(&annotation->defaultValue, parent->defaultValue);
  inherit(&annotation->value, parent->value);
  inherit(&annotation->tooltip, parent->tooltip);
  inherit(&annotation->mappingName, parent->mappingName);
  inherit(&annotation->defaultStyle, parent->defaultStyle);
  // The field's default appearance too, for the widget that draws its value.
  inherit(&annotation->defaultAppearance, parent->defaultAppearance);
  if ((parent->flags & kVKPDFAnnotHasDefaultValue) != 0)
    annotation->flags |= kVKPDFAnnotHasDefaultValue;
  // A quadding of 0 counts as not given.
  if (annotation->quadding == 0) annotation->quadding = parent->quadding;
}

const std::vector<VKPDFAnnotation> *VKPDFFormFields(VKPDFContext *context) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  return state != nullptr && !state->formFields.empty() ? &state->formFields : nullptr;
}

void VKPDFFreeFieldList(VKPDFContext *context) {
  VKPDFInteractiveState *state = VKPDFInteractive(context);
  if (state == nullptr) return;
  // The three containers go together: the kid map holds positions in the field vector, and the
  // number set would make the same fields look already read. Other form values in the state are
  // kept.
  state->formFields.clear();
  state->formFieldNumbers.clear();
  state->fieldOfKid.clear();
}
