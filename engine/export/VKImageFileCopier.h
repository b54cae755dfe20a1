#pragma once

// Fills image files the writer has created with the bytes of earlier files,
// on a thread of its own. The writer claims each name itself (the file is
// created exclusively, in the package's order) and hands the open file
// over; the copy through the kernel then runs beside the writer. A copy
// that fails leaves its file open and empty for the writer to make again.
// Used from one thread (the writer's); the copying thread touches only the
// files and their sources' names.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"

class VKImageFileCopier {
 public:
  // A file to fill with the bytes of the file at *from (the caller's, kept
  // until the copy is taken back), which holds size bytes. ticket is the
  // writer's own mark for what it needs to make the file again.
  struct Copy {
    std::unique_ptr<ardix::platform::NewFile> file;
    const std::string *from = nullptr;
    uint64_t size = 0;
    uint64_t ticket = 0;
  };
  // A finished copy: status 0 with the file finished whole, else the file
  // still open (emptied) for the writer to make again.
  struct Outcome {
    uint64_t ticket = 0;
    int status = 0;
    std::unique_ptr<ardix::platform::NewFile> file;
  };

  VKImageFileCopier();
  // Waits for the copies handed over.
  ~VKImageFileCopier();
  VKImageFileCopier(const VKImageFileCopier &) = delete;
  VKImageFileCopier &operator=(const VKImageFileCopier &) = delete;

  // Starts the copying thread, once; false when the system refuses it (the
  // caller then copies the files itself).
  bool start();
  // Hands the copy to the thread (started), first waiting while a bounded
  // number of files (open descriptors) are queued.
  void copyLater(Copy copy);
  // The copies finished since the last call, in *finished (emptied first);
  // with wait, after every copy handed over is finished.
  void takeFinished(bool wait, std::vector<Outcome> *finished);

 private:
  static Outcome copyNow(Copy job);
  void work();

  std::mutex lock_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  // Their room is kept and passed between the threads, so that a copy asks
  // the allocator for nothing the other thread gives back.
  std::vector<Copy> waiting_;
  std::vector<Outcome> done_;
  // Copies the thread has taken and not yet finished.
  size_t copying_ = 0;
  // done_ holds something.
  std::atomic<bool> anyFinished_{false};
  bool stopping_ = false;
  bool threadRefused_ = false;
  std::thread thread_;
};
