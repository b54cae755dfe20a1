#pragma once

// PDF files of right-to-left text drawn as producers draw it, and the texts
// of the stories read from them, for the tests of text reconstruction. Used
// by the tests only.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "engine/pdf/file/document/testing/VKPDFTestFiles.h"

namespace ardix::testing {

// In the files' font F1 the codes of "@" and "A" to "V" show a space (278
// units wide) and Hebrew letters from alef (550 units wide); "w" shows the
// vowel point qamats, without width. F2 is Helvetica. The producer is one
// outside table recognition.
inline std::string rightToLeftPdf(const std::string &content) {
  static const char *const kGlyphNames[] = {
      "uni05D0", "uni05D1", "uni05D2", "uni05D3", "uni05D4", "uni05D5", "uni05D6", "uni05D7",
      "uni05D8", "uni05D9", "uni05DB", "uni05DC", "uni05DE", "uni05E0", "uni05E1", "uni05E2",
      "uni05E4", "uni05E6", "uni05E7", "uni05E8", "uni05E9", "uni05EA"};
  std::string differences = "[64 /space";
  for (const char *name : kGlyphNames) differences += std::string(" /") + name;
  differences += " 119 /uni05B8]";
  std::string widths = "[278";
  for (size_t index = 0; index < std::size(kGlyphNames); ++index) widths += " 550";
  for (int code = 87; code < 119; ++code) widths += " 0";
  widths += " 0]";
  PDFBuilder builder;
  builder.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.addObject(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                    "/F1 5 0 R /F2 6 0 R >> >> /Contents 4 0 R >>");
  builder.addObject(4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                           "\nendstream");
  builder.addObject(5,
                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 64 /LastChar "
                    "119 /Widths " +
                        widths +
                        " /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding "
                        "/Differences " +
                        differences + " >> >>");
  builder.addObject(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  builder.addObject(7, "<< /Producer (cairo 1.16.0 \\(https://cairographics.org\\)) >>");
  builder.endRevision(" /Info 7 0 R");
  return builder.text();
}

// The width in points at 10 points of a code of F1.
inline double rightToLeftWidth(char code) {
  if (code == '@') return 2.78;
  if (code == 'w') return 0;
  return 5.5;
}

// The Hebrew text the codes of F1 stand for.
inline std::u16string rightToLeftText(const std::string &codes) {
  std::u16string text;
  for (char code : codes) {
    if (code == '@') {
      text += u' ';
    } else if (code == 'w') {
      text += u'\u05B8';
    } else if (code >= 'A' && code <= 'V') {
      static const char16_t kLetters[] =
          u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC\u05DE\u05E0"
          u"\u05E1\u05E2\u05E4\u05E6\u05E7\u05E8\u05E9\u05EA";
      text += kLetters[code - 'A'];
    } else {
      text += static_cast<char16_t>(code);
    }
  }
  return text;
}

// A TJ array that draws the codes of F1 at 10 points leftwards in reading
// order, each glyph just left of the one before.
inline std::string leftwardsArray(const std::string &codes) {
  std::ostringstream array;
  array << '[';
  for (size_t index = 0; index < codes.size(); ++index) {
    array << '(' << codes[index] << ')';
    if (index + 1 < codes.size()) {
      const double step = rightToLeftWidth(codes[index]) + rightToLeftWidth(codes[index + 1]);
      array << ' ' << step * 100 << ' ';
    }
  }
  array << "] TJ";
  return array.str();
}

// The texts of the document's stories without their returns, sorted.
inline std::vector<std::u16string> sortedStoryTexts(const VKDocumentDataRec *data) {
  std::vector<std::u16string> texts;
  for (int64_t index = 0; data->stories != nullptr && index < data->stories->count(); ++index) {
    const auto *story = static_cast<const VKStory *>(data->stories->objectAtIndex(index));
    const VKData *text = story != nullptr ? story->record.text.get() : nullptr;
    if (text == nullptr) continue;
    const auto *units = reinterpret_cast<const char16_t *>(text->bytes());
    std::u16string words(units, units + text->count());
    words.erase(std::remove(words.begin(), words.end(), u'\r'), words.end());
    texts.push_back(words);
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace ardix::testing
