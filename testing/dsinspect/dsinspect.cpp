// dsinspect FILE --json [--password PASSWORD] [--images] [--colors] [--fonts]
// dsinspect FILE --runs [--password PASSWORD]
//
// Reads a document as the preview does and prints what its document facade
// answers: the document properties and counts, every page (number, printed
// number, size, boxes) and, for a PDF, its PDF information and permissions;
// with --images every image box, with --colors every colour swatch and
// with --fonts every font.
// A test tool, not installed. Exit status 0 when the document was read, 1
// when it was not, 2 for a usage error. With --runs it prints each story's
// display text and its attribute runs instead.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridge/facade/DSDocumentController.h"
#include "bridge/facade/DSDocumentReading.h"
#include "bridge/facade/DSPDFInfoObject.h"
#include "bridge/facade/DSPageObject.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/strings/VKJSONQuote.h"
#include "engine/model/VKDocument.h"
#include "testing/dsinspect/DSInspectImagesColors.h"
#include "testing/dsinspect/DSInspectRuns.h"

namespace {

std::string jsonText(const std::string &text) { return VKJSONQuoted(text); }

// Keeps an absent value apart from an empty one: no value gives null without quotes, an empty
// string gives "".
std::string jsonText(const std::optional<std::string> &text) {
  return text ? jsonText(*text) : "null";
}

// Gives null for NaN and infinity, which JSON can't express, and otherwise up to ten significant
// digits: 595.2755906 stays as it is, and 612 prints without a decimal point.
std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

std::string jsonRect(const VKCGRect &rect) {
  return "{\"x\": " + jsonNumber(rect.x) + ", \"y\": " + jsonNumber(rect.y) +
         ", \"width\": " + jsonNumber(rect.width) + ", \"height\": " + jsonNumber(rect.height) +
         "}";
}

// Collects "name": value pairs into one object.
class JSONObject {
 public:
  // Only the name is quoted here. The value must already be finished JSON, from one of the helpers
  // above, std::to_string or another object's text(). Adding a with 1 and then b with 2 gives
  // {"a": 1, "b": 2}. Names aren't checked for repeats, so a caller must use each one once per
  // object.
  void add(const char *name, const std::string &value) {
    text_ += (text_.empty() ? "" : ", ") + jsonText(std::string(name)) + ": " + value;
  }
  // Can be called at any time, since the braces are added to a copy and text_ keeps only the
  // pairs. With nothing added it gives {}.
  std::string text() const { return "{" + text_ + "}"; }

