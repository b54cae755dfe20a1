/*
 * Turns the system's printer list into VKPrinterInfo records, reading model, colour and screen
 * facts from each printer's PPD text. VKBuildPrinterList runs buildPrinterList through a once
 * flag; that fills each record from the platform entry, passes it to VKReadPrinterDescription and
 * then replaces what is still empty or zero with defaults. The PPD reader scans for known keys,
 * cuts each value to a maximum length and stores it by key. The finished list is kept in a
 * process-wide pointer that stays null when the platform gives no list.
 */
#include "engine/model/classes/VKPrinterInfo.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/model/defaults/VKAppRegion.h"
#include "platform/print/PrintServices.h"

namespace {

// Counted in bytes and applied before the quotes go, so a quoted value that was cut keeps at most
// 1022 bytes.
constexpr size_t kMaxValueLength = 1024;

// Changes A to Z only and ignores the locale, so bytes of UTF-8 sequences pass through unchanged.
char asciiLower(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                              : character;
}

bool hasPrefixIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t index = 0; index < prefix.size(); ++index) {
    if (asciiLower(text[index]) != asciiLower(prefix[index])) return false;
  }
  return true;
}

// Cuts at most kMaxValueLength bytes, never inside a UTF-8 sequence.
std::string_view cutValue(std::string_view value) {
  if (value.size() <= kMaxValueLength) return value;
  // The byte at this index is the first one dropped; it exists because the value is longer than
  // the limit. A continuation byte there means the cut would split a sequence.
  size_t length = kMaxValueLength;
  while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) --length;
  return value.substr(0, length);
}

// PPD text values are quoted: the first and the last character go.
std::string_view strip(std::string_view value) {
  // A value too short to hold two quotes becomes empty, which also keeps the size below from
  // wrapping round.
  if (value.size() < 2) return {};
  return value.substr(1, value.size() - 2);
}

std::string text(std::string_view value) { return std::string(value); }

// Copies first because strtod needs a terminating zero, which a view does not have. Text without a
// number gives 0.
double number(std::string_view value) { return std::strtod(text(value).c_str(), nullptr); }

enum class Key {
  ModelName,
  ShortNickName,
  NickName,
  ColorDevice,
  DefaultColorSpace,
  LanguageLevel,
  ScreenFrequency,
  ScreenAngle,
  DefaultBlackScreen,
  BlackScreenAngle,
  BlackScreenFrequency,
};

struct KeyPrefix {
  const char *prefix;
  Key key;
};

// Tested in this order at every "*".
constexpr KeyPrefix kKeys[] = {
    {"*ModelName: ", Key::ModelName},
    {"*ShortNickName: ", Key::ShortNickName},
    {"*NickName: ", Key::NickName},
    {"*ColorDevice: ", Key::ColorDevice},
    {"*DefaultColorSpace: ", Key::DefaultColorSpace},
    {"*LanguageLevel: ", Key::LanguageLevel},
    {"*ScreenFreq: ", Key::ScreenFrequency},
    {"*ScreenAngle: ", Key::ScreenAngle},
    {"*DefaultColorSep: ProcessBlack.", Key::DefaultBlackScreen},
    {"*ColorSepScreenAngle ProcessBlack.", Key::BlackScreenAngle},
    {"*ColorSepScreenFreq ProcessBlack.", Key::BlackScreenFrequency},
};

std::unique_ptr<std::vector<VKPrinterInfo>> printerList;
std::once_flag printerListOnce;

void buildPrinterList() {
  std::optional<std::vector<ardix::platform::PrinterEntry>> printers =
      ardix::platform::ListPrinters();
  // The once flag counts this as done, so later calls return null too and do not ask again.
  if (!printers) return;
  auto list = std::make_unique<std::vector<VKPrinterInfo>>();
  list->reserve(printers->size());
  const VKPaperSize defaultPaper = VKAppDefaultPaperSize();
  for (const ardix::platform::PrinterEntry &printer : *printers) {
    VKPrinterInfo info;
    info.name = text(cutValue(printer.name));
    if (printer.isDefault) {
      info.paperName = text(cutValue(printer.defaultPaperName));
      info.paperWidth = printer.defaultPaperWidth;
      info.paperHeight = printer.defaultPaperHeight;
    }
    for (const std::string &paper : printer.paperNames)
      info.paperNames.push_back(text(cutValue(paper)));
    VKReadPrinterDescription(printer.ppd, &info);
    // The fallbacks follow the PPD reader because it may still supply the model name. Printers
    // other than the default one have no paper yet and take the application's size here.
    if (info.name.empty()) info.name = "Default";
    if (info.modelName.empty()) info.modelName = "Default";
    if (info.paperName.empty()) info.paperName = "Default";
    if (info.paperWidth == 0) info.paperWidth = defaultPaper.width;
    if (info.paperHeight == 0) info.paperHeight = defaultPaper.height;
    list->push_back(std::move(info));
  }
  // Published only when complete, so an exception part way leaves the pointer null and the next
  // call builds again.
  printerList = std::move(list);
}

}  // namespace

