// Drawing of laid-out glyphs: backgrounds, glyph runs through cairo's
// FreeType faces (with their text, so that a PDF keeps it extractable),
// strokes, shadows, attachments, underlines and strike-throughs.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/canvas/Canvas.h"
#include "platform/text/LayoutManager.h"

namespace ardix::platform {

namespace {

const CanvasColor kBlack{0, 0, 0, 1};

void setSource(cairo_t *context, const CanvasColor &color) {
  cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
}

// Appends the UTF-8 form of UTF-16 units; an unpaired surrogate becomes
// U+FFFD, as ICU's conversion writes it.
void appendUTF8(std::string &out, const char16_t *units, size_t count) {
  for (size_t at = 0; at < count; ++at) {
    uint32_t code = units[at];
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    if ((code & 0xF800) == 0xD800) {
      if ((code & 0xFC00) == 0xD800 && at + 1 < count && (units[at + 1] & 0xFC00) == 0xDC00) {
        code = 0x10000 + ((code - 0xD800) << 10) + (units[at + 1] - 0xDC00u);
        ++at;
      } else {
        code = 0xFFFD;
      }
    }
    if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Glyphs are drawn at their unhinted outlines and advances. The options are
// made once: cairo copies them into each context they are set on.
const cairo_font_options_t *unhintedFontOptions() {
  static cairo_font_options_t *const options = [] {
    cairo_font_options_t *made = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(made, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(made, CAIRO_HINT_STYLE_NONE);
    return made;
  }();
  return options;
}

// What an attribute run's dictionary says of drawing its glyphs, read once
// per run: a table's text often has a run for every character (each with
// its own kern), and each loop below would otherwise search the dictionary
// and the runs again.
struct RunDrawing {
  const TextAttributes *attributes = nullptr;
  const TextShadow *shadow = nullptr;
  CanvasColor fill = kBlack;
  CanvasColor stroke = kBlack;
  double strokeWidth = 0;
  int64_t underline = 0;
  int64_t strikethrough = 0;
};

int64_t decorationStyle(const TextAttributes &attributes, std::string_view key) {
  const double value = NumberAttribute(attributes, key).value_or(0);
  return std::fabs(value) < 1e15 ? static_cast<int64_t>(value) : 0;
}

RunDrawing readRunDrawing(const TextAttributes &attributes) {
  RunDrawing drawing;
  drawing.attributes = &attributes;
  auto found = attributes.find(NSShadowAttributeName);
  drawing.shadow = found != attributes.end() ? std::get_if<TextShadow>(&found->second) : nullptr;
  drawing.fill = ColorAttribute(attributes, NSForegroundColorAttributeName).value_or(kBlack);
  drawing.stroke = ColorAttribute(attributes, NSStrokeColorAttributeName).value_or(drawing.fill);
  drawing.strokeWidth = NumberAttribute(attributes, NSStrokeWidthAttributeName).value_or(0);
  drawing.underline = decorationStyle(attributes, NSUnderlineStyleAttributeName);
  drawing.strikethrough = decorationStyle(attributes, NSStrikethroughStyleAttributeName);
  return drawing;
}

}  // namespace

void LayoutManager::drawBlockFrames(TextRange glyphRange, CanvasPoint origin, Canvas &canvas) {
  auto meets = [&](TextRange glyphs) {
    return glyphs.location < glyphRange.end() &&
           (glyphs.end() > glyphRange.location ||
            (glyphs.length == 0 && glyphs.location >= glyphRange.location));
  };
  // Edges as rectangles inside the frame: left, top, right, bottom.
  auto drawEdges = [&](const CanvasRect &rect, const double *widths, const CanvasColor *colors) {
    const CanvasRect edges[4] = {
        {rect.x, rect.y, widths[TextBlock::minX], rect.height},
        {rect.x, rect.y, rect.width, widths[TextBlock::minY]},
        {rect.x + rect.width - widths[TextBlock::maxX], rect.y, widths[TextBlock::maxX],
         rect.height},
        {rect.x, rect.y + rect.height - widths[TextBlock::maxY], rect.width,
         widths[TextBlock::maxY]},
    };
    for (int edge = 0; edge < 4; ++edge) {
      if (!(widths[edge] > 0) || colors[edge].alpha <= 0) continue;
      canvas.setFillColor(colors[edge]);
      canvas.fillRect(edges[edge]);
    }
  };
  canvas.saveState();
  canvas.translate(origin.x, origin.y);
  for (const BlockFrame &frame : blockFrames_) {
    if (!meets(frame.glyphs)) continue;
    if (frame.block->hasBackground) {
      canvas.setFillColor(frame.block->backgroundColor);
      canvas.fillRect(frame.rect);
    }
    drawEdges(frame.rect, frame.block->border, frame.block->borderColor);
  }
  for (const TableFrame &frame : tableFrames_) {
    if (meets(frame.glyphs)) drawEdges(frame.rect, frame.table->border, frame.table->borderColor);
  }
  canvas.restoreState();
}

void LayoutManager::drawBackgroundForGlyphRange(TextRange glyphRange, CanvasPoint origin,
                                                Canvas &canvas) {
  ensureLayout();
  glyphRange = glyphRange.clampedTo(glyphs_.size());
  drawBlockFrames(glyphRange, origin, canvas);
  canvas.saveState();
  canvas.translate(origin.x, origin.y);
  // The colour is read once per attribute run, not for every glyph, and
  // once per dictionary that runs apart share.
  TextRange run;
  std::optional<CanvasColor> color;
  std::unordered_map<const TextAttributes *, std::optional<CanvasColor>> read;
  for (size_t index = glyphRange.location; index < glyphRange.end(); ++index) {
    const LaidGlyph &laid = laid_[index];
    if (laid.line < 0 || laid.advance <= 0) continue;
    const size_t character = glyphs_[index].character;
    if (run.length == 0 || !run.contains(character)) {
      const TextAttributes &attributes = storage_.attributes(character, &run);
      auto found = read.find(&attributes);
      if (found == read.end())
        found =
            read.emplace(&attributes, ColorAttribute(attributes, NSBackgroundColorAttributeName))
                .first;
      color = found->second;
    }
    if (!color) continue;
    const LineFragment &line = lines_[static_cast<size_t>(laid.line)];
    canvas.setFillColor(*color);
    // Glyphs laid side by side share their edge; widen by a hair so that
    // neighbouring rectangles leave no seam.
    canvas.fillRect({laid.x, line.rect.y, laid.advance + 0.01, line.rect.height});
  }
  canvas.restoreState();
}

void LayoutManager::drawGlyphsForGlyphRange(TextRange glyphRange, CanvasPoint origin,
                                            Canvas &canvas) {
  ensureLayout();
  glyphRange = glyphRange.clampedTo(glyphs_.size());
  if (glyphRange.length == 0) return;
  drawBackgroundForGlyphRange(glyphRange, origin, canvas);
  const std::u16string &text = storage_.string();

  // Draws the upright glyphs [start, end) of one line and run of vertical
  // text, cluster by cluster (a glyph and the ones drawn with it), each
  // turned back upright about the top of its place on its line's centre
  // line: the caller turns the lines a quarter turn clockwise.
  auto drawUprightGlyphs = [&](cairo_t *context, size_t start, size_t end,
                               const cairo_text_cluster_t *clusters, size_t clusterCount,
                               const char *utf8, size_t utf8Size, const CanvasColor &fill,
                               const CanvasColor &stroke, double strokeWidth, double pointSize) {
    size_t glyph = start;
    size_t byte = 0;
    size_t cluster = 0;
    std::vector<cairo_glyph_t> placed;
    while (glyph < end) {
      size_t glyphCount = 1;
      size_t byteCount = 0;
      if (clusters != nullptr && cluster < clusterCount) {
        glyphCount = static_cast<size_t>(std::max(1, clusters[cluster].num_glyphs));
        byteCount = static_cast<size_t>(std::max(0, clusters[cluster].num_bytes));
        ++cluster;
      }
      glyphCount = std::min(glyphCount, end - glyph);
      const LaidGlyph &laid = laid_[glyph];
      const LineFragment &line = lines_[static_cast<size_t>(std::max<int64_t>(laid.line, 0))];
      const double centre = line.baseline - (line.ascent - line.descent) / 2;
      placed.clear();
      for (size_t at = glyph; at < glyph + glyphCount; ++at) {
        const ShapedGlyph &shaped = glyphs_[at];
        // Down the column from the cluster's top, in upright coordinates: the
        // glyph's em box in the middle of its place, left and right of the
        // centre line by shaping's offset.
        const double ascender = shaped.font ? shaped.font->ascender() : 0;
        const double descender = shaped.font ? shaped.font->descender() : 0;
        const double baseline = (shaped.advance + ascender + descender) / 2;
        placed.push_back({shaped.glyph, shaped.offsetX, laid_[at].x - laid.x + baseline});
      }
      cairo_save(context);
      cairo_translate(context, laid.x, centre);
      cairo_rotate(context, -M_PI / 2);
      const int count = static_cast<int>(placed.size());
      if (strokeWidth <= 0) {
        setSource(context, fill);
        if (byteCount > 0 && byte + byteCount <= utf8Size) {
          const cairo_text_cluster_t one{static_cast<int>(byteCount), count};
          cairo_show_text_glyphs(context, utf8 + byte, static_cast<int>(byteCount), placed.data(),
                                 count, &one, 1, cairo_text_cluster_flags_t(0));
        } else {
          cairo_show_glyphs(context, placed.data(), count);
        }
      }
      if (strokeWidth != 0) {
        cairo_new_path(context);
        cairo_glyph_path(context, placed.data(), count);
        cairo_set_line_width(context, std::fabs(strokeWidth) / 100 * pointSize);
        setSource(context, stroke);
        cairo_stroke(context);
      }
      cairo_restore(context);
      byte += byteCount;
      glyph += glyphCount;
    }
  };

  // Runs of glyphs of one line, font, attribute run and direction.
  struct Run {
    size_t start = 0;
    size_t end = 0;
    double left = 0;  // the leftmost glyph origin
  };
  // The attribute run of each glyph of the range, as an index into the runs
  // read: glyphs of one index lie in one attribute run.
  std::vector<RunDrawing> attributeRuns;
  std::vector<uint32_t> runOfGlyph(glyphRange.length);
  {
    // Runs apart often share a dictionary (the cells of a table): each is
    // read once.
    std::unordered_map<const TextAttributes *, RunDrawing> read;
    TextRange attributeRun;
    for (size_t index = glyphRange.location; index < glyphRange.end(); ++index) {
      const size_t character = glyphs_[index].character;
      if (attributeRuns.empty() || !attributeRun.contains(character)) {
        const TextAttributes &attributes = storage_.attributes(character, &attributeRun);
        auto found = read.find(&attributes);
        if (found == read.end())
          found = read.emplace(&attributes, readRunDrawing(attributes)).first;
        attributeRuns.push_back(found->second);
      }
      runOfGlyph[index - glyphRange.location] = static_cast<uint32_t>(attributeRuns.size() - 1);
    }
  }
  const auto drawingOf = [&](size_t glyph) -> const RunDrawing & {
    return attributeRuns[runOfGlyph[glyph - glyphRange.location]];
  };
  const auto sameAttributeRun = [&](size_t a, size_t b) {
    return runOfGlyph[a - glyphRange.location] == runOfGlyph[b - glyphRange.location];
  };

  std::vector<Run> runs;
  for (size_t index = glyphRange.location; index < glyphRange.end();) {
    const ShapedGlyph &first = glyphs_[index];
    size_t end = index + 1;
    while (end < glyphRange.end() && laid_[end].line == laid_[index].line &&
           glyphs_[end].font == first.font && !glyphs_[end].isControl && !glyphs_[end].attachment &&
           !first.isControl && !first.attachment && sameAttributeRun(end, index) &&
           (glyphs_[end].level & 1) == (first.level & 1) && glyphs_[end].upright == first.upright) {
      ++end;
    }
    if (laid_[index].line >= 0 && !first.isControl) {
      double left = laid_[index].x;
      for (size_t glyph = index; glyph < end; ++glyph) left = std::min(left, laid_[glyph].x);
      runs.push_back({index, end, left});
    }
    index = end;
  }
  // Each line's runs go out from left to right, so that a page holds the
  // words of mixed-direction lines in the order text extraction expects.
  std::stable_sort(runs.begin(), runs.end(), [&](const Run &a, const Run &b) {
    if (laid_[a.start].line != laid_[b.start].line) return a.start < b.start;
    return a.left < b.left;
  });

  // Runs drawn in one go: their glyphs (in drawing order), clusters and text
  // one after another, each run's share marked by where it starts. A page of
  // text has a run for nearly every word, and drawing each on its own would
  // make cairo look its scaled font up again and again.
  struct PreparedRun {
    const Run *run = nullptr;
    size_t glyphStart = 0;
    size_t clusterStart = 0;
    size_t clusterCount = 0;
    size_t byteStart = 0;
    size_t byteCount = 0;
    bool ordered = true;
  };
  std::vector<PreparedRun> batch;
  std::vector<cairo_glyph_t> batchGlyphs;
  std::vector<cairo_text_cluster_t> batchClusters;
  std::string batchText;
  // One run's text, cluster by cluster (a letter and its marks), split into
  // parts glyph by glyph where the glyphs show characters of their own (a
  // mark its own, so that the file's character map holds it).
  struct Part {
    size_t byte = 0;  // into partText
    size_t bytes = 0;
    int glyphs = 0;
  };
  std::vector<Part> parts;
  std::vector<size_t> groupEnds;  // where each cluster's parts end
  std::string partText;
  std::vector<cairo_glyph_t> visual;

  const auto prepareRun = [&](const Run &run) {
    const size_t index = run.start;
    const size_t end = run.end;
    const ShapedGlyph &first = glyphs_[index];
    PreparedRun prepared;
    prepared.run = &run;
    prepared.glyphStart = batchGlyphs.size();
    prepared.clusterStart = batchClusters.size();
    prepared.byteStart = batchText.size();
    bool ordered = true;
    for (size_t glyphIndex = index; glyphIndex < end; ++glyphIndex) {
      const ShapedGlyph &glyph = glyphs_[glyphIndex];
      batchGlyphs.push_back(
          {glyph.glyph, laid_[glyphIndex].x + glyph.offsetX, laid_[glyphIndex].y - glyph.offsetY});
      if (glyphIndex > index && glyph.character < glyphs_[glyphIndex - 1].character)
        ordered = false;
    }
    prepared.ordered = ordered;
    // The text of the run, cluster by cluster.
    size_t characterEnd = glyphs_[end - 1].character + 1;
    if (end < glyphs_.size() && glyphs_[end].character > glyphs_[end - 1].character) {
      characterEnd = glyphs_[end].character;
    } else if (characterEnd < text.size() && (text[characterEnd - 1] & 0xFC00) == 0xD800) {
      ++characterEnd;
    }
    characterEnd = std::min(characterEnd, text.size());
    const auto addPart = [&](size_t from, size_t to, int glyphCount) {
      Part part;
      part.byte = partText.size();
      appendUTF8(partText, text.data() + from, to - from);
      part.bytes = partText.size() - part.byte;
      part.glyphs = glyphCount;
      parts.push_back(part);
    };
    parts.clear();
    groupEnds.clear();
    partText.clear();
    if (ordered) {
      for (size_t glyphIndex = index; glyphIndex < end;) {
        const size_t character = glyphs_[glyphIndex].character;
        size_t next = glyphIndex + 1;
        while (next < end && glyphs_[next].character == character) ++next;
        const size_t clusterEnd = next < end ? glyphs_[next].character : characterEnd;
        bool split = true;
        for (size_t glyph = glyphIndex + 1; glyph < next; ++glyph) {
          if (glyphs_[glyph].shownCharacter < glyphs_[glyph - 1].shownCharacter ||
              glyphs_[glyph].shownCharacter >= clusterEnd)
            split = false;
        }
        if (split) {
          for (size_t glyph = glyphIndex; glyph < next;) {
            size_t after = glyph + 1;
            while (after < next && glyphs_[after].shownCharacter == glyphs_[glyph].shownCharacter)
              ++after;
            const size_t from = glyph == glyphIndex ? character : glyphs_[glyph].shownCharacter;
            const size_t to = after < next ? glyphs_[after].shownCharacter : clusterEnd;
            addPart(from, std::max(from, to), static_cast<int>(after - glyph));
            glyph = after;
          }
        } else {
          addPart(character, std::max(character, clusterEnd), static_cast<int>(next - glyphIndex));
        }
        groupEnds.push_back(parts.size());
        glyphIndex = next;
      }
    }
    // A right-to-left run goes out in visual order, left to right, as
    // page-description files hold such text and as text extraction reads
    // it back: its glyphs and clusters both reversed, each cluster keeping
    // its own text.
    const bool rightToLeft = (first.level & 1) != 0;
    const auto runGlyphs = batchGlyphs.begin() + static_cast<std::ptrdiff_t>(prepared.glyphStart);
    const auto addCluster = [&](const Part &part) {
      batchText.append(partText, part.byte, part.bytes);
      batchClusters.push_back({static_cast<int>(part.bytes), part.glyphs});
    };
    if (rightToLeft && ordered) {
      // Clusters go out from left to right; a cluster's own glyphs keep
      // their order, a base letter before the marks drawn on it.
      visual.clear();
      size_t glyphEnd = end - index;
      for (size_t group = groupEnds.size(); group-- > 0;) {
        const size_t partStart = group == 0 ? 0 : groupEnds[group - 1];
        size_t glyphCount = 0;
        for (size_t part = partStart; part < groupEnds[group]; ++part)
          glyphCount += static_cast<size_t>(parts[part].glyphs);
        const size_t glyphStart = glyphEnd - glyphCount;
        visual.insert(visual.end(), runGlyphs + static_cast<std::ptrdiff_t>(glyphStart),
                      runGlyphs + static_cast<std::ptrdiff_t>(glyphEnd));
        glyphEnd = glyphStart;
      }
      std::copy(visual.begin(), visual.end(), runGlyphs);
      for (size_t group = groupEnds.size(); group-- > 0;) {
        const size_t partStart = group == 0 ? 0 : groupEnds[group - 1];
        for (size_t part = partStart; part < groupEnds[group]; ++part) addCluster(parts[part]);
      }
    } else {
      if (rightToLeft) std::reverse(runGlyphs, batchGlyphs.end());
      for (const Part &part : parts) addCluster(part);
    }
    prepared.clusterCount = batchClusters.size() - prepared.clusterStart;
    prepared.byteCount = batchText.size() - prepared.byteStart;
    batch.push_back(prepared);
  };

  // The scaled fonts of the runs drawn in one call, each made once: words
  // and the spaces between them often alternate between two faces, and
  // cairo looking a scaled font up again at each change costs about as much
  // as drawing a word. The context takes one it had just before back
  // without a look-up.
  struct ScaledFont {
    cairo_font_face_t *face = nullptr;
    double size = 0;
    cairo_scaled_font_t *scaled = nullptr;
  };
  std::vector<ScaledFont> scaledFonts;
  const auto setFont = [&](cairo_t *context, const Font &font) {
    cairo_font_face_t *face = font.cairoFontFace();
    const double size = font.pointSize();
    for (const ScaledFont &known : scaledFonts) {
      if (known.face == face && known.size == size) {
        cairo_set_scaled_font(context, known.scaled);
        return;
      }
    }
    // The size set as a matrix: cairo keeps the context's scaled font when
    // face and matrix are the ones it has, where setting a size drops it.
    cairo_set_font_face(context, face);
    cairo_matrix_t fontMatrix;
    cairo_matrix_init(&fontMatrix, size, 0, 0, size, 0, 0);
    cairo_set_font_matrix(context, &fontMatrix);
    cairo_scaled_font_t *scaled = cairo_get_scaled_font(context);
    if (cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS)
      scaledFonts.push_back({face, size, cairo_scaled_font_reference(scaled)});
  };

  const auto drawPrepared = [&](cairo_t *context, const PreparedRun &prepared) {
    const Run &run = *prepared.run;
    const ShapedGlyph &first = glyphs_[run.start];
    const RunDrawing &drawing = drawingOf(run.start);
    const Font &font = *first.font;
    setFont(context, font);
    const cairo_glyph_t *placed = batchGlyphs.data() + prepared.glyphStart;
    const int count = static_cast<int>(run.end - run.start);
    const cairo_text_cluster_t *clusters = batchClusters.data() + prepared.clusterStart;
    const char *utf8 = batchText.data() + prepared.byteStart;
    if (first.upright) {
      drawUprightGlyphs(context, run.start, run.end, prepared.ordered ? clusters : nullptr,
                        prepared.clusterCount, utf8, prepared.byteCount, drawing.fill,
                        drawing.stroke, drawing.strokeWidth, font.pointSize());
      return;
    }
    if (drawing.strokeWidth <= 0) {
      setSource(context, drawing.fill);
      if (prepared.ordered && prepared.byteCount > 0) {
        cairo_show_text_glyphs(context, utf8, static_cast<int>(prepared.byteCount), placed, count,
                               clusters, static_cast<int>(prepared.clusterCount),
                               cairo_text_cluster_flags_t(0));
      } else {
        cairo_show_glyphs(context, placed, count);
      }
    }
    if (drawing.strokeWidth != 0) {
      // The width is a percentage of the font size.
      cairo_new_path(context);
      cairo_glyph_path(context, placed, count);
      cairo_set_line_width(context, std::fabs(drawing.strokeWidth) / 100 * font.pointSize());
      setSource(context, drawing.stroke);
      cairo_stroke(context);
    }
  };

  // Draws the runs gathered, under the shadow of their attribute run if
  // they have one (such a run is drawn on its own).
  const auto drawBatch = [&](const TextShadow *shadow) {
    if (batch.empty()) return;
    if (shadow != nullptr) {
      canvas.saveState();
      canvas.setShadow(shadow->shadow);
    }
    canvas.drawWithContext([&](cairo_t *context) {
      cairo_translate(context, origin.x, origin.y);
      cairo_set_font_options(context, unhintedFontOptions());
      for (const PreparedRun &prepared : batch) drawPrepared(context, prepared);
      // The scaled fonts were made for this context's transform.
      for (const ScaledFont &known : scaledFonts) cairo_scaled_font_destroy(known.scaled);
      scaledFonts.clear();
    });
    if (shadow != nullptr) canvas.restoreState();
    batch.clear();
    batchGlyphs.clear();
    batchClusters.clear();
    batchText.clear();
  };

  // With a shadow or a blend mode composed through a layer of its own in
  // force, each run is drawn on its own, as the layers would otherwise
  // differ where the runs' shadows meet. Only pixels gain from runs drawn
  // together: a PDF page takes each run as a call of its own, which keeps
  // the font subsets cairo writes into the file as they were.
  cairo_t *target = canvas.context();
  const bool together =
      canvas.drawsDirectly() && target != nullptr &&
      cairo_surface_get_type(cairo_get_group_target(target)) == CAIRO_SURFACE_TYPE_IMAGE;
  for (const Run &run : runs) {
    const ShapedGlyph &first = glyphs_[run.start];
    const LaidGlyph &firstLaid = laid_[run.start];
    const RunDrawing &drawing = drawingOf(run.start);
    const TextShadow *shadow = drawing.shadow;
    if (first.attachment) {
      drawBatch(nullptr);
      canvas.saveState();
      if (shadow != nullptr) canvas.setShadow(shadow->shadow);
      const TextAttachment &attachment = *first.attachment;
      if (attachment.draw && std::isfinite(attachment.width) && std::isfinite(attachment.height) &&
          std::isfinite(attachment.baselineOffset)) {
        canvas.translate(origin.x, origin.y);
        attachment.draw(
            canvas, {firstLaid.x,
                     firstLaid.y - first.offsetY - attachment.baselineOffset - attachment.height,
                     attachment.width, attachment.height});
      }
      canvas.restoreState();
      continue;
    }
    if (first.font->cairoFontFace() == nullptr || !std::isfinite(drawing.strokeWidth)) continue;
    if (shadow != nullptr) drawBatch(nullptr);
    prepareRun(run);
    if (shadow != nullptr || !together) drawBatch(shadow);
  }
  drawBatch(nullptr);

  // Underlines and strike-throughs over runs of one line and attribute run.
  struct Decoration {
    int64_t RunDrawing::*style;
    std::string_view color;
    bool underline;
  };
  for (const Decoration &decoration :
       {Decoration{&RunDrawing::underline, NSUnderlineColorAttributeName, true},
        Decoration{&RunDrawing::strikethrough, NSStrikethroughColorAttributeName, false}}) {
    for (size_t start = glyphRange.location; start < glyphRange.end();) {
      const RunDrawing &drawing = drawingOf(start);
      const TextAttributes &attributes = *drawing.attributes;
      const int64_t style = drawing.*decoration.style;
      size_t end = start + 1;
      while (end < glyphRange.end() && laid_[end].line == laid_[start].line &&
             sameAttributeRun(end, start)) {
        ++end;
      }
      if (style == 0 || laid_[start].line < 0) {
        start = end;
        continue;
      }
      // The line spans the run's glyphs, trailing paragraph ends left out.
      double left = 0, right = 0;
      bool any = false;
      std::shared_ptr<const Font> font;
      double shift = 0;
      for (size_t glyphIndex = start; glyphIndex < end; ++glyphIndex) {
        const ShapedGlyph &glyph = glyphs_[glyphIndex];
        if (glyph.isControl && glyph.controlCharacter != u'\t') continue;
        const double glyphLeft = laid_[glyphIndex].x;
        const double glyphRight = glyphLeft + laid_[glyphIndex].advance;
        left = any ? std::min(left, glyphLeft) : glyphLeft;
        right = any ? std::max(right, glyphRight) : glyphRight;
        if (!font && glyph.font) {
          font = glyph.font;
          shift = glyph.offsetY;
        }
        any = true;
      }
      if (!any || !font) {
        start = end;
        continue;
      }
      const CanvasColor color = ColorAttribute(attributes, decoration.color).value_or(drawing.fill);
      double thickness =
          decoration.underline ? font->underlineThickness() : font->strikethroughThickness();
      double position =
          decoration.underline ? font->underlinePosition() : font->strikethroughPosition();
      if ((style & 0xFF) == kUnderlineStyleThick) thickness *= 2;
      const double baseline = laid_[start].y - shift;
      std::vector<double> centres{baseline - position};
      if ((style & 0xFF) == kUnderlineStyleDouble) {
        centres = {baseline - position - thickness, baseline - position + thickness};
      }
      canvas.saveState();
      canvas.translate(origin.x, origin.y);
      canvas.setStrokeColor(color);
      canvas.setLineWidth(thickness);
      if ((style & kUnderlinePatternDash) != 0) {
        canvas.setLineDash({thickness * 4, thickness * 2}, 0);
      } else if ((style & kUnderlinePatternDot) != 0) {
        canvas.setLineDash({thickness, thickness}, 0);
      }
      for (double centre : centres) {
        CanvasPath line;
        line.moveTo(left, centre);
        line.lineTo(right, centre);
        canvas.strokePath(line);
      }
      canvas.restoreState();
      start = end;
    }
  }
}

}  // namespace ardix::platform
