/*
 * Writes an AttributedString out as RTF, HTML or a DOCX package. The three writers go the same
 * way: forEachParagraph cuts the text at its paragraph ends, alignmentAt gives the paragraph's
 * alignment, enumerateRuns walks the runs inside it, lookOf reduces each run's attributes to what
 * the formats can show, and forEachPiece separates tabs and line breaks from plain characters,
 * which are then escaped for the format. RTF collects its body before its header because the font
 * and colour tables are filled on the way. DOCX wraps its XML parts in an uncompressed zip built
 * in memory.
 */
#include "platform/text/AttributedTextWriters.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "platform/UTF8.h"
#include "platform/text/Font.h"

namespace ardix::platform {

namespace {

// What the writers keep of a run.
struct RunLook {
  // Empty when the run has no font. The RTF writer then puts a default name in its place, while
  // the other two write no family.
  std::string family;
  // In points; 12 stays in force when there is no font or its size is not above zero.
  double size = 12;
  bool bold = false;
  bool italic = false;
  // Without a value no colour is written, and the reader's own default applies.
  std::optional<CanvasColor> color;
  bool underline = false;
  bool strike = false;
};

RunLook lookOf(const TextAttributes &attributes) {
  RunLook look;
  if (auto font = FontAttribute(attributes)) {
    look.family = font->familyName();
    if (font->pointSize() > 0) look.size = font->pointSize();
    look.bold = font->isBold();
    look.italic = font->isItalic();
  }
  look.color = ColorAttribute(attributes, NSForegroundColorAttributeName);
  // Any style number other than 0 counts as underlined, so the different kinds of line all end up
  // as a single one.
  look.underline = NumberAttribute(attributes, NSUnderlineStyleAttributeName).value_or(0) != 0;
  look.strike = NumberAttribute(attributes, NSStrikethroughStyleAttributeName).value_or(0) != 0;
  return look;
}

TextAlignment alignmentAt(const AttributedString &text, size_t index) {
  // For an empty paragraph the index is that of its end mark, whose style then decides the
  // alignment.
  if (index >= text.length()) return TextAlignment::natural;
  auto style = ParagraphStyleAttribute(text.attributes(index));
  return style ? style->alignment : TextAlignment::natural;
}

// Clamping before the rounding keeps the result within 0 to 255, so hexColor always gets two
// digits per channel. A value of 0.5 gives 127.5, which rounds to 128.
int channel(double value) {
  return static_cast<int>(std::lround(std::clamp(FiniteOr(value), 0.0, 1.0) * 255));
}

std::string hexColor(const CanvasColor &color) {
  // Six digits and the terminating zero fit in the eight bytes. Alpha is left out: red 1, green
  // 0.5, blue 0 gives FF8000.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", channel(color.red), channel(color.green),
                channel(color.blue));
  return buffer;
}

// A piece of a paragraph: plain characters, a tab or a line break.
enum class Piece { text, tab, lineBreak };

Piece pieceOf(char16_t unit) {
  if (unit == u'\t') return Piece::tab;
  // The line separator, vertical tab and form feed break a line without ending the paragraph.
  if (unit == 0x2028 || unit == 0x0B || unit == 0x0C) return Piece::lineBreak;
  return Piece::text;
}

// Characters the writers leave out: empty markers and zero-width spaces.
bool isDropped(char16_t unit) { return unit == 0xFEFF || unit == 0x200B; }

// Calls visit(paragraph range without its end) for each paragraph.
template <typename Visit>
void forEachParagraph(const AttributedString &text, Visit visit) {
  const std::u16string &units = text.string();
  size_t start = 0;
  for (size_t index = 0; index < units.size(); ++index) {
    if (!IsParagraphSeparator(units[index])) continue;
    visit(TextRange{start, index - start});
    // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty paragraph.
    // In "a", CR, LF, LF, "b" the ranges are 0+1, 3+0 and 4+1.
    if (units[index] == u'\r' && index + 1 < units.size() && units[index + 1] == u'\n') ++index;
    start = index + 1;
  }
  // Text after the last end mark is a paragraph of its own. If the text ends with a mark nothing
  // more is visited, and an empty text has no visit at all.
  if (start < units.size()) visit(TextRange{start, units.size() - start});
}

void appendUTF8(std::string &out, char32_t code) { AppendUTF8(out, code); }

// XML text of UTF-16 units with &, <, > and " escaped; characters XML does
// not allow are left out.
std::string xmlText(std::u16string_view units) {
  std::string out;
  for (size_t index = 0; index < units.size(); ++index) {
    char32_t code = units[index];
    if (code >= 0xD800 && code <= 0xDBFF && index + 1 < units.size() &&
        units[index + 1] >= 0xDC00 && units[index + 1] <= 0xDFFF) {
      // Joins the two halves of a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The index then moves past the second half so that it is not taken for a lone one.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[index + 1] - 0xDC00);
      ++index;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      // A half without its partner has no valid UTF-8 form, so the replacement character takes its
      // place.
      code = 0xFFFD;
    }
    if (isDropped(static_cast<char16_t>(code))) continue;
    // Tab, LF and CR are the only characters below 0x20 that XML 1.0 permits.
    if (code < 0x20 && code != 9 && code != 10 && code != 13) continue;
    if (code == 0xFFFE || code == 0xFFFF) continue;
    switch (code) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      // Needed because the result also goes into attribute values in double quotes, such as the
      // font names of the DOCX writer.
      case '"':
        out += "&quot;";
        break;
      default:
        appendUTF8(out, code);
    }
  }
  return out;
}

