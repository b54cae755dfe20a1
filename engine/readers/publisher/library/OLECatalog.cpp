/*
 * Keeps a compound file's entries as a tree and finds them by path. Each node copies its directory
 * entry and derives its name once. addChild keeps names unique among the children of a node, so a
 * lookup has at most one answer, and find descends by one childNamed search per path component.
 */
#include "engine/readers/publisher/library/OLECatalog.h"

#include <cstring>

#include "engine/foundation/containers/VKArray.h"

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"

int OLEDirectoryEntry::nameLength() const {
  int length = 0;
  while (length < 32 && (bytes[2 * length] != 0 || bytes[2 * length + 1] != 0)) ++length;
  return length;
}

void OLEDirectoryEntry::nameBytes(char out[33]) const {
  const int length = nameLength();
  // The units are little-endian, so the low byte is the first of each pair.
  for (int i = 0; i < length; ++i) out[i] = static_cast<char>(bytes[2 * i]);
  out[length] = 0;
}

VKString *OLECatalog::entryName(const OLEDirectoryEntry &entry) {
  char name[33];
  entry.nameBytes(name);
  return new VKString(name, entry.nameLength());
}

OLECatalog::OLECatalog(const OLEDirectoryEntry &entry)
    : name_(entryName(entry)), entry_(entry), children_(new VKArray()) {}

OLECatalog::~OLECatalog() {
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&children_);
}

bool OLECatalog::addChild(OLECatalog *child) {
  if (child == nullptr) return false;
  if (childNamed(child->name()->cString(), child->name()->length()) != nullptr) return false;
  // The caller still has its own reference and must release it, whether or not the child was
  // added.
  children_->addObject(child);
  return true;
}

int64_t OLECatalog::childCount() const { return children_->count(); }

OLECatalog *OLECatalog::childAt(int64_t i) const {
  return static_cast<OLECatalog *>(children_->objectAtIndex(i));
}

OLECatalog *OLECatalog::find(const char *path) const {
  if (path == nullptr) return nullptr;
  const OLECatalog *catalog = this;
  const char *rest = path;
  for (;;) {
    const int64_t length = VKStrLength64(rest);
    // For "a/b" the first round looks up one byte, "a", and the second goes on with "b" among its
    // children. The name of the starting node is not part of the path.
    int64_t k = 0;
    while (k < length && rest[k] != '/') ++k;
    OLECatalog *found = catalog->childNamed(rest, k);
    if (found == nullptr) return nullptr;
    if (k == length) return found;
    catalog = found;
    rest += k + 1;
  }
}

OLECatalog *OLECatalog::childNamed(const char *name, int64_t length) const {
  for (int64_t i = 0; i < children_->count(); ++i) {
    OLECatalog *child = childAt(i);
    const VKString *childName = child->name();
    // With equal lengths checked first, "Content" does not match "Contents", and memcmp stays
    // within both names.
    if (childName->length() == length &&
        std::memcmp(childName->cString(), name, static_cast<size_t>(length)) == 0)
      return child;
  }
  return nullptr;
}
