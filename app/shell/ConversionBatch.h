#pragma once

// The conversions of one "-convertToIDML" request run several at once, as
// the application runs each conversion on a concurrent queue: a worker
// thread per two processor cores the process may use (each conversion has
// threads of its own beside it), fewer when the memory available cannot
// hold that many conversions at their peak. Each conversion writes its
// lines into its own buffer, and the buffers reach the output in the order
// of the request, each conversion's lines together, as soon as it and
// every one before it have finished; the largest files start first, so
// that the longest conversion does not start last, and the largest of all
// on the calling thread, before the other workers are made. A batch of one
// file, or a machine of one or two cores, converts on the calling thread
// as before.
//
// Batches larger than one machine are for the existing tools (GNU parallel
// over ssh, a cluster scheduler's array jobs), one conversion per process.

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

struct ConversionBatchJob {
  // What the job may hold at its peak, to bound the jobs run at once.
  uint64_t memoryBudget = 0;
  // Larger jobs start first.
  uint64_t size = 0;
  // Runs the job, writing its lines to the stream given.
  std::function<void(std::ostream &)> run;
};

namespace ConversionBatch {

// The allocator arenas of a process converting one file at a time: enough
// that the reading thread keeps its heap to itself. With two, half the
// picture, deflate and spread-writing threads shared the reading thread's
// arena, and the reading thread queued for its lock (up to a tenth of a
// long document's wall time, varying from run to run with the threads the
// allocator happened to pair).
constexpr int kSingleConversionArenas = 16;

// The bytes a conversion of a file of `fileSize` bytes is given.
uint64_t memoryBudgetFor(uint64_t fileSize);

// The jobs run at once: half the cores the process may use (rounded up),
// or ARDIX_CONVERSION_JOBS (1 to 256) when set; never more than the jobs.
int workerCount(size_t jobs);

// The memory the batch may fill: what the system reports available, or
// nothing known (0).
uint64_t availableMemory();

// Runs every job on up to `workers` threads (on the calling thread for
// one), the largest first (on the calling thread) and equal sizes in the
// jobs' order, admitting a job while the budgets of the running ones and
// its own fit in `memory` (0: no bound; one job always runs), and writes
// each job's lines to out in the jobs' order. `started` is asked before each job
// starts; false skips it (its run is not called). Returns when every job
// ran or was skipped.
void run(std::vector<ConversionBatchJob> &jobs, int workers, uint64_t memory, std::ostream &out,
         const std::function<bool(size_t)> &started);

}  // namespace ConversionBatch
