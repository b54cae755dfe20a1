/*
 * Fills an ink's name and second name from comma-separated text. setNamesFromString turns an
 * object into characters and setNames splits them; the ink's own inherited text takes the name,
 * while the second name is a separate retained string.
 */
#include "engine/readers/publisher/model/MSP_VKInk.h"

#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"

MSPubInk::MSPubInk(int16_t index, const VKString *name) : MSP_VKInk(index) {
  if (name != nullptr) appendString(name);
}

MSPubInk::~MSPubInk() { VKReleaseAndNull(&secondName_); }

void MSPubInk::setSecondName(VKString *name) {
  VKString *old = secondName_;
  secondName_ = name;
  // Retained before the old one is released, so that setting the same string again cannot free it.
  if (secondName_ != nullptr) secondName_->retain();
  if (old != nullptr) old->release();
}

void MSPubInk::setNamesFromString(const VKObject *name) {
  if (const auto *text = dynamic_cast<const VKString *>(name)) {
    setNames(text->cString());
  } else if (const auto *data = dynamic_cast<const VKData *>(name)) {
    // setNames reads up to a zero byte but the block only has a length, so a temporary string
    // supplies the ending.
    auto *bytes = new VKString(reinterpret_cast<const char *>(data->bytes()), data->length());
    setNames(bytes->cString());
    bytes->release();
  }
}

void MSPubInk::setNames(const char *text) {
  clear();
  if (text == nullptr) return;
  std::vector<std::string> items;
  std::string item;
  for (const char *c = text;; ++c) {
    if (*c == ',' || *c == 0) {
      if (!item.empty()) items.push_back(item);
      item.clear();
      if (*c == 0) break;
    } else {
      item.push_back(*c);
    }
  }
  // "a,,b,c" gives a, b, c: the name is c and the second name b. Only this case changes the second
  // name; with one item or any other count an earlier one stays.
  if (items.size() == 3) {
    appendCString(items[2].c_str());
    auto *second = new VKString(items[1].c_str());
    setSecondName(second);
    second->release();
  } else if (items.size() == 1) {
    appendCString(items[0].c_str());
  }
}