// Splits a run into its pieces: visit(kind, characters).
template <typename Visit>
void forEachPiece(std::u16string_view units, Visit visit) {
  // Marks where the pending plain text begins. Each tab or break first hands over the text before
  // it, if there is any, and then itself, so "a", tab, tab, "b" gives four visits and never an
  // empty one.
  size_t start = 0;
  for (size_t index = 0; index < units.size(); ++index) {
    const Piece kind = pieceOf(units[index]);
    if (kind == Piece::text) continue;
    if (index > start) visit(Piece::text, units.substr(start, index - start));
    visit(kind, units.substr(index, 1));
    start = index + 1;
  }
  if (start < units.size()) visit(Piece::text, units.substr(start));
}

// ---- RTF

std::string rtfText(std::u16string_view units) {
  std::string out;
  for (char16_t unit : units) {
    if (isDropped(unit)) continue;
    // Backslash and braces are RTF's own syntax and need a backslash in front to stand for
    // themselves.
    if (unit == '\\' || unit == '{' || unit == '}') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit >= 0x20 && unit < 0x80) {
      out += static_cast<char>(unit);
    } else if (unit < 0x20) {
      // Tabs and line breaks have been taken out by forEachPiece before the text gets here, so
      // other control characters are what is dropped.
      continue;
    } else {
      // RTF takes the number as a signed 16-bit value, so units from 0x8000 up come out negative:
      // 0xFFFD is written as -3. A character above U+FFFF becomes two such numbers, one for each
      // surrogate. The question mark is the substitute for readers that do not know the control
      // word.
      out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + " ?";
    }
  }
  return out;
}

