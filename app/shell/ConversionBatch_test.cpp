#include "app/shell/ConversionBatch.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AppDelegate.h"
#include "testing/ScopedEnvironment.h"
#include "testing/SharedFiles.h"

namespace {

namespace fs = std::filesystem;

// Jobs that write two lines each, the later ones quicker, so that they
// finish out of order; the most running at once is counted.
struct Jobs {
  std::vector<ConversionBatchJob> jobs;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::vector<std::atomic<bool>> ran;

  Jobs(size_t count, uint64_t budget) : ran(count) {
    for (size_t index = 0; index < count; ++index) {
      ConversionBatchJob job;
      job.size = index;  // the last starts first
      job.memoryBudget = budget;
      job.run = [this, index, count](std::ostream &out) {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        out << "job " << index << " begins\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * (count - index)));
        out << "job " << index << " ends\n";
        ran[index] = true;
        --running;
      };
      jobs.push_back(std::move(job));
    }
  }

  static std::string expected(size_t count, const std::vector<size_t> &skipped = {}) {
    std::string lines;
    for (size_t index = 0; index < count; ++index) {
      if (std::find(skipped.begin(), skipped.end(), index) != skipped.end()) continue;
      lines += "job " + std::to_string(index) + " begins\njob " + std::to_string(index) + " ends\n";
    }
    return lines;
  }
};

TEST(ConversionBatch, LinesComeInTheRequestsOrderWhateverOrderTheJobsEnd) {
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    Jobs batch(8, 1);
    std::ostringstream out;
    ConversionBatch::run(batch.jobs, workers, 0, out, [](size_t) { return true; });
    EXPECT_EQ(out.str(), Jobs::expected(8));
    EXPECT_EQ(batch.most.load() > 1, workers > 1);
    EXPECT_LE(batch.most.load(), workers);
  }
}

// Files started out of the request's order (the largest first, equal sizes
// in the request's order) still print in the request's order. A memory
// bound of one job at a time makes the start order certain; the jobs that
// start first are the ones that end last in the request.
TEST(ConversionBatch, LinesKeepTheRequestsOrderWhenJobsStartLargestFirst) {
  const std::vector<uint64_t> sizes = {3, 9, 1, 9, 0, 7, 3};
  const std::vector<size_t> expectedStarts = {1, 3, 5, 0, 6, 2, 4};
  for (uint64_t memory : {uint64_t{100}, uint64_t{0}}) {
    SCOPED_TRACE(memory);
    std::vector<ConversionBatchJob> jobs;
    std::mutex lock;
    std::vector<size_t> starts;
    std::vector<std::thread::id> threadOf(sizes.size());
    for (size_t index = 0; index < sizes.size(); ++index) {
      ConversionBatchJob job;
      job.size = sizes[index];
      job.memoryBudget = 100;
      job.run = [&, index](std::ostream &out) {
        {
          std::lock_guard<std::mutex> guard(lock);
          starts.push_back(index);
          threadOf[index] = std::this_thread::get_id();
        }
        out << "file " << index << " begins\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * sizes[index]));
        out << "file " << index << " ends\n";
      };
      jobs.push_back(std::move(job));
    }
    std::ostringstream out;
    ConversionBatch::run(jobs, 3, memory, out, [](size_t) { return true; });
    std::string expected;
    for (size_t index = 0; index < sizes.size(); ++index) {
      expected +=
          "file " + std::to_string(index) + " begins\nfile " + std::to_string(index) + " ends\n";
    }
    EXPECT_EQ(out.str(), expected);
    // The largest runs on the calling thread; with one job at a time, the
    // starts follow the sizes exactly.
    ASSERT_EQ(starts.size(), sizes.size());
    EXPECT_EQ(threadOf[1], std::this_thread::get_id());
    if (memory != 0) EXPECT_EQ(starts, expectedStarts);
  }
}

TEST(ConversionBatch, MemoryBoundsTheJobsRunAtOnce) {
  // Room for two budgets at a time.
  Jobs fitting(6, 100);
  std::ostringstream out;
  ConversionBatch::run(fitting.jobs, 6, 250, out, [](size_t) { return true; });
  EXPECT_EQ(out.str(), Jobs::expected(6));
  EXPECT_EQ(fitting.most.load(), 2);
  // A job larger than all the memory still runs, alone.
  Jobs large(3, 1000);
  std::ostringstream alone;
  ConversionBatch::run(large.jobs, 3, 250, alone, [](size_t) { return true; });
  EXPECT_EQ(alone.str(), Jobs::expected(3));
  EXPECT_EQ(large.most.load(), 1);
}

