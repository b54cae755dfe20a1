/*
 * Turns SIGINT and SIGTERM into a request to stop with a deadline behind it. The handler records
 * the signal, raises the caller's cancel flag and posts a semaphore; a detached thread waiting
 * there allows the grace period, then removes the registered folders and exits. Where the process
 * stops in time, finish does the same removal and supplies the status. The mutex guards the folder
 * set, which the handler never touches.
 */
#include "app/export/Interruption.h"

#include <semaphore.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace Interruption {

namespace {

std::atomic<int> gSignal{0};
std::atomic<bool> *gCancel = nullptr;
sem_t gWake;
std::mutex gMutex;
std::set<std::string> &partialOutputs() {
  static auto *folders = new std::set<std::string>();  // outlives every thread
  return *folders;
}

void removePartialOutputs() {
  std::lock_guard lock(gMutex);
  for (const std::string &folder : partialOutputs()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  partialOutputs().clear();
}

// Only async-signal-safe work: two atomic stores and a semaphore post.
void onSignal(int number) {
  int expected = 0;
  // Succeeds only while the value is 0, so the first signal fixes the status: SIGINT (2) followed
  // by SIGTERM still ends with 130.
  gSignal.compare_exchange_strong(expected, number);
  if (gCancel != nullptr) gCancel->store(true);
  sem_post(&gWake);
}

// Waits for the first signal, grants the conversions the grace period to
// stop, then ends the process; a second signal cuts the wait short.
void watch(std::chrono::milliseconds grace) {
  while (sem_wait(&gWake) != 0) {
  }
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  // sem_timedwait wants an absolute time with tv_nsec below one second, so the sum is carried: 900
  // ms on top of 300000000 ns gives one second more and 200000000 ns.
  const auto total = std::chrono::nanoseconds(grace).count() + until.tv_nsec;
  until.tv_sec += static_cast<time_t>(total / 1000000000);
  until.tv_nsec = static_cast<long>(total % 1000000000);
  while (sem_timedwait(&gWake, &until) != 0 && errno == EINTR) {
  }
  removePartialOutputs();
  _exit(128 + gSignal.load());
}

}  // namespace

void install(std::atomic<bool> *cancel, std::chrono::milliseconds grace) {
  gCancel = cancel;
  // The semaphore must exist before the thread waits on it and before a handler can post it.
  sem_init(&gWake, 0, 0);
  std::thread(watch, grace).detach();
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void addPartialOutput(const std::string &folder) {
  if (folder.empty()) return;
  std::lock_guard lock(gMutex);
  partialOutputs().insert(folder);
}

void forgetPartialOutput(const std::string &folder) {
  std::lock_guard lock(gMutex);
  partialOutputs().erase(folder);
}

int receivedSignal() { return gSignal.load(); }

int finish(int status) {
  const int number = gSignal.load();
  if (number == 0) return status;
  removePartialOutputs();
  return 128 + number;
}

}  // namespace Interruption
