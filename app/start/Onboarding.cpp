/*
 * Runs the actions of a hint page, turns short HTML into Pango markup and shows the save-folder
 * sheet once. The conversion is a single pass: text and tags go to a writer that keeps a stack of
 * open elements and holds blanks and paragraph breaks back until something follows them. A clicked
 * link is tried as a command of the application's own scheme before the desktop gets it. The
 * sheet's mark in the onboarding settings is written before the sheet appears.
 */
#include "app/start/Onboarding.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "app/shell/HelpHandler.h"
#include "app/shell/URLSchemeManager.h"
#include "app/start/HelpActions.h"
#include "app/ui/UI.h"
#include "app/ui/UILog.h"
#include "app/values/UserDefaults.h"
#include "platform/UTF8.h"

void OnboardingViewController::close() {
  // With the box off nothing is written, so a key set earlier keeps its value and an unset one
  // stays unset.
  if (dontShowAgain && prefKey) UserDefaults::standard().set(*prefKey, SettingValue(true));
  // Last, and from a copy: taking the page away may end this controller.
  const std::function<void()> onClose = onClose_;
  if (onClose) onClose();
}

ui::OnboardingPage OnboardingViewController::content() const {
  ui::OnboardingPage page;
  page.title = titleValue.value_or("");
  page.subtitle = subtitleValue.value_or("");
  page.descriptionMarkup = descriptionValue.value_or("");
  page.helpButtonShown = !helpButtonHidden();
  return page;
}

void OnboardingViewController::help() {
  if (buttonUrl) ui::current().openURI(*buttonUrl);
}

bool OnboardingViewController::clickedOnLink(const std::string &url) {
  // The order matters. A false answer covers foreign links as well as own commands that web
  // content may not run, so the scheme test has to stand between this call and openURI; otherwise
  // a refused command would go out to the desktop. The method's own false result means that the
  // desktop was asked.
  if (URLSchemeManager::processURL(url, URLSchemeManager::Origin::webContent)) return true;
  if (URLSchemeManager::isOwnSchemeURL(url)) return true;  // refused, never sent back out
  ui::current().openURI(url);
  return false;
}

