#pragma once

// Font files from the installed Debian font packages that the font tests
// place into temporary folders, and fc-scan's answers about them to compare
// with. Tests skip when a file or the tool is missing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace ardix::testing {

// TrueType (fonts-dejavu-core).
inline const char *kTrueTypeFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// OpenType with CFF outlines, and the same font as Type 1 (fonts-urw-base35).
inline const char *kOpenTypeCFFFontFile = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
inline const char *kType1FontFile = "/usr/share/fonts/type1/urw-base35/C059-Roman.t1";
// A TrueType collection of two fonts (fonts-wqy-microhei).
inline const char *kTrueTypeCollectionFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Copies a font file to the destination, making its folders.
inline void placeFontFile(const char *source, const std::filesystem::path &destination) {
  std::filesystem::create_directories(destination.parent_path());
  std::filesystem::copy_file(source, destination,
                             std::filesystem::copy_options::overwrite_existing);
}

// Writes a one-glyph bitmap font (BDF) to the path.
inline void writeBitmapFont(const std::filesystem::path &path) {
  std::filesystem::create_directories(path.parent_path());
  std::FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  std::fputs(
      "STARTFONT 2.1\nFONT -misc-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
      "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\n"
      "FONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\n"
      "DWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n",
      file);
  std::fclose(file);
}

// The Type 1 program of kType1FontFile as a subset made for a TeX page holds
// it: without a glyph named "space" (renamed in the encrypted part, so that
// no character reaches it). With a family, the family name (four letters,
// as "C059") becomes it, so that no installed family stands for the font.
// Empty when the file is missing or not as expected.
inline std::vector<uint8_t> type1ProgramWithoutSpace(std::string_view family = {}) {
  std::ifstream file(kType1FontFile, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
  auto find = [](const std::vector<uint8_t> &in, std::string_view what, size_t from = 0) {
    const auto at = std::search(in.begin() + static_cast<std::ptrdiff_t>(std::min(from, in.size())),
                                in.end(), what.begin(), what.end());
    return at == in.end() ? std::string_view::npos : static_cast<size_t>(at - in.begin());
  };
  if (!family.empty()) {
    const size_t name = find(bytes, "/FamilyName (C059)");
    if (family.size() != 4 || name == std::string_view::npos) return {};
    std::copy(family.begin(), family.end(), bytes.begin() + static_cast<std::ptrdiff_t>(name) + 13);
  }
  size_t start = find(bytes, "eexec");
  if (start == std::string_view::npos) return {};
  start += 5;
  while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n')) ++start;
  // The key that starts a Type 1 program's eexec encryption.
  constexpr uint16_t kEexecKey = 55665;
  std::vector<uint8_t> plain;
  uint16_t key = kEexecKey;
  for (size_t index = start; index < bytes.size(); ++index) {
    const uint8_t cipher = bytes[index];
    plain.push_back(static_cast<uint8_t>(cipher ^ (key >> 8)));
    key = static_cast<uint16_t>((cipher + key) * 52845u + 22719u);
  }
  const size_t space = find(plain, "/space ");
  size_t end = find(plain, "closefile");
  if (space == std::string_view::npos || end == std::string_view::npos) return {};
  // The encryption ends after "closefile" and the white space after it.
  end = std::min(end + 10, plain.size());
  plain[space + 5] = 'X';
  key = kEexecKey;
  for (size_t index = 0; index < end; ++index) {
    const uint8_t cipher = static_cast<uint8_t>(plain[index] ^ (key >> 8));
    bytes[start + index] = cipher;
    key = static_cast<uint16_t>((cipher + key) * 52845u + 22719u);
  }
  return bytes;
}

// fc-scan's PostScript names of the faces in the file, in its order.
inline std::vector<std::string> fcScanPostScriptNames(const std::string &path) {
  std::vector<std::string> names;
  std::string command = "fc-scan --format '%{postscriptname}\\n' '" + path + "' 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    names.push_back(name);
  }
  pclose(pipe);
  return names;
}

inline bool fcScanAvailable() { return std::system("fc-scan --version >/dev/null 2>&1") == 0; }

}  // namespace ardix::testing

// Skips the current test when a font file is not installed.
#define ARDIX_REQUIRE_FONT_FILE(path)                        \
  do {                                                       \
    if (!std::filesystem::exists(path)) {                    \
      GTEST_SKIP() << "font file not installed: " << (path); \
    }                                                        \
  } while (0)
