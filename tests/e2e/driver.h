// The headless driver and the checker's scripts as processes, for the end-to-end tests.

#pragma once

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace tw::test {

// What the driver answered: its exit code and its standard error.
struct DriverRun {
  int exitCode;
  std::string log;
};

// The exit code of a command that std::system ran: 128 + the signal when one ended it.
inline int exitCodeOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// Runs the shell command in the directory; its exit code.
inline int runIn(const std::string& directory, const std::string& command) {
  return exitCodeOf(std::system(("cd '" + directory + "' && " + command).c_str()));
}

// The shell command that runs tarnwell-batch with the arguments, its standard error into
// `log` and its standard output dropped. `environment` goes before it; by default the
// settings file the build writes, which names the part of a design that names none.
inline std::string batchCommand(const std::string& arguments, const std::string& log,
                                const std::string& environment = "") {
  const std::string build = TW_TEST_BINARY_DIR;
  const std::string settings =
      environment.empty() ? "TARNWELL_INI='" + build + "/tarnwell.ini'" : environment;
  return settings + " '" + build + "/tarnwell-batch' " + arguments + " 2> '" + log +
         "' > /dev/null";
}

}  // namespace tw::test
