/*
 * Compares ListPrinters with what the CUPS command line tools report, using a scheduler started
 * for the test alone. The fixture writes a configuration into a temporary folder, compiles sample
 * PPDs, forks cupsd on a loopback port and points CUPS_SERVER at it, so that ListPrinters and the
 * tools ask the same server. Queues are then added with lpadmin and the two views compared. A last
 * test runs with no scheduler behind the port and expects an empty list.
 */
#include "platform/print/PrintServices.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ardix::platform::ListPrinters;
using ardix::platform::PrinterEntry;

bool haveProgram(const char *path) { return ::access(path, X_OK) == 0; }

// The output of a command of this test's own making (fixed programs, paths
// in the test's temporary folder).
std::string run(const std::string &command) {
  // Returns standard output only: the exit status is dropped, and a command that could not start
  // looks like one that printed nothing. Callers have to judge success by the text or by its
  // effects.
  std::string output;
  FILE *pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), count);
  ::pclose(pipe);
  return output;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty()) result.push_back(line);
  }
  return result;
}

// Binding to port 0 makes the kernel pick a free port, and getsockname reads the number back. The
// socket is closed again, so the port is free on return but not reserved. The result is 0 on
// failure.
int freeLoopbackPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(socket);
  return port;
}

// A CUPS scheduler of the test's own: configuration, spool, state and logs
// in a temporary folder, listening on a free loopback port, with two queues
// whose PPDs ppdc compiles from CUPS's sample driver file.
class PrivateScheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed assertion returns from SetUp at once and the test body does not run, but
    // TearDown still does; that is why it checks which members were set.
    for (const char *program : {"/usr/sbin/cupsd", "/usr/bin/ppdc", "/usr/sbin/lpadmin",
                                "/usr/bin/lpstat", "/usr/bin/lpoptions"}) {
      if (!haveProgram(program))
        GTEST_SKIP() << program << " is not installed (cups-daemon, cups-ppdc, cups-client)";
    }
    if (!fs::exists("/usr/share/cups/drv/sample.drv"))
      GTEST_SKIP() << "CUPS's sample.drv is missing";
    folder_ = fs::temp_directory_path() / ("ardix-cups-" + std::to_string(::getpid()));
    for (const char *sub : {"conf", "spool", "state", "cache", "log", "ppd"})
      fs::create_directories(folder_ / sub);
    port_ = freeLoopbackPort();
    ASSERT_GT(port_, 0);
    std::ofstream(folder_ / "conf" / "cupsd.conf")
        << "Listen 127.0.0.1:" << port_ << "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
        << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const std::string root = folder_.string();
    std::ofstream(folder_ / "conf" / "cups-files.conf")
        << "ServerRoot " << root << "/conf\nStateDir " << root << "/state\nCacheDir " << root
        << "/cache\nRequestRoot " << root << "/spool\nTempDir " << root << "/spool\nAccessLog "
        << root << "/log/access_log\nErrorLog " << root << "/log/error_log\nPageLog " << root
        << "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n";
    // The output of ppdc is not looked at; the presence of deskjet.ppd, which the tests use, shows
    // that it worked.
    run("cd '" + root + "' && /usr/bin/ppdc -d '" + root +
        "/ppd' /usr/share/cups/drv/sample.drv 2>&1");
    ASSERT_TRUE(fs::exists(folder_ / "ppd" / "deskjet.ppd"));

    scheduler_ = ::fork();
    ASSERT_GE(scheduler_, 0);
    // In the child, output is silenced and cupsd takes over the process. The -f option keeps it in
    // the foreground, so scheduler_ remains the id of the scheduler that TearDown stops. If cupsd
    // cannot be started, the child leaves with 127 and never returns into the test.
    if (scheduler_ == 0) {
      const std::string config = root + "/conf/cupsd.conf";
      const std::string files = root + "/conf/cups-files.conf";
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", config.c_str(), "-s", files.c_str(), nullptr);
      ::_exit(127);
    }
    server_ = "127.0.0.1:" + std::to_string(port_);
    ::setenv("CUPS_SERVER", server_.c_str(), 1);
    // Keep the user's own lpoptions default out of the way.
    ::setenv("HOME", root.c_str(), 1);
    // The scheduler needs a moment before it answers. Up to 100 tries with pauses of 50 ms give it
    // about 5 seconds, plus the time lpstat takes; the loop then ends whether or not it is
    // running.
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (run("/usr/bin/lpstat -r 2>/dev/null").find("is running") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  void TearDown() override {
    // The initial value -1 must not reach kill, where it would signal every process the user may
    // signal. Waiting for the scheduler to end comes before its folder is removed.
    if (scheduler_ > 0) {
      ::kill(scheduler_, SIGTERM);
      ::waitpid(scheduler_, nullptr, 0);
    }
    ::unsetenv("CUPS_SERVER");
    if (!home_.empty()) ::setenv("HOME", home_.c_str(), 1);
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  void addQueue(const std::string &name, const std::string &ppd) {
    // Placed after -p, the -E option enables the queue and lets it accept jobs; ahead of it, it
    // would ask for encryption. The device discards what is printed.
    run("/usr/sbin/lpadmin -p " + name + " -E -v file:///dev/null -P '" +
        (folder_ / "ppd" / ppd).string() + "' 2>/dev/null");
  }

  // The PageSize choices that lpoptions lists for a queue, "*" marks dropped.
  std::vector<std::string> lpoptionsPaper(const std::string &name) {
    // Takes the text after the first colon and splits it at blanks: "PageSize/Media Size: *Letter
    // Legal" gives Letter and Legal, the star that marks the current choice being removed.
    for (const std::string &line :
         lines(run("/usr/bin/lpoptions -p " + name + " -l 2>/dev/null"))) {
      if (line.rfind("PageSize/", 0) != 0) continue;
      std::istringstream words(line.substr(line.find(':') + 1));
      std::vector<std::string> choices;
      for (std::string word; words >> word;)
        choices.push_back(word[0] == '*' ? word.substr(1) : word);
      return choices;
    }
    return {};
  }

  fs::path folder_;
  int port_ = 0;
  pid_t scheduler_ = -1;
  std::string server_;
  // Read when the fixture is constructed, before SetUp changes HOME, so TearDown can put the old
  // value back.
  std::string home_ = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
};

TEST_F(PrivateScheduler, ListsTheQueuesWithTheirPaperAndTheDefaultsPageSize) {
  addQueue("alpha", "laserjet.ppd");
  addQueue("beta", "deskjet.ppd");
  run("/usr/sbin/lpadmin -d beta 2>/dev/null");

  const auto printers = ListPrinters();
  ASSERT_TRUE(printers.has_value());
  std::vector<std::string> names;
  for (const PrinterEntry &printer : *printers) names.push_back(printer.name);
  // Compares the order as well as the names. The indices below depend on it: alpha has to come
  // before beta.
  EXPECT_EQ(names, lines(run("/usr/bin/lpstat -e 2>/dev/null")));
  ASSERT_EQ(printers->size(), 2u);

  const PrinterEntry &alpha = (*printers)[0];
  const PrinterEntry &beta = (*printers)[1];
  EXPECT_FALSE(alpha.isDefault);
  EXPECT_TRUE(beta.isDefault);
  EXPECT_EQ(alpha.paperNames, lpoptionsPaper("alpha"));
  EXPECT_EQ(beta.paperNames, lpoptionsPaper("beta"));
  EXPECT_EQ(beta.defaultPaperName, "Letter");
  // Letter is 8.5 x 11 inches, at 72 points to the inch 612 x 792.
  EXPECT_DOUBLE_EQ(beta.defaultPaperWidth, 612);
  EXPECT_DOUBLE_EQ(beta.defaultPaperHeight, 792);
  // Default paper is read for the default printer only, so alpha lists its choices but names no
  // default.
  EXPECT_TRUE(alpha.defaultPaperName.empty());
  EXPECT_NE(beta.ppd.find("*ModelName: \"HP DeskJet Series\""), std::string::npos);
}

TEST(PrintServicesTest, NoSchedulerGivesAnEmptyList) {
  // A port nothing listens on.
  const std::string server = "127.0.0.1:" + std::to_string(freeLoopbackPort());
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  // ListPrinters resets libcups's chosen server on each call, so the address set just above is
  // used even if an earlier test spoke to another one.
  const auto printers = ListPrinters();
  ::unsetenv("CUPS_SERVER");
  // An unreachable scheduler is still an answer, a list with no entries; a result without a value
  // means that libcups itself could not be loaded.
  ASSERT_TRUE(printers.has_value());
  EXPECT_TRUE(printers->empty());
}

}  // namespace
