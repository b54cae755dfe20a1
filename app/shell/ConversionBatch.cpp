#include "app/shell/ConversionBatch.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

// A conversion's peak grows with its file (pictures held while they are
// encoded, the page being rebuilt) over a base that every conversion
// holds: a 65-page book of 2.8 MiB peaks near 72 MiB, a 1,027-page
// document near 120 MiB.
constexpr uint64_t kBaseBudget = uint64_t{192} << 20;
constexpr uint64_t kBudgetPerFileByte = 8;
// The share of the available memory a batch may fill, leaving room for the
// rest of the system.
constexpr uint64_t kMemorySharePercent = 75;
constexpr int kMostWorkers = 256;
// The cores one conversion keeps busy at once.
constexpr int kCoresPerConversion = 2;

int processorsOfProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace

namespace ConversionBatch {

uint64_t memoryBudgetFor(uint64_t fileSize) {
  const uint64_t scaled =
      fileSize > UINT64_MAX / kBudgetPerFileByte ? UINT64_MAX : fileSize * kBudgetPerFileByte;
  return scaled > UINT64_MAX - kBaseBudget ? UINT64_MAX : kBaseBudget + scaled;
}

int workerCount(size_t jobs) {
  // A conversion keeps about two cores busy: its reading thread, and its
  // pipeline beside it (spread writing, picture encoding, deflate). One
  // conversion per core left the longest conversion's pipeline competing
  // with a dozen others for the cores, and it ended the batch near twice
  // its time alone; a conversion per two cores still finishes the smaller
  // files while the longest one runs, with less CPU time spent in all.
  int workers =
      std::max(1, (processorsOfProcess() + kCoresPerConversion - 1) / kCoresPerConversion);
  if (const char *asked = std::getenv("ARDIX_CONVERSION_JOBS"); asked != nullptr) {
    char *end = nullptr;
    const long value = std::strtol(asked, &end, 10);
    if (end != asked && *end == '\0' && value >= 1 && value <= kMostWorkers)
      workers = static_cast<int>(value);
  }
  workers = std::min(workers, kMostWorkers);
  if (jobs < static_cast<size_t>(workers)) workers = static_cast<int>(std::max<size_t>(jobs, 1));
  return workers;
}

uint64_t availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> name >> kilobytes) {
    std::getline(meminfo, unit);
    if (name == "MemAvailable:") {
      if (kilobytes > UINT64_MAX / 1024 / 100) return UINT64_MAX;
      return kilobytes * 1024 / 100 * kMemorySharePercent;
    }
  }
  return 0;
}

void run(std::vector<ConversionBatchJob> &jobs, int workers, uint64_t memory, std::ostream &out,
         const std::function<bool(size_t)> &started) {
  if (workers <= 1 || jobs.size() <= 1) {
    // One at a time on this thread, each line as it comes.
    for (size_t index = 0; index < jobs.size(); ++index) {
      if (started(index)) jobs[index].run(out);
    }
    return;
  }
  // Largest first; equal sizes keep the request's order.
  std::vector<size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return jobs[a].size > jobs[b].size; });

  std::mutex lock;
  std::condition_variable changed;
  size_t nextToStart = 0;  // in order
  size_t nextToWrite = 0;  // in the request's order
  size_t running = 0;
  uint64_t budgetInUse = 0;
  std::vector<std::string> lines(jobs.size());
  std::vector<bool> finished(jobs.size(), false);

  auto admitted = [&]() {
    if (nextToStart == order.size()) return true;
    if (running == 0 || memory == 0) return true;
    const uint64_t budget = jobs[order[nextToStart]].memoryBudget;
    return budget <= memory && budgetInUse <= memory - budget;
  };
  // Takes the next job to start, waiting while the memory bound holds it
  // back; none once every job has started. Called with the lock held.
  auto startNext = [&](std::unique_lock<std::mutex> &guard) -> std::optional<size_t> {
    changed.wait(guard, admitted);
    if (nextToStart == order.size()) return std::nullopt;
    const size_t index = order[nextToStart++];
    ++running;
    budgetInUse += jobs[index].memoryBudget;
    return index;
  };
  // Runs the job taken, then the next ones, until none is left to start;
  // after each, writes the lines of every finished job that comes next in
  // the request's order. Called with the lock held.
  auto work = [&](std::unique_lock<std::mutex> &guard, size_t index) {
    for (;;) {
      guard.unlock();
      std::ostringstream buffer;
      if (started(index)) jobs[index].run(buffer);
      guard.lock();
      --running;
      budgetInUse -= jobs[index].memoryBudget;
      lines[index] = buffer.str();
      finished[index] = true;
      while (nextToWrite < jobs.size() && finished[nextToWrite]) {
        out << lines[nextToWrite];
        lines[nextToWrite].clear();
        lines[nextToWrite].shrink_to_fit();
        ++nextToWrite;
      }
      out.flush();
      changed.notify_all();
      const std::optional<size_t> next = startNext(guard);
      if (!next) return;
      index = *next;
    }
  };

  // The largest job is taken before the other workers are made, and the
  // calling thread runs it: it starts at once, not after the threads'
  // creation, and on the thread a conversion of one file runs on.
  std::unique_lock<std::mutex> guard(lock);
  const std::optional<size_t> first = startNext(guard);
  guard.unlock();
  std::vector<std::thread> threads;
  const int count = std::min<int>(workers, static_cast<int>(jobs.size()));
  threads.reserve(static_cast<size_t>(count - 1));
  for (int thread = 1; thread < count; ++thread) {
    try {
      threads.emplace_back([&] {
        std::unique_lock<std::mutex> own(lock);
        if (const std::optional<size_t> index = startNext(own)) work(own, *index);
      });
    } catch (const std::system_error &) {
      // No more threads to be had: the workers made so far, and the calling
      // thread, convert the rest.
      break;
    }
  }
  guard.lock();
  if (first) work(guard, *first);
  guard.unlock();
  for (std::thread &thread : threads) thread.join();
}

}  // namespace ConversionBatch
