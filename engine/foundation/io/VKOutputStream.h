#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/foundation/containers/VKObject.h"

class VKFilePath;

// The engine's byte sink: writes a file, with little-endian 16- and 32-bit
// writers. The status word holds the result of the latest operation that
// gives one. A seek back followed by writes overwrites the bytes there.
//
// Writes are buffered: only close() tells whether the file was completed,
// so writers that report success call it and check its status.
class VKOutputStream : public VKObject {
 public:
  // No file: every operation that gives a status gives -1.
  VKOutputStream();
  // Creates or empties the path's file; status -1 when it does not open.
  // The path is borrowed.
  explicit VKOutputStream(VKFilePath *path);

  FILE *fileHandle() const { return file_; }
  VKFilePath *filePath() const { return filePath_; }

  // 0, 1 when fewer bytes were written, -1 without a file.
  virtual int write(const void *bytes, int64_t n);
  virtual int getPosition(int64_t *position);
  // Moves to an absolute offset: 0 or -1.
  virtual int seek(int64_t offset);
  // The length of what was written, the position kept; 0 without a file.
  virtual int64_t length();
  // Does nothing; 0.
  virtual int setLength(int64_t length);
  // Flushes and closes the file: 0, or -1 when the file could not be
  // completed or there is none. Later operations find no file.
  virtual int close();

  // A stream that keeps its bytes in memory may lend room at their end, so
  // that a writer fills it in place instead of handing over a copy: at least
  // one writable byte, *available telling how many. commitRoom(count) then
  // adds the first count of them as write would add a copy; nothing else
  // may be written to the stream in between. This stream lends none: null,
  // and commitRoom gives -1.
  virtual uint8_t *borrowRoom(int64_t *available);
  virtual int commitRoom(int64_t count);

  // The error number of the first operation on the file that failed (for
  // example ENOSPC for a full disk); 0 when none did.
  int errorNumber() const { return errorNumber_; }

  int writeUInt16LE(uint16_t value);
  // The status of the first half that failed, else 0: a short low half
  // followed by a written high half would otherwise pass for a whole value.
  int writeUInt32LE(uint32_t value);

 protected:
  ~VKOutputStream() override;
  // Records the status of an operation and gives it.
  int finishWith(int status) {
    setStatus(status);
    return status;
  }

 private:
  // Keeps errno as errorNumber when none is kept yet.
  void noteError();

  VKFilePath *filePath_ = nullptr;
  FILE *file_ = nullptr;
  int errorNumber_ = 0;
};