std::string rtfName(const std::string &name) {
  std::string out;
  // The unsigned type makes the comparison with 0x80 work where plain char is signed.
  for (unsigned char c : name) {
    // A semicolon ends an entry of the font table, so it cannot be part of a name. The other
    // characters here would be read as syntax or are control characters.
    if (c == '\\' || c == '{' || c == '}' || c == ';' || c < 0x20) continue;
    if (c >= 0x80) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\'%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// ---- Zip (stored entries)

void put16(std::vector<uint8_t> &out, uint32_t value) {
  // Zip fields are little-endian, so the low byte goes first; bits above the sixteenth are lost.
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t> &out, uint32_t value) {
  // The low half goes first as well, so 0x04034b50 becomes the bytes 50 4B 03 04.
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Writes each entry as a local header, its name and its data, and builds the matching directory
// record alongside, since the directory has to follow all the entries. Sizes and offsets are held
// in 32 bits and the entry count in 16, so the archive must stay within those limits.
std::vector<uint8_t> storedZip(const std::vector<std::pair<std::string, std::string>> &entries) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const auto &[name, data] : entries) {
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    // Taken before the header is written, because the directory record must point at the header's
    // first byte.
    const auto offset = static_cast<uint32_t>(out.size());
    const auto size = static_cast<uint32_t>(data.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0x0800);  // UTF-8 names
    put16(out, 0);       // stored
    put16(out, 0);
    // The date packs year since 1980, month and day: 0, 1 and 1 give 1 * 32 + 1 = 0x21. As it is
    // constant, the same input gives the same bytes.
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    // Compressed and original size, in that order; they are equal because the data is stored as it
    // is.
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), data.begin(), data.end());

    // The directory record repeats the fields of the local header and must agree with them. The
    // zeros after the name length stand for no extra field, no comment, the first disk and no file
    // attributes.
    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0x0800);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<uint32_t>(name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory.insert(directory.end(), name.begin(), name.end());
  }
  // Read before the directory is appended, as the end record needs the place where the directory
  // starts.
  const auto directoryOffset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count is written twice, once for this disk and once for the whole archive, which are the
  // same here.
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);
  return out;
}

std::string sizeText(double points) {
  char buffer[32];
  // Rounds to hundredths, and %g then drops trailing zeros: 12 stays "12" and 10.456 becomes
  // "10.46".
  std::snprintf(buffer, sizeof buffer, "%g", std::round(FiniteOr(points, 12) * 100) / 100);
  return buffer;
}

}  // namespace

