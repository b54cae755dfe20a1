// dspagetext FILE [--dpi D] [--no-text] [-o OUT.png]
//
// A test tool: reads a document as a conversion does, builds the page views
// of its master spreads and spreads, draws every page (with -o, into OUT
// with "-N" before the extension, N from 1, at D pixels per inch, 72 when
// not given; on white, without the page edges the views show around a
// page) and prints one line per text frame of the spreads:
//
//   frame PAGE SELF STORY CHARACTERS SHOWN
//
// PAGE is the number (from 1) of the page that holds the frame's centre, 0
// for none (the pasteboard); SELF the frame's id; STORY its story's id;
// CHARACTERS the characters other than white space the frame's text holds
// (its share of a threaded story); SHOWN how many of those its columns lay
// out, the rest being overset. A frame in a hidden view counts nothing;
// text along a path is left out. Before the frames come "page N WIDTH
// HEIGHT" lines (points). With --no-text the frames are counted, then
// their text is taken out before the pages are drawn, for comparing the
// shapes alone with a reference that does not set text as the source does.
// Exit status 0 when the document read and every page was drawn, 1
// otherwise, 2 for a usage error.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bridge/facade/DSDocumentReading.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "platform/canvas/RectCapture.h"
#include "platform/imageio/ImageCodecs.h"
#include "views/DVPageViews.h"
#include "views/DVTextLayout.h"
#include "views/VKViewBuilder.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: dspagetext FILE [--dpi D] [--no-text] [-o OUT.png]\n");
  return 2;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The pages of the spreads in reading order.
std::vector<const VKPageItem *> documentPages(VKBinaryDict *spreads) {
  std::vector<const VKPageItem *> pages;
  for (int64_t s = 0; spreads != nullptr && s < spreads->count(); ++s) {
    const auto *spread = dynamic_cast<const VKSpread *>(spreads->objectAtIndex(s));
    if (spread == nullptr || !spread->record.pageLayer || !spread->record.pageLayer->record.items)
      continue;
    const VKArray *items = spread->record.pageLayer->record.items.get();
    for (int64_t p = 0; p < items->count(); ++p)
      if (const auto *page = dynamic_cast<const VKPageItem *>(items->objectAtIndex(p)))
        pages.push_back(page);
  }
  return pages;
}

bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 ||
         c == 0x00A0 || c == 0x200B || c == 0xFEFF || c == 0xFFFC || (c >= 0x2000 && c <= 0x200A);
}

bool shownInTree(const DVView *view) {
  for (; view != nullptr; view = view->superview())
    if (view->isHidden()) return false;
  return true;
}

struct FrameText {
  int page = 0;
  int32_t self = 0;
  int32_t story = 0;
  size_t characters = 0;
  size_t shown = 0;
};

// The number (from 1) of the page whose rectangle holds the point, 0 for
// none.
int pageAt(const std::vector<VKCGRect> &pageRects, VKPoint point) {
  for (size_t index = 0; index < pageRects.size(); ++index) {
    const VKCGRect &rect = pageRects[index];
    if (point.x >= rect.x && point.x <= rect.x + rect.width && point.y >= rect.y &&
        point.y <= rect.y + rect.height)
      return static_cast<int>(index + 1);
  }
  return 0;
}

// Every text frame's box view below the view, with its counts; text that
// runs along a path is left out (its own view draws it).
void collectFrames(DVView *root, DVView *view, const std::vector<VKCGRect> &pageRects,
                   std::vector<FrameText> *frames) {
  if (view == nullptr) return;
  if (auto *box = dynamic_cast<DVBoxView *>(view)) {
    auto *layout = dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get());
    const VKPageItem *item = box->mPageItem;
    if (layout != nullptr && item != nullptr && item->record.storyLink.read().ParentStory != 0 &&
        shownInTree(box)) {
      FrameText frame;
      frame.self = item->record.Self;
      frame.story = item->record.storyLink.read().ParentStory;
      const VKCGRect bounds = box->bounds();
      frame.page =
          pageAt(pageRects, box->convertPointToView(
                                {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}, root));
      const std::u16string &text = layout->textStorage().string();
      const size_t glyphs = layout->numberOfGlyphs();
      for (size_t index = 0; index < text.size(); ++index) {
        if (isSpace(text[index])) continue;
        ++frame.characters;
        const size_t glyph = layout->glyphIndexForCharacterAtIndex(index);
        if (glyph < glyphs && layout->textContainerForGlyphAtIndex(glyph) != nullptr) ++frame.shown;
      }
      frames->push_back(frame);
    }
  }
  for (DVView *child : view->subviews()) collectFrames(root, child, pageRects, frames);
}

// Empties the text of every frame below the view, so that only the page
// items' shapes and pictures are drawn.
void emptyText(DVView *view) {
  if (view == nullptr) return;
  if (auto *box = dynamic_cast<DVBoxView *>(view)) {
    if (auto *layout = dynamic_cast<DVLayoutManager *>(box->mDVLayoutMgr.get()))
      layout->textStorage().replaceCharacters({0, layout->textStorage().length()}, u"");
  }
  for (DVView *child : view->subviews()) emptyText(child);
}

