// The headless driver and the checker's scripts as processes, for the end-to-end tests.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// A netlist of a top cell `top` and `cells` design cells, each one inverter, in a chain; the
// `net` names the nets inside the cells, so two versions write different block files.
inline std::string chainNetlist(const std::string& top, int cells, const std::string& net) {
  std::ostringstream out;
  out << "(edif " << top << " (external LIB (cell INV (view V (interface (port I (direction "
         "INPUT)) (port O (direction OUTPUT))))))\n(library D\n";
  for (int i = 0; i < cells; ++i)
    out << "(cell c" << i << " (view V (interface (port A (direction INPUT)) (port Y (direction "
        << "OUTPUT))) (contents (instance U (viewRef V (cellRef INV (libraryRef LIB)))) (net "
        << net << "a (joined (portRef A) (portRef I (instanceRef U)))) (net " << net
        << "y (joined (portRef Y) (portRef O (instanceRef U)))))))\n";
  out << "(cell " << top << " (view V (interface (port A (direction INPUT)) (port Y (direction "
         "OUTPUT))) (contents\n";
  for (int i = 0; i < cells; ++i)
    out << "(instance S" << i << " (viewRef V (cellRef c" << i << " (libraryRef D))))\n";
  out << "(net A (joined (portRef A) (portRef A (instanceRef S0))))\n";
  for (int i = 1; i < cells; ++i)
    out << "(net K" << i << " (joined (portRef Y (instanceRef S" << i - 1
        << ")) (portRef A (instanceRef S" << i << "))))\n";
  out << "(net Y (joined (portRef Y) (portRef Y (instanceRef S" << cells - 1 << "))))))))\n"
      << "(design " << top << " (cellRef " << top << " (libraryRef D))))\n";
  return out.str();
}

// The names in the folder that end in "~": temporaries left behind.
inline std::string temporariesIn(const std::string& directory) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().string().ends_with("~")) names += entry.path().filename().string() + " ";
  return names;
}

}  // namespace tw::test