// Decodes surrogates the way xmlText does, but escapes nothing and drops nothing, so markers and
// control characters stay in the result.
std::string UTF8FromUTF16(std::u16string_view text) {
  std::string out;
  for (size_t index = 0; index < text.size(); ++index) {
    char32_t code = text[index];
    if (code >= 0xD800 && code <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
        text[index + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[index + 1] - 0xDC00);
      ++index;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    appendUTF8(out, code);
  }
  return out;
}

std::string RTFFromAttributedString(const AttributedString &text) {
  std::map<std::string, size_t> fonts;
  std::vector<std::string> fontOrder;
  std::vector<std::string> colors;  // "\red..\green..\blue..;"
  std::map<std::string, size_t> colorIndex;
  auto fontNumber = [&](const std::string &family) {
    const std::string name = family.empty() ? "Helvetica" : family;
    // The number offered is the count of names so far, so fonts are numbered from 0 in order of
    // first use. A name already known keeps its number, and fontOrder must grow in step with the
    // map.
    auto [it, added] = fonts.emplace(name, fontOrder.size());
    if (added) fontOrder.push_back(name);
    return it->second;
  };
  auto colorNumber = [&](const CanvasColor &color) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "\\red%d\\green%d\\blue%d;", channel(color.red),
                  channel(color.green), channel(color.blue));
    // Numbers start at 1 because entry 0 of the table is the automatic colour. The key is the
    // finished entry text, so colours that round to the same channels share one entry.
    auto [it, added] = colorIndex.emplace(buffer, colors.size() + 1);
    if (added) colors.push_back(buffer);
    return it->second;
  };

  // The body is built first, since writing it is what fills the font and colour tables that have
  // to stand before it in the file.
  std::string body;
  forEachParagraph(text, [&](TextRange paragraph) {
    // Resets the paragraph settings, so that the alignment of the paragraph before does not carry
    // over.
    body += "\\pard";
    switch (alignmentAt(text, paragraph.location)) {
      case TextAlignment::right:
        body += "\\qr";
        break;
      case TextAlignment::center:
        body += "\\qc";
        break;
      case TextAlignment::justified:
        body += "\\qj";
        break;
      default:
        body += "\\ql";
        break;
    }
    body += "\n";
    text.enumerateRuns(paragraph, [&](const TextAttributes &attributes, TextRange range) {
      const RunLook look = lookOf(attributes);
      // Each run is a group in braces, which ends its formatting without any switching off. Sizes
      // are in half points, so 10.5 points are written as 21.
      body += "{\\f" + std::to_string(fontNumber(look.family)) + "\\fs" +
              std::to_string(static_cast<int>(std::lround(look.size * 2)));
      if (look.bold) body += "\\b";
      if (look.italic) body += "\\i";
      if (look.underline) body += "\\ul";
      if (look.strike) body += "\\strike";
      if (look.color) body += "\\cf" + std::to_string(colorNumber(*look.color));
      // The space ends the last control word and is not shown; without it the first letters of the
      // text would be read as part of that word.
      body += ' ';
      // The run's range counts from the start of the whole text and not of the paragraph, so the
      // slice is taken from the full string.
      forEachPiece(std::u16string_view(text.string()).substr(range.location, range.length),
                   [&](Piece kind, std::u16string_view units) {
                     if (kind == Piece::tab)
                       body += "\\tab ";
                     else if (kind == Piece::lineBreak)
                       body += "\\line ";
                     else
                       body += rtfText(units);
                   });
      body += "}";
    });
    body += "\\par\n";
  });

  // The value 1 after uc tells readers to skip one character after each Unicode number, which is
  // the single question mark that rtfText writes. The two must change together.
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  // With no run written the table would be empty, although the header names font 0 as the default,
  // so the fallback font is entered here.
  if (fontOrder.empty()) fontNumber("");
  for (size_t index = 0; index < fontOrder.size(); ++index)
    out += "{\\f" + std::to_string(index) + "\\fnil\\fcharset0 " + rtfName(fontOrder[index]) + ";}";
  // The lone semicolon is the empty entry 0, the automatic colour, which is why colorNumber counts
  // from 1.
  out += "}\n{\\colortbl;";
  for (const std::string &color : colors) out += color;
  out += "}\n";
  out += body;
  out += "}\n";
  return out;
}

std::string HTMLFromAttributedString(const AttributedString &text,
                                     std::optional<CanvasColor> background) {
  std::string out =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title></title>\n<style>\n"
      "p {margin: 0}\n";
  if (background) out += "body {background-color: #" + hexColor(*background) + "}\n";
  out += "</style>\n</head>\n<body>\n";
  forEachParagraph(text, [&](TextRange paragraph) {
    out += "<p";
    switch (alignmentAt(text, paragraph.location)) {
      case TextAlignment::right:
        out += " style=\"text-align: right\"";
        break;
      case TextAlignment::center:
        out += " style=\"text-align: center\"";
        break;
      case TextAlignment::justified:
        out += " style=\"text-align: justify\"";
        break;
      default:
        break;
    }
    out += ">";
    // An empty paragraph element would take up no height, so a break keeps the blank line visible.
    if (paragraph.length == 0) out += "<br>";
    text.enumerateRuns(paragraph, [&](const TextAttributes &attributes, TextRange range) {
      const RunLook look = lookOf(attributes);
      std::string style = "font-size: " + sizeText(look.size) + "pt";
      if (!look.family.empty())
        style += "; font-family: '" +
                 xmlText(std::u16string(look.family.begin(), look.family.end())) + "'";
      if (look.color) style += "; color: #" + hexColor(*look.color);
      std::string open = "<span style=\"" + style + "\">";
      std::string close = "</span>";
      // The comma puts both assignments under the one condition. Opening tags are added at the end
      // and closing tags at the front, so they nest: bold and italic give span, b, i and then /i,
      // /b, /span.
      if (look.bold) open += "<b>", close = "</b>" + close;
      if (look.italic) open += "<i>", close = "</i>" + close;
      if (look.underline) open += "<u>", close = "</u>" + close;
      if (look.strike) open += "<s>", close = "</s>" + close;
      out += open;
      forEachPiece(std::u16string_view(text.string()).substr(range.location, range.length),
                   [&](Piece kind, std::u16string_view units) {
                     if (kind == Piece::tab)
                       out += "\t";
                     else if (kind == Piece::lineBreak)
                       out += "<br>";
                     else
                       out += xmlText(units);
                   });
      out += close;
    });
    out += "</p>\n";
  });
  out += "</body>\n</html>\n";
  return out;
}