const std::vector<VKPrinterInfo> *VKBuildPrinterList() {
  std::call_once(printerListOnce, buildPrinterList);
  return printerList.get();
}

std::string VKFormatPrinterScreen(std::string_view value) {
  std::string formatted;
  bool afterDigit = false;
  bool atStart = true;
  // Without a "/" find gives npos and substr then takes the whole text.
  for (const char character : value.substr(0, value.find('/'))) {
    if (character >= '0' && character <= '9') {
      formatted += character;
      afterDigit = true;
    } else {
      // For "60lpi" the blank goes in at "l", after the 0; "p" and "i" follow a non-digit and get
      // none.
      if (afterDigit || atStart) formatted += ' ';
      afterDigit = false;
      if (character == '.') {
        formatted += " / ";
      } else {
        formatted += character;
      }
    }
    atStart = false;
  }
  return formatted;
}

void VKReadPrinterDescription(std::string_view ppd, VKPrinterInfo *info) {
  if (info == nullptr) return;
  std::string modelName;
  std::string shortNickName;
  std::string nickName;
  size_t position = 0;
  while ((position = ppd.find('*', position)) != std::string_view::npos) {
    const std::string_view rest = ppd.substr(position);
    const KeyPrefix *match = nullptr;
    for (const KeyPrefix &entry : kKeys) {
      if (hasPrefixIgnoringCase(rest, entry.prefix)) {
        match = &entry;
        break;
      }
    }
    if (match == nullptr) {
      // Steps over this one "*" only, so a key later on the same line is still found.
      ++position;
      continue;
    }
    const size_t start = position + std::char_traits<char>::length(match->prefix);
    size_t end = ppd.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = ppd.size();
    const std::string_view value = cutValue(ppd.substr(start, end - start));
    // Continues after the kept value, so a "*" inside it is not taken for a key. The tail of a cut
    // value is scanned.
    position = start + value.size();
    switch (match->key) {
      case Key::ModelName:
        modelName = text(strip(value));
        break;
      case Key::ShortNickName:
        shortNickName = text(strip(value));
        break;
      case Key::NickName:
        nickName = text(strip(value));
        break;
      case Key::ColorDevice:
        // The key ignores case but the value must match exactly: "True" with a trailing blank
        // gives 0.
        info->colorDevice = value == "True" ? 1 : 0;
        break;
      case Key::DefaultColorSpace:
        if (value == "Gray") {
          info->defaultColorSpace = kVKPrinterColorSpaceGray;
        } else if (value == "RGB") {
          info->defaultColorSpace = kVKPrinterColorSpaceRGB;
        } else if (value == "CMYK" || value == "CMY") {
          info->defaultColorSpace = kVKPrinterColorSpaceCMYK;
        }
        break;
      case Key::LanguageLevel: {
        const long level = std::strtol(text(strip(value)).c_str(), nullptr, 10);
        // Level "1" becomes 2 and "4" becomes 3; text without a number parses as 0 and so also
        // gives 2.
        info->languageLevel = level < 2 ? 2 : level > 3 ? 3 : static_cast<int32_t>(level);
        break;
      }
      case Key::ScreenFrequency:
        info->screenFrequency = number(strip(value));
        break;
      case Key::ScreenAngle:
        info->screenAngle = number(strip(value));
        break;
      case Key::DefaultBlackScreen:
        info->defaultBlackScreen = VKFormatPrinterScreen(value);
        break;
      // Not stored; matching it only moves the scan past the value.
      case Key::BlackScreenAngle:
        break;
      case Key::BlackScreenFrequency:
        info->blackScreens.push_back(VKFormatPrinterScreen(value));
        break;
    }
  }
  // Chosen after the scan so that the order of the keys in the PPD does not matter. With all three
  // empty, info keeps the model name it had.
  if (!modelName.empty()) {
    info->modelName = modelName;
  } else if (!shortNickName.empty()) {
    info->modelName = shortNickName;
  } else if (!nickName.empty()) {
    info->modelName = nickName;
  }
}
