/*
 * Splits a path held as text, without touching the file system. The constructor stores the path
 * and derives the name from it once; the extension and the base name are worked out at each call.
 */
#include "engine/readers/publisher/library/MSP_VKUrl.h"

#include "engine/foundation/strings/VKString.h"

MSP_VKUrl::MSP_VKUrl(const char *path)
    : path_(new VKString(path != nullptr ? path : "")), name_(new VKString("")) {
  fromPath_ = path != nullptr;
  deriveName();
}

MSP_VKUrl::~MSP_VKUrl() {
  VKReleaseAndNull(&path_);
  VKReleaseAndNull(&name_);
}

void MSP_VKUrl::deriveName() {
  const char *text = path_->cString();
  int64_t end = path_->length();
  // A path ending in "/" is named by the component before that "/".
  if (end > 1 && text[end - 1] == '/') --end;
  // "a/b/" is named "b", while "/" alone keeps its slash and gives an empty name.
  int64_t start = end;
  while (start > 0 && text[start - 1] != '/') --start;
  name_->clear();
  name_->appendBytes(text + start, end - start);
}

VKString *MSP_VKUrl::extension() const {
  const char *text = path_->cString();
  for (int64_t i = path_->length() - 1; i >= 0; --i) {
    if (text[i] == '.')
      return new VKString(text + i, path_->length() - i);
  }
  return nullptr;
}

VKString *MSP_VKUrl::baseName() const {
  const char *text = name_->cString();
  int64_t dot = -1;
  for (int64_t i = name_->length() - 1; i >= 0 && dot < 0; --i) {
    if (text[i] == '.') dot = i;
  }
  // "a.b.c" gives "a.b"; ".pub" has its point at 0 and stays whole.
  const int64_t length = dot > 0 ? dot : name_->length();
  return new VKString(text, length);
}