std::vector<uint8_t> DOCXFromAttributedString(const AttributedString &text) {
  std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:body>";
  forEachParagraph(text, [&](TextRange paragraph) {
    document += "<w:p>";
    // Stays null for the natural and left alignments, and then no paragraph properties are
    // written.
    const char *justification = nullptr;
    switch (alignmentAt(text, paragraph.location)) {
      case TextAlignment::right:
        justification = "right";
        break;
      case TextAlignment::center:
        justification = "center";
        break;
      case TextAlignment::justified:
        // WordprocessingML's name for justified text.
        justification = "both";
        break;
      default:
        break;
    }
    // The properties must be the first child of the paragraph, ahead of its runs.
    if (justification != nullptr)
      document += std::string("<w:pPr><w:jc w:val=\"") + justification + "\"/></w:pPr>";
    text.enumerateRuns(paragraph, [&](const TextAttributes &attributes, TextRange range) {
      const RunLook look = lookOf(attributes);
      // The schema fixes the order of these elements: fonts, bold, italic, strike, colour, size,
      // underline. A new property has to be put in at its own place in that order.
      std::string properties;
      if (!look.family.empty()) {
        const std::string family = xmlText(std::u16string(look.family.begin(), look.family.end()));
        properties += "<w:rFonts w:ascii=\"" + family + "\" w:hAnsi=\"" + family + "\" w:cs=\"" +
                      family + "\"/>";
      }
      if (look.bold) properties += "<w:b/>";
      if (look.italic) properties += "<w:i/>";
      if (look.strike) properties += "<w:strike/>";
      if (look.color) properties += "<w:color w:val=\"" + hexColor(*look.color) + "\"/>";
      // In half points, as in RTF: 12 points are written as 24.
      properties += "<w:sz w:val=\"" + std::to_string(std::lround(look.size * 2)) + "\"/>";
      if (look.underline) properties += "<w:u w:val=\"single\"/>";
      document += "<w:r><w:rPr>" + properties + "</w:rPr>";
      forEachPiece(std::u16string_view(text.string()).substr(range.location, range.length),
                   [&](Piece kind, std::u16string_view units) {
                     // Tabs and breaks are elements beside the text elements, in the same run and
                     // under the same properties. The preserve attribute keeps spaces at the edges
                     // of a text, which matter because runs are often cut next to a space.
                     if (kind == Piece::tab)
                       document += "<w:tab/>";
                     else if (kind == Piece::lineBreak)
                       document += "<w:br/>";
                     else
                       document += "<w:t xml:space=\"preserve\">" + xmlText(units) + "</w:t>";
                   });
      document += "</w:r>";
    });
    document += "</w:p>";
  });
  document += "</w:body></w:document>\n";

  // The default type for xml is the general one, so the main document needs an override of its own
  // to be recognised.
  const std::string contentTypes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "</Types>\n";
  const std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"word/document.xml\"/>"
      "</Relationships>\n";
  // The entry names must match the part name in the content types and the target in the
  // relationships, as a reader follows these to find the document.
  return storedZip({{"[Content_Types].xml", contentTypes},
                    {"_rels/.rels", relationships},
                    {"word/document.xml", document}});
}

}  // namespace ardix::platform