TEST(ConversionBatch, JobsRefusedAtTheirStartAreSkipped) {
  for (int workers : {1, 3}) {
    Jobs batch(5, 1);
    std::ostringstream out;
    ConversionBatch::run(batch.jobs, workers, 0, out, [](size_t index) { return index % 2 == 0; });
    EXPECT_EQ(out.str(), Jobs::expected(5, {1, 3}));
    EXPECT_FALSE(batch.ran[1]);
    EXPECT_TRUE(batch.ran[4]);
  }
}

TEST(ConversionBatch, WorkersFollowTheSettingAndTheJobs) {
  {
    ardix::testing::ScopedEnvironmentVariable jobs("ARDIX_CONVERSION_JOBS", "3");
    EXPECT_EQ(ConversionBatch::workerCount(10), 3);
    EXPECT_EQ(ConversionBatch::workerCount(2), 2);
    EXPECT_EQ(ConversionBatch::workerCount(0), 1);
  }
  {
    // Unset, each conversion running leaves a core for its own threads.
    ardix::testing::ScopedEnvironmentVariable jobs("ARDIX_CONVERSION_JOBS", nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int cores = CPU_COUNT(&set);
    EXPECT_GE(ConversionBatch::workerCount(1000), 1);
    EXPECT_LE(ConversionBatch::workerCount(1000), std::max(1, (cores + 1) / 2));
  }
  for (const char *ignored : {"0", "-2", "many", "100000"}) {
    ardix::testing::ScopedEnvironmentVariable jobs("ARDIX_CONVERSION_JOBS", ignored);
    EXPECT_GE(ConversionBatch::workerCount(1000), 1) << ignored;
    EXPECT_LE(ConversionBatch::workerCount(1000), 256) << ignored;
  }
  EXPECT_GT(ConversionBatch::memoryBudgetFor(1 << 20), ConversionBatch::memoryBudgetFor(0));
  EXPECT_EQ(ConversionBatch::memoryBudgetFor(UINT64_MAX), UINT64_MAX);
}

// A folder converted several files at once prints what one at a time
// prints, and writes every package.
TEST(ConversionBatch, AFolderConvertsAlikeOneAtATimeAndSeveralAtOnce) {
  const char *names[] = {"sample-files-libreoffice-writer-trivial.pdf",
                         "sample-files-minimal-document.pdf", "pdfjs-issue4800.pdf",
                         "sample-files-imagemagick-lzw.pdf"};
  auto convert = [&](const char *jobs, std::string *lines) {
    ardix::testing::TemporaryDirectory folder;
    for (const char *name : names) {
      const fs::path pdf = ardix::testing::corpusFile(std::string("pdf/") + name);
      if (!fs::exists(pdf)) return false;
      fs::copy_file(pdf, folder.path() / name);
    }
    ardix::testing::ScopedEnvironmentVariable setting("ARDIX_CONVERSION_JOBS", jobs);
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(AppDelegate::run({"-convertToIDML", folder.path().string()}, out, errors, nullptr), 0)
        << out.str() << errors.str();
    for (const char *name : names) {
      const std::string stem = fs::path(name).stem().string();
      EXPECT_TRUE(fs::is_regular_file(folder.path() / (stem + "_idml") / (stem + ".idml")));
    }
    *lines = out.str();
    // The folder's name differs from run to run.
    for (size_t at; (at = lines->find(folder.path().string())) != std::string::npos;)
      lines->replace(at, folder.path().string().size(), "FOLDER");
    return true;
  };
  std::string oneAtATime;
  std::string severalAtOnce;
  if (!convert("1", &oneAtATime)) GTEST_SKIP() << "the corpus is absent";
  ASSERT_TRUE(convert("4", &severalAtOnce));
  EXPECT_EQ(severalAtOnce, oneAtATime);
  EXPECT_NE(oneAtATime.find("Summary: 4 converted, 0 failed, 0 canceled"), std::string::npos)
      << oneAtATime;
}

}  // namespace
