#pragma once

// Converting the shared sample documents in a child process with a time
// limit, and reading back what the written package holds, for the
// conversion's corpus tests.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "bridge/conversion/DSConversionController.h"
#include "bridge/conversion/testing/RecordingConversionDelegate.h"
#include "testing/ToolOutput.h"

namespace ardix::testing {

// A guard against a conversion that never ends, not a measure of speed: it
// is far above what any sample takes on a busy machine under the sanitizers,
// so that load alone never turns a result into a timeout.
constexpr double kFileLimitSeconds = 180.0;

inline std::string quoted(const std::filesystem::path &path) { return "'" + path.string() + "'"; }

// The value of an attribute in the text of an XML start tag.
inline std::string attribute(const std::string &element, const std::string &name) {
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return element.substr(start, element.find('"', start) - start);
}

// How one conversion in a child process ended.
struct Outcome {
  std::string status = "crash";
  int pages = 0;
  bool passwordText = false;
  std::string package;
};

// Converts pdf (to IDML unless another type is given) in a child process
// killed after kFileLimitSeconds; the child
// reports one line through a pipe. The status is "finished", "canceled",
// "error<status>", "none" or "several" (terminal callbacks), "timeout" or
// "crash".
inline Outcome convertInChild(const std::filesystem::path &pdf,
                              const std::filesystem::path &destination, double *seconds,
                              ConversionType type = ConversionTypeIDML) {
  int channel[2];
  Outcome outcome;
  if (pipe(channel) != 0) return outcome;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    RecordingConversionDelegate delegate;
    auto controller = VKRef<DSConversionController>::adopt(
        new DSConversionController(pdf.string(), destination.string(), type, {}, &delegate));
    controller->prepareConversion();
    std::string line = "none";
    if (delegate.terminals.size() == 1) {
      const TerminalCallback &terminal = delegate.terminals[0];
      line = terminal.kind == TerminalCallback::Finished ? "finished"
             : terminal.kind == TerminalCallback::Canceled
                 ? "canceled"
                 : "error" + std::to_string(terminal.status);
    } else if (delegate.terminals.size() > 1) {
      line = "several";
    }
    line += " " + std::to_string(controller->pageCount()) + " " +
            (delegate.sawText(kDSPasswordNeededText) ? "1" : "0") + " " +
            (delegate.terminals.empty() ? std::string() : delegate.terminals[0].destination) + "\n";
    const ssize_t written = write(channel[1], line.data(), line.size());
    _exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
  }
  close(channel[1]);
  int waitStatus = 0;
  bool ended = false;
  while (!ended) {
    const pid_t done = waitpid(child, &waitStatus, WNOHANG);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == child) {
      ended = true;
    } else if (*seconds > kFileLimitSeconds) {
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
      close(channel[0]);
      outcome.status = "timeout";
      return outcome;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string report;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(channel[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<size_t>(count));
  close(channel[0]);
  if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0 || report.empty()) return outcome;
  std::istringstream fields(report);
  int password = 0;
  fields >> outcome.status >> outcome.pages >> password;
  outcome.passwordText = password != 0;
  std::getline(fields >> std::ws, outcome.package);
  return outcome;
}

// XML character data with its entity and character references decoded.
inline std::string decodedXMLText(const std::string &text) {
  std::string decoded;
  for (size_t index = 0; index < text.size(); ++index) {
    const size_t end = text[index] == '&' ? text.find(';', index) : std::string::npos;
    if (end == std::string::npos) {
      decoded.push_back(text[index]);
      continue;
    }
    const std::string name = text.substr(index + 1, end - index - 1);
    index = end;
    if (name == "amp")
      decoded += '&';
    else if (name == "lt")
      decoded += '<';
    else if (name == "gt")
      decoded += '>';
    else if (name == "quot")
      decoded += '"';
    else if (name == "apos")
      decoded += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      const unsigned long code =
          name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16) : std::stoul(name.substr(1));
      char32_t character = static_cast<char32_t>(code);
      if (character < 0x80) {
        decoded.push_back(static_cast<char>(character));
      } else if (character < 0x800) {
        decoded.push_back(static_cast<char>(0xC0 | (character >> 6)));
        decoded.push_back(static_cast<char>(0x80 | (character & 0x3F)));
      } else if (character < 0x10000) {
        decoded.push_back(static_cast<char>(0xE0 | (character >> 12)));
        decoded.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        decoded.push_back(static_cast<char>(0x80 | (character & 0x3F)));
      } else {
        decoded.push_back(static_cast<char>(0xF0 | (character >> 18)));
        decoded.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
        decoded.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        decoded.push_back(static_cast<char>(0x80 | (character & 0x3F)));
      }
    }
  }
  return decoded;
}

// The text of one story part: its Content elements in order, a line end for
// each Br and after each table cell.
inline std::string storyPartText(const std::string &story) {
  std::string text;
  for (size_t at = story.find('<'); at != std::string::npos; at = story.find('<', at + 1)) {
    if (story.compare(at, 9, "<Content>") == 0) {
      const size_t start = at + 9;
      const size_t end = story.find("</Content>", start);
      if (end == std::string::npos) break;
      text += decodedXMLText(story.substr(start, end - start));
      at = end;
    } else if (story.compare(at, 3, "<Br") == 0 || story.compare(at, 7, "</Cell>") == 0) {
      text += '\n';
    }
  }
  return text;
}

// The bytes of a file, empty when it cannot be read.
inline std::string fileText(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The stories of a package read in the order of their text frames: spread
// after spread in the designmap's order, frame after frame in each spread's
// item order, each story once. The package is unpacked once, beside itself.
inline std::string packageStoryText(const std::filesystem::path &package) {
  const std::filesystem::path unpacked = package.string() + ".unpacked";
  toolOutput("unzip -q -o " + quoted(package) + " -d " + quoted(unpacked));
  std::string text;
  std::set<std::string> seen;
  const std::string designmap = fileText(unpacked / "designmap.xml");
  for (size_t at = designmap.find("<idPkg:Spread "); at != std::string::npos;
       at = designmap.find("<idPkg:Spread ", at + 1)) {
    const std::string source = attribute(designmap.substr(at, designmap.find('>', at) - at), "src");
    const std::string spread = fileText(unpacked / source);
    for (size_t frame = spread.find("<TextFrame "); frame != std::string::npos;
         frame = spread.find("<TextFrame ", frame + 1)) {
      const std::string story =
          attribute(spread.substr(frame, spread.find('>', frame) - frame), "ParentStory");
      if (story.empty() || !seen.insert(story).second) continue;
      text += storyPartText(fileText(unpacked / ("Stories/Story_" + story + ".xml")));
      text += '\n';
    }
  }
  return text;
}

}  // namespace ardix::testing