 private:
  std::string text_;
};

// Reads path through the one reading road with the conversion's readers,
// giving the password to a PDF's first ask. The result holds the reader and
// the loaded stream it may borrow.
DSReadResult readDocument(const std::string &path, const std::string &password) {
  DSReadRequest request;
  request.path = path;
  // The password is captured by value, so the callback doesn't depend on the caller's string
  // staying alive.
  request.passwordProvider = [password](int32_t attempt, char *buffer, size_t capacity) {
    // Only attempt 0 gets an answer. Returning false on later attempts means a wrong password is
    // offered once and not over and over; an empty password counts as none given.
    if (attempt > 0 || password.empty() || capacity == 0) return false;
    // snprintf writes at most capacity bytes with the terminator, so a longer password is cut: a
    // capacity of 8 leaves room for seven characters. Capacity 0 was refused above because not
    // even the terminator would fit.
    std::snprintf(buffer, capacity, "%s", password.c_str());
    return true;
  };
  return DSReadDocument(request);
}

// Needs a non-null info, which inspect checks before calling. Text that is absent shows as null
// through the optional overload of jsonText, so the keys stay the same from one PDF to the next.
std::string pdfInformation(DSPDFInfoObject *info) {
  JSONObject object;
  object.add("version", jsonNumber(info->version()));
  object.add("title", jsonText(info->pdfTitle()));
  object.add("author", jsonText(info->pdfAuthor()));
  object.add("creator", jsonText(info->creator()));
  object.add("producer", jsonText(info->producer()));
  object.add("encrypted", jsonBool(info->encrypted()));
  object.add("tagged", jsonBool(info->tagged()));
  object.add("fastWebView", jsonBool(info->fastWebView()));
  object.add("hasSignatures", jsonBool(info->hasSignatures()));
  object.add("allOutlined", jsonBool(info->allOutlined()));
  object.add("pdfxVersionKey", jsonText(info->pdfxVersionKey()));
  object.add("pdfxConformanceKey", jsonText(info->pdfxConformanceKey()));
  object.add("iccProfile", jsonText(info->iccProfile()));
  object.add("securityMethod", jsonText(info->securityMethod()));
  object.add("openSecured", jsonBool(info->openSecured()));
  object.add("editSecured", jsonBool(info->editSecured()));
  object.add("mediaBox", jsonRect(info->mediaBox()));
  object.add("cropBox", jsonRect(info->cropBox()));
  object.add("trimBox", jsonRect(info->trimBox()));
  object.add("bleedBox", jsonRect(info->bleedBox()));
  object.add("artBox", jsonRect(info->artBox()));
  // The permissions form an object of their own, nested under one key. It has to be complete
  // before its text is added, because add copies the text as it stands at that moment.
  JSONObject permissions;
  permissions.add("allowPrinting", jsonBool(info->allowPrinting()));
  permissions.add("allowChangingDoc", jsonBool(info->allowChangingDoc()));
  permissions.add("allowDocAssembly", jsonBool(info->allowDocAssembly()));
  permissions.add("allowContentCopying", jsonBool(info->allowContentCopying()));
  permissions.add("allowContentCopyingAccessibility",
                  jsonBool(info->allowContentCopyingAccessibility()));
  permissions.add("allowPageExtraction", jsonBool(info->allowPageExtraction()));
  permissions.add("allowCommenting", jsonBool(info->allowCommenting()));
  permissions.add("allowFillingForm", jsonBool(info->allowFillingForm()));
  permissions.add("allowSigning", jsonBool(info->allowSigning()));
  permissions.add("allowCreateTemplate", jsonBool(info->allowCreateTemplate()));
  object.add("permissions", permissions.text());
  return object.text();
}

// Builds the main report, with keys in the order of the add calls. The result ends in a closing
// brace and has at least one member; main relies on both when it inserts the optional lists.
std::string inspect(DSDocumentObject *document) {
  JSONObject object;
  object.add("name", jsonText(document->properties().name()));
  object.add("documentTitle", jsonText(document->properties().documentTitle()));
  object.add("documentType", std::to_string(document->properties().documentType()));
  object.add("documentVersion", jsonNumber(document->properties().documentVersion()));
  object.add("fileSize", std::to_string(document->properties().fileSize()));
  // Dates are printed as the plain number of seconds the facade gives, with no formatting or time
  // zone; a missing date becomes null.
  const auto date = [](std::optional<int64_t> seconds) {
    return seconds ? std::to_string(*seconds) : "null";
  };
  object.add("creationDate", date(document->properties().creationDate()));
  object.add("modificationDate", date(document->properties().modificationDate()));
  const DSSize size = document->properties().pageSize();
  object.add("pageSize", "{\"width\": " + jsonNumber(size.width) +
                             ", \"height\": " + jsonNumber(size.height) + "}");
  object.add("facingPages", jsonBool(document->properties().facingPages()));
  object.add("orientation", std::to_string(document->properties().orientation()));
  object.add("displayUnits", std::to_string(document->properties().displayUnits()));
  object.add("intent", std::to_string(document->properties().intent()));
  object.add("imageBleedStr", jsonText(document->imageProperties().imageBleedStr()));

  // The counts come from the document and from its image, font and colour facades, gathered in one
  // nested object so that they don't mix with the properties above.
  JSONObject counts;
  counts.add("pageCount", std::to_string(document->pageCount()));
  counts.add("spreadCount", std::to_string(document->spreadCount()));
  counts.add("masterSpreadCount", std::to_string(document->masterSpreadCount()));
  counts.add("startPage", std::to_string(document->startPage()));
  counts.add("imageBoxCount", std::to_string(document->images().imageBoxCount()));
  counts.add("missingImageCount", std::to_string(document->images().missingImageCount()));
  counts.add("embeddedImageCount", std::to_string(document->images().embeddedImageCount()));
  counts.add("fontCount", std::to_string(document->fonts().fontCount()));
  counts.add("usedFontCount", std::to_string(document->fonts().usedFontCount()));
  counts.add("missingFontCount", std::to_string(document->fonts().missingFontCount()));
  counts.add("embeddedFontCount", std::to_string(document->fonts().embeddedFontCount()));
  counts.add("colorCount", std::to_string(document->colors().colorCount()));
  counts.add("validColorCount", std::to_string(document->colors().validColorCount()));
  counts.add("usedColorCount", std::to_string(document->colors().usedColorCount()));
  counts.add("spotColorCount", std::to_string(document->colors().spotColorCount()));
  counts.add("storyCount", std::to_string(document->storyCount()));
  counts.add("textBoxCount", std::to_string(document->textBoxCount()));
  counts.add("lineCount", std::to_string(document->lineCount()));
  counts.add("interactiveElementCount", std::to_string(document->interactiveElementCount()));
  counts.add("paraStyleCount", std::to_string(document->paraStyleCount()));
  counts.add("charStyleCount", std::to_string(document->charStyleCount()));
  object.add("counts", counts.text());

  // JSONObject makes only objects, so the array is joined by hand. A document without pages gives
  // [].
  std::string pages;
  for (const VKRef<DSObject> &element : document->elements(DSElementKind::page)) {
    // The static cast is unchecked and relies on the request for DSElementKind::page returning
    // page objects only. A null element stays null through the cast and is skipped.
    auto *page = static_cast<DSPageObject *>(element.get());
    if (page == nullptr) continue;
    JSONObject entry;
    entry.add("number", std::to_string(page->pageNumber()));
    entry.add("printedNumber", jsonText(page->printedNumber()));
    entry.add("width", jsonNumber(page->width()));
    entry.add("height", jsonNumber(page->height()));
    entry.add("imageCount", std::to_string(page->imageCount()));
    entry.add("mediaBox", jsonRect(page->mediaBox()));
    entry.add("cropBox", jsonRect(page->cropBox()));
    entry.add("trimBox", jsonRect(page->trimBox()));
    entry.add("bleedBox", jsonRect(page->bleedBox()));
    entry.add("artBox", jsonRect(page->artBox()));
    pages += (pages.empty() ? "" : ", ") + entry.text();
  }
  object.add("pages", "[" + pages + "]");
  // The key is present for other formats too, with the value null when the document has no PDF
  // information.
  DSPDFInfoObject *info = document->pdfInfo();
  object.add("pdfInfo", info != nullptr ? pdfInformation(info) : "null");
  return object.text();
}

}  // namespace