namespace {

std::string escaped(const std::string &text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void appendUTF8(std::string &out, uint32_t code) {
  ardix::platform::AppendUTF8(out, code == 0 ? 0xFFFD : code);
}

// The text with its character references decoded.
std::string decodeEntities(const std::string &text) {
  std::string out;
  size_t index = 0;
  while (index < text.size()) {
    if (text[index] != '&') {
      out += text[index++];
      continue;
    }
    const size_t semicolon = text.find(';', index);
    // A name has at most 9 characters, just enough for #x and seven digits. A semicolon farther
    // off is taken as part of the sentence, and the ampersand is copied as text.
    if (semicolon == std::string::npos || semicolon - index > 10) {
      out += text[index++];
      continue;
    }
    const std::string name = text.substr(index + 1, semicolon - index - 1);
    std::optional<uint32_t> code;
    if (name == "amp")
      code = '&';
    else if (name == "lt")
      code = '<';
    else if (name == "gt")
      code = '>';
    else if (name == "quot")
      code = '"';
    else if (name == "apos")
      code = '\'';
    else if (name == "nbsp")
      code = 0xA0;
    else if (name == "copy")
      code = 0xA9;
    else if (name == "reg")
      code = 0xAE;
    else if (name == "trade")
      code = 0x2122;
    else if (name == "hellip")
      code = 0x2026;
    else if (name == "ndash")
      code = 0x2013;
    else if (name == "mdash")
      code = 0x2014;
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits = name.substr(hex ? 2 : 1);
      uint32_t value = 0;
      // At most seven digits keep the value inside 32 bits: seven hex F digits make 268435455.
      bool good = !digits.empty() && digits.size() <= 7;
      for (const char c : digits) {
        if (!good) break;
        // For #xE9 the digits are 14 and 9, and 14 * 16 + 9 = 233, the code that #233 gives in
        // base 10. A character outside the base yields -1 and spoils the whole reference.
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                              : -1;
        if (digit < 0) good = false;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      if (good) code = value;
    }
    // An unknown reference stays as written. Only its ampersand is consumed here, so another
    // reference that starts inside the rejected piece is still found.
    if (!code) {
      out += text[index++];
      continue;
    }
    appendUTF8(out, *code);
    index = semicolon + 1;
  }
  return out;
}

// Works byte by byte and keeps the length, so attribute() can use positions found in the lowered
// copy on the original tag.
std::string lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of an attribute of a tag's text ("a href='x'"); none without.
std::optional<std::string> attribute(const std::string &tag, const std::string &name) {
  size_t index = 0;
  const std::string lowered = lower(tag);
  while ((index = lowered.find(name, index)) != std::string::npos) {
    // The name must follow a blank, so data-href is not taken for href; the search goes on behind
    // such a hit.
    const bool boundary = index > 0 && std::isspace(static_cast<unsigned char>(lowered[index - 1]));
    size_t at = index + name.size();
    while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at]))) ++at;
    if (!boundary || at >= tag.size() || tag[at] != '=') {
      index += name.size();
      continue;
    }
    ++at;
    while (at < tag.size() && std::isspace(static_cast<unsigned char>(tag[at]))) ++at;
    if (at >= tag.size()) return std::nullopt;
    if (tag[at] == '"' || tag[at] == '\'') {
      const size_t end = tag.find(tag[at], at + 1);
      if (end == std::string::npos) return std::nullopt;
      return decodeEntities(tag.substr(at + 1, end - at - 1));
    }
    size_t end = at;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end]))) ++end;
    return decodeEntities(tag.substr(at, end - at));
  }
  return std::nullopt;
}

// Collects the markup in out_. Blanks and paragraph breaks are only noted, and written once text
// or an opening tag follows, so runs of them shrink and none trail behind. A closing tag writes
// neither, so a blank just before it comes out just after it. The stack in open_ keeps the tags
// nested whatever order the HTML closes them in.
class MarkupWriter {
 public:
  std::string finish() {
    while (!open_.empty()) closeTop();
    // No line breaks at the end.
    while (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return out_;
  }

  // Folds a run of white space into one blank, even across calls, because pendingSpace_ outlives
  // the call. At a line start the blank is dropped.
  void text(const std::string &raw) {
    for (const char c : raw) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        pendingSpace_ = true;
        continue;
      }
      if (pendingSpace_ && !atLineStart()) out_ += ' ';
      pendingSpace_ = false;
      flushBreaks();
      std::string one(1, c);
      out_ += escaped(one);
      wrote_ = true;
    }
  }
  // Text as it stands (entities already decoded).
  void literal(const std::string &decoded) {
    if (pendingSpace_ && !atLineStart()) out_ += ' ';
    pendingSpace_ = false;
    flushBreaks();
    out_ += escaped(decoded);
    wrote_ = true;
  }

  // At least `count` line breaks before the next text (none at the start).
  void lineBreaks(int count) {
    if (!wrote_) return;
    // The larger request wins instead of adding up: the end of one paragraph and the start of the
    // next ask for 2 each, and 2 come out.
    pendingBreaks_ = std::max(pendingBreaks_, count);
    pendingSpace_ = false;
  }
  void forcedBreak() {
    // Written at once, unlike lineBreaks(), so several in a row add up; finish() still removes
    // those at the end.
    flushBreaks();
    out_ += '\n';
    pendingSpace_ = false;
  }

  void open(const std::string &html, const std::string &markupTag, const std::string &attributes) {
    flushBreaks();
    if (pendingSpace_ && !atLineStart()) out_ += ' ';
    pendingSpace_ = false;
    out_ += "<" + markupTag + attributes + ">";
    open_.push_back({html, markupTag});
  }
  // Closes the markup tags down to the latest one opened for `html`.
  void close(const std::string &html) {
    // Elements opened inside the wanted one are closed first and not opened again, so an i left
    // open inside a b ends with the b. An end tag without a matching start changes nothing.
    for (size_t index = open_.size(); index-- > 0;) {
      if (open_[index].html != html) continue;
      while (open_.size() > index) closeTop();
      return;
    }
  }

 private:
  struct Open {
    std::string html;
    std::string markup;
  };
  bool atLineStart() const { return out_.empty() || out_.back() == '\n' || pendingBreaks_ > 0; }
  void flushBreaks() {
    for (; pendingBreaks_ > 0; --pendingBreaks_) out_ += '\n';
  }
  void closeTop() {
    out_ += "</" + open_.back().markup + ">";
    open_.pop_back();
  }

  std::string out_;
  std::vector<Open> open_;
  bool pendingSpace_ = false;
  // Set by text and not by tags, so paragraph breaks asked for before the first text are dropped.
  bool wrote_ = false;
  int pendingBreaks_ = 0;
};

}  // namespace

