#include "engine/readers/publisher/library/OLECatalog.h"

#include "engine/readers/publisher/library/MSP_CharacterTables.h"
#include "engine/readers/publisher/library/MSP_VKDictionary.h"
#include "engine/readers/publisher/library/MSP_VKString.h"

int OLEDirectoryEntry::nameLength() const {
  int length = 0;
  while (length < 32 && (bytes[2 * length] != 0 || bytes[2 * length + 1] != 0)) ++length;
  return length;
}

void OLEDirectoryEntry::nameBytes(char out[33]) const {
  const int length = nameLength();
  for (int i = 0; i < length; ++i) out[i] = static_cast<char>(bytes[2 * i]);
  out[length] = 0;
}

OLECatalog::OLECatalog(const OLEDirectoryEntry &entry)
    : entry_(entry), children_(new MSP_VKDictionary()) {
  char name[33];
  entry_.nameBytes(name);
  name_ = new MSP_VKString(reinterpret_cast<const uint8_t *>(name), entry_.nameLength());
}

OLECatalog::~OLECatalog() {
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&children_);
}

bool OLECatalog::addChild(OLECatalog *child) {
  if (child == nullptr) return false;
  int present = 0;
  children_->findBytes(child->name()->characters(), child->name()->length(), &present);
  if (present) return false;
  children_->setObject(child->name()->characters(), child);
  return true;
}

int64_t OLECatalog::childCount() const { return children_->count(); }

OLECatalog *OLECatalog::childAt(int64_t i) const {
  return static_cast<OLECatalog *>(children_->objectAt(i));
}

OLECatalog *OLECatalog::find(const char *path) const {
  if (path == nullptr) return nullptr;
  const OLECatalog *catalog = this;
  const char *rest = path;
  for (;;) {
    const int64_t length = MSP_CStringLength(rest);
    int64_t k = 0;
    while (k < length && rest[k] != '/') ++k;
    int present = 0;
    const int64_t i = catalog->children_->findBytes(rest, k, &present);
    if (!present) return nullptr;
    auto *found = static_cast<OLECatalog *>(catalog->children_->objectAt(i));
    if (k == length) return found;
    catalog = found;
    rest += k + 1;
  }
}
