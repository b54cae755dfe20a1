#pragma once

// Answers of the installed-font lookups kept in a file from one run of the
// program to the next, so that a run whose questions were all asked before
// never loads the font configuration: fontconfig reads and parses its
// configuration files and font caches at its first use, which costs a
// one-page conversion more than reading and rebuilding its page.
//
// The file holds, beside the answers, a stamp of what they were made from:
// the environment fontconfig reads (its own variables, the home and XDG
// folders, the locale), and the identity (inode, size and modification
// time) of the fontconfig library file, of every configuration file and
// folder it loaded, of the user's configuration files it would load were
// they there, and of every font folder it scans. The answers count only while each of them is
// as the stamp says, which is how fontconfig itself tells whether its font
// caches still hold; a process that runs long looks again at most every
// 30 seconds, fontconfig's own rescan interval.
//
// Keys and answers are opaque bytes to the store. Thread-safe.

#include <optional>
#include <string>

namespace ardix::platform {

class StoredFontAnswers {
 public:
  // The process's store; it keeps nothing until a file is given.
  static StoredFontAnswers &shared();

  // Keeps answers in the file (made with its folder when missing, for the
  // user alone), read at the first question and used when its stamp holds;
  // written when the process ends normally, if it learned anything new.
  void useFile(const std::string &path);
  bool enabled() const;

  // The stored answer to the question; nothing when there is none or the
  // store is not in use or no longer holds.
  std::optional<std::string> find(const std::string &question);
  // Keeps an answer that fontconfig gave; the stamp is made from the loaded
  // configuration when the store had none.
  void record(const std::string &question, const std::string &answer);

  // Writes the file now when something new was learned; false when that
  // failed.
  bool save();
  // Forgets the file and every answer (for tests that start over as a new
  // process would).
  void reset();

  StoredFontAnswers(const StoredFontAnswers &) = delete;
  StoredFontAnswers &operator=(const StoredFontAnswers &) = delete;

 private:
  StoredFontAnswers();
  struct State;
  State *state_;
};

}  // namespace ardix::platform