// The page's rectangle of the tree on white, as the page export draws it:
// the spreads' views without the document view's own pasteboard, page
// shadow and page edges.
std::optional<ardix::platform::BitmapImage> drawPage(DVView *root, const VKCGRect &area,
                                                     double scale) {
  using ardix::platform::Canvas;
  using ardix::platform::CanvasRect;
  return ardix::platform::CaptureBitmapOfRect(
      {area.x, area.y, area.width, area.height}, scale,
      [root](Canvas &canvas, const CanvasRect &part) {
        canvas.setFillColor({1, 1, 1, 1});
        canvas.fillRect(part);
        const VKCGRect dirty = {part.x, part.y, part.width, part.height};
        for (DVView *view : root->subviews()) {
          VKCGRect inFrame;
          if (view->isHidden() || !VKCGRectIntersection(&dirty, &view->frame(), &inFrame)) continue;
          const VKCGRect bounds = view->bounds();
          const double dx = view->frame().x - bounds.x;
          const double dy = view->frame().y - bounds.y;
          canvas.saveState();
          canvas.translate(dx, dy);
          view->displayRect(canvas,
                            {inFrame.x - dx, inFrame.y - dy, inFrame.width, inFrame.height});
          canvas.restoreState();
        }
      });
}

}  // namespace

int main(int argc, char **argv) {
  std::string path;
  std::string output;
  double dpi = 72;
  bool noText = false;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    const bool hasValue = index + 1 < argc;
    if (argument == "--dpi" && hasValue) {
      char *end = nullptr;
      dpi = std::strtod(argv[++index], &end);
      if (end == argv[index] || *end != '\0' || !std::isfinite(dpi) || dpi <= 0 || dpi > 1200)
        return usage();
    } else if (argument == "--no-text") {
      noText = true;
    } else if (argument == "-o" && hasValue) {
      output = argv[++index];
    } else if (path.empty() && !argument.empty() && argument[0] != '-') {
      path = argument;
    } else {
      return usage();
    }
  }
  const size_t dot = output.rfind('.');
  if (path.empty() || (!output.empty() && (dot == std::string::npos ||
                                           output.compare(dot, std::string::npos, ".png") != 0)))
    return usage();

  DSReadRequest request;
  request.path = path;
  request.closeFile = false;
  DSReadResult read = DSReadDocument(request);
  if (read.stage != DSReadStage::done || !read.reader || read.reader->dataRec == nullptr) {
    const char *why = "did not read";
    switch (read.stage) {
      case DSReadStage::badPath:
      case DSReadStage::notRegularFile:
      case DSReadStage::notProbed:
      case DSReadStage::nothingRecognised:
      case DSReadStage::notChosen:
        why = "not a document this program reads";
        break;
      case DSReadStage::noStream:
      case DSReadStage::tooLarge:
      case DSReadStage::openFailed:
        why = "cannot be opened";
        break;
      default:
        break;
    }
    std::fprintf(stderr, "dspagetext: %s: %s (status %lld)\n", path.c_str(), why,
                 static_cast<long long>(read.status));
    return 1;
  }
  VKRef<vkReader::VKDocument> document = std::move(read.reader);
  VKDocumentDataRec *data = document->dataRec;
  // Master spreads first: the document pages' master views draw from them.
  auto masterView = VKRef<DVDocumentView>::adopt(
      VKBuildDocumentViews(document.get(), data->masterSpreads, false));
  auto spreadView =
      VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document.get(), data->spreads, false));
  if (spreadView) spreadView->mMasterPagesView = masterView;

  int status = spreadView ? 0 : 1;
  const std::vector<const VKPageItem *> pages = documentPages(data->spreads);
  std::vector<VKCGRect> pageRects;
  for (const VKPageItem *page : pages) pageRects.push_back(VKPageRectOfPage(page));
  // The frames are counted before any drawing, which with --no-text finds
  // their text gone.
  std::vector<FrameText> frames;
  collectFrames(spreadView.get(), spreadView.get(), pageRects, &frames);
  if (noText) {
    emptyText(masterView.get());
    emptyText(spreadView.get());
  }
  for (size_t index = 0; index < pages.size(); ++index) {
    const int number = static_cast<int>(index + 1);
    const VKCGRect &area = pageRects[index];
    std::printf("page %d %.3f %.3f\n", number, area.width, area.height);
    if (output.empty() || !spreadView) continue;
    std::vector<uint8_t> bytes;
    if (area.width > 0 && area.height > 0) {
      if (auto image = drawPage(spreadView.get(), area, dpi / 72))
        ardix::platform::EncodePNG(*image, std::nullopt, &bytes);
    }
    const std::string file =
        output.substr(0, dot) + "-" + std::to_string(number) + output.substr(dot);
    if (bytes.empty() || !writeFile(file, bytes)) {
      std::fprintf(stderr, "dspagetext: %s: cannot be drawn or written\n", file.c_str());
      status = 1;
    }
  }
  for (const FrameText &frame : frames)
    std::printf("frame %d %d %d %zu %zu\n", frame.page, frame.self, frame.story, frame.characters,
                frame.shown);

  spreadView = VKRef<DVDocumentView>();
  masterView = VKRef<DVDocumentView>();
  return status;
}