std::string OnboardingViewController::markupFromHTML(const std::string &html) {
  MarkupWriter writer;
  struct List {
    bool ordered;
    int number;
  };
  std::vector<List> lists;
  std::string skipping;  // the element whose content is left out
  size_t index = 0;
  while (index < html.size()) {
    if (html[index] != '<') {
      const size_t next = html.find('<', index);
      const std::string chunk =
          html.substr(index, next == std::string::npos ? std::string::npos : next - index);
      index = next == std::string::npos ? html.size() : next;
      if (!skipping.empty()) continue;
      // Entities are decoded after the blanks are folded, so that &nbsp;
      // stays.
      size_t start = 0;
      while (start < chunk.size()) {
        const size_t amp = chunk.find('&', start);
        writer.text(
            chunk.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
        if (amp == std::string::npos) break;
        const size_t semicolon = chunk.find(';', amp);
        // The same limit of 10 as in decodeEntities(). A lone ampersand goes on as one character,
        // so in R&D the D passes through text() again; either way the end lies behind the
        // ampersand and the loop advances.
        const size_t end =
            semicolon == std::string::npos || semicolon - amp > 10 ? amp + 1 : semicolon + 1;
        writer.literal(decodeEntities(chunk.substr(amp, end - amp)));
        start = end;
      }
      continue;
    }
    // Tested before the general tag, because a comment may hold a closing angle bracket of its
    // own. One that never ends takes the rest with it.
    if (html.compare(index, 4, "<!--") == 0) {
      const size_t end = html.find("-->", index + 4);
      index = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    const size_t end = html.find('>', index);
    if (end == std::string::npos) {
      if (skipping.empty()) writer.text(html.substr(index));
      break;
    }
    std::string tag = html.substr(index + 1, end - index - 1);
    index = end + 1;
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.erase(0, 1);
    size_t nameEnd = 0;
    while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
      ++nameEnd;
    const std::string name = lower(tag.substr(0, nameEnd));
    // Only the end tag of the skipped element counts here: a style inside a head neither ends nor
    // replaces the skipping.
    if (!skipping.empty()) {
      if (closing && name == skipping) skipping.clear();
      continue;
    }
    if (name == "head" || name == "style" || name == "script" || name == "title") {
      // A self-closed element has no end tag to wait for, so skipping from it would lose the rest.
      if (!closing && (tag.empty() || tag.back() != '/')) skipping = name;
      continue;
    }
    if (name == "p" || name == "div") {
      writer.lineBreaks(2);
    } else if (name == "br") {
      writer.forcedBreak();
    } else if (name == "b" || name == "strong" || name == "i" || name == "em" || name == "u") {
      const std::string markup = name == "strong" ? "b" : name == "em" ? "i" : name;
      if (closing) {
        writer.close(name);
      } else {
        writer.open(name, markup, "");
      }
    } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
      if (closing) {
        writer.close(name);
        writer.lineBreaks(2);
      } else {
        // Asked for before the span opens, as open() writes pending breaks first; at the end the
        // span closes before the breaks, which keeps both outside it.
        writer.lineBreaks(2);
        writer.open(name, "span", " weight=\"bold\" size=\"large\"");
      }
    } else if (name == "a") {
      if (closing) {
        writer.close("a");
      } else if (const std::optional<std::string> href = attribute(tag, "href")) {
        writer.open("a", "a", " href=\"" + escaped(*href) + "\"");
      }
    } else if (name == "ul" || name == "ol") {
      if (closing) {
        if (!lists.empty()) lists.pop_back();
      } else {
        lists.push_back({name == "ol", 0});
      }
      // An empty line follows the end of the outermost list; the start of a list or the end of a
      // nested one only begins a new line.
      writer.lineBreaks(lists.empty() ? 2 : 1);
    } else if (name == "li") {
      if (closing) continue;
      writer.lineBreaks(1);
      std::string marker = "\u2022 ";
      if (!lists.empty() && lists.back().ordered) {
        marker = std::to_string(++lists.back().number) + ". ";
      }
      // Two blanks for each level below the first, so an item three lists deep gets 4. text()
      // would fold this indent away.
      writer.literal(std::string(lists.size() > 1 ? (lists.size() - 1) * 2 : 0, ' ') + marker);
    }
  }
  return writer.finish();
}

std::string OnboardingViewController::descriptionFromHTML(const std::string &html,
                                                          const std::string &labelColour) {
  // Helvetica at 10 points in the label colour; fontconfig puts its
  // metric-compatible sans-serif in where Helvetica itself is not installed.
  return "<span font_family=\"Helvetica\" font_size=\"10pt\" foreground=\"" + escaped(labelColour) +
         "\">" + markupFromHTML(html) + "</span>";
}

namespace SavePathPrefsOnboardingVC {

bool presentIfNeeded(const std::function<void()> &present) {
  UserDefaults &onboarding = UserDefaults::onboarding();
  if (onboarding.boolForKey(kShownKey)) return false;
  // Written before `present` runs, so a second call made while the sheet is still up returns
  // false. An empty `present` leaves the mark set all the same.
  onboarding.set(kShownKey, SettingValue(true));
  ui::log("window", {{"title", std::string("Export Locations")}});
  if (present) present();
  return true;
}

namespace {

ui::Alert savePathSheet() {
  ui::Alert sheet;
  sheet.style = ui::AlertStyle::informational;
  sheet.message = "Where Exports Are Saved";
  sheet.informative =
      "The save panel of an export starts in the folder that Preferences \u203a General "
      "names: the folder used last, the document's folder or a folder you choose.";
  sheet.buttons = {"Continue", "About"};
  return sheet;
}

}  // namespace

void present(const std::optional<std::string> &window, std::function<void()> then) {
  // An alert closes with its button: after About the sheet is shown again,
  // so that it stays until Continue.
  if (!window || window->empty()) {
    while (ui::current().runAlert(savePathSheet()).response == ui::kSecondButton) clickedAbout();
    if (then) then();
    return;
  }
  // The handler keeps its own window name and `then`, as it may run after this call has returned.
  // About shows a new sheet with the same `then`, which runs only after the answer that ends the
  // chain.
  ui::current().beginSheet(savePathSheet(), *window,
                           [window, then = std::move(then)](ui::AlertAnswer answer) {
                             if (answer.response != ui::kSecondButton) {
                               if (then) then();
                               return;
                             }
                             clickedAbout();
                             present(window, then);
                           });
}

void clickedAbout() {
  HelpActions::openWebPage(
      DocumentationUtil::documentationURL(DocumentationTopic::generalPreferences));
}

}  // namespace SavePathPrefsOnboardingVC