// Parses the arguments, reads the document, then takes one of two routes. --runs works directly on
// the reader's document, while --json goes through a controller and its document facade. JSON goes
// to stdout even when reading fails, and the usage text goes to stderr.
int main(int argc, char **argv) {
  std::string path;
  std::string password;
  bool json = false;
  bool runs = false;
  bool images = false;
  bool colors = false;
  bool fonts = false;
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[index], "--runs") == 0) {
      runs = true;
    } else if (std::strcmp(argv[index], "--images") == 0) {
      images = true;
    } else if (std::strcmp(argv[index], "--colors") == 0) {
      colors = true;
    } else if (std::strcmp(argv[index], "--fonts") == 0) {
      fonts = true;
    } else if (std::strcmp(argv[index], "--password") == 0 && index + 1 < argc) {
      // The increment steps over the password so that the next round doesn't take it for the file
      // path. The index + 1 < argc test before it keeps this read inside the argument array.
      password = argv[++index];
    } else if (path.empty()) {
      path = argv[index];
    } else {
      // A second path is an error. Emptying path is the signal for it, since the check after the
      // loop treats an empty path as wrong usage.
      path.clear();
      break;
    }
  }
  // json == runs holds when both modes or neither were given, so exactly one is required. The
  // image, colour and font lists belong to the JSON report and are refused together with --runs.
  if (path.empty() || json == runs || (runs && (images || colors || fonts))) {
    std::fprintf(
        stderr,
        "usage: dsinspect FILE --json [--images] [--colors] [--fonts] [--password PASSWORD]\n"
        "       dsinspect FILE --runs [--password PASSWORD]\n");
    return 2;
  }
  // read has to live to the end of main: reader below is a plain pointer into it, and the
  // controller and the run listing both work on that pointer.
  const DSReadResult read = readDocument(path, password);
  vkReader::VKDocument *reader = read.ok() ? read.reader.get() : nullptr;
  if (reader == nullptr) {
    std::printf("{\"read\": false}\n");
    return 1;
  }
  if (runs) {
    std::printf("%s\n", DSInspectRuns(reader).c_str());
    return 0;
  }
  VKRef<DSDocumentController> controller = DSDocumentController::create(reader);
  DSDocumentObject *document = controller->document();
  // A document can be read and still give no facade object. That counts as not read, with the same
  // output and exit status as a failed read.
  if (document == nullptr) {
    std::printf("{\"read\": false}\n");
    return 1;
  }
  std::string output = inspect(document);
  // The list goes in front of the closing brace, the last character. With {"a": 1}, eight
  // characters long, the insertion is at position 7, right after the 1. The leading comma is
  // correct because the report already has members.
  if (images)
    output.insert(output.size() - 1, ", \"images\": " + dsinspect_facades::imageBoxes(document));
  // The brace is still last after an earlier insertion, so the same position works again and the
  // lists appear as images, colors, fonts, whatever the order of the options.
  if (colors)
    output.insert(output.size() - 1, ", \"colors\": " + dsinspect_facades::colors(document));
  if (fonts) output.insert(output.size() - 1, ", \"fonts\": " + dsinspect_facades::fonts(document));
  std::printf("%s\n", output.c_str());
  // Pushes the report out of the stdio buffer before the controller is taken down.
  std::fflush(stdout);
  // Comes after the last use of document, which was obtained from this controller.
  controller->dispose();
  return 0;
}
