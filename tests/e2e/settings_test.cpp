// The settings file as the headless driver writes it: a link at its name (as a dotfile
// manager sets one up) keeps pointing where it did and the file it names takes the change,
// keeping its mode; a setting that cannot be written is said and fails the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver.h"
#include "testsupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

TEST(SettingsTest, ASettingGoesToTheFileALinkNamesOrIsSaidToFail) {
  const std::string dir = scratchDirectory("settings");
  const std::string settings = fileText(std::string(TW_TEST_BINARY_DIR) + "/tarnwell.ini");
  const auto privateMode = fs::perms::owner_read | fs::perms::owner_write;
  writeTextFile(dir + "/set.qsc", "setPreference(\"Place and Route\", \"MaxRipCount\", 7);\n");
  const struct Case {
    const char* what;
    const char* named;     // TARNWELL_INI
    const char* file;      // the file that holds the settings
    const char* journal;   // -l, or none
    bool written;
  } kCases[] = {
      {"through a link", "link.ini", "dot/real.ini", nullptr, true},
      {"a private file", "my.ini", "my.ini", nullptr, true},
      {"the journal at the temporary of the file a link names", "link.ini", "dot/real.ini",
       "dot/real.ini.tmp~", false},
      {"the journal at the file's temporary", "my.ini", "my.ini", "my.ini.tmp~", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir + "/dot");
    fs::create_directories(dir + "/dot");
    for (const char* name : {"link.ini", "my.ini", "my.ini.tmp~", "stderr.txt"})
      fs::remove(dir + "/" + name);
    writeTextFile(dir + "/" + c.file, settings);
    fs::permissions(dir + "/" + c.file, privateMode);
    if (std::string(c.named) != c.file) fs::create_symlink(c.file, dir + "/" + c.named);
    const std::string options = c.journal ? std::string("-l ") + c.journal + " " : "";
    const int code = runIn(dir, batchCommand(options + "set.qsc", dir + "/stderr.txt",
                                             std::string("TARNWELL_INI='") + c.named + "'"));
    const std::string log = fileText(dir + "/stderr.txt");
    const std::string now = fileText(dir + "/" + c.file);
    if (c.written) {
      EXPECT_EQ(code, 0) << log;
      EXPECT_NE(now.find("MaxRipCount=7"), std::string::npos) << now;
      EXPECT_NE(now, settings);
    } else {
      EXPECT_EQ(code, 1) << log;
      EXPECT_EQ(now, settings);
      EXPECT_NE(log.find("ERROR: 50235: Script: Preferences: Preference [Place and Route] "
                         "MaxRipCount not written to " + dir + "/" + c.named +
                         ": the name its temporary takes is the journal of this run\n"),
                std::string::npos)
          << log;
    }
    EXPECT_EQ(fs::status(dir + "/" + c.file).permissions(), privateMode);
    if (c.journal == nullptr) {
      EXPECT_FALSE(fs::exists(dir + "/" + c.file + ".tmp~"));
    }
    if (std::string(c.named) != c.file) {
      EXPECT_TRUE(fs::is_symlink(dir + "/" + c.named));
      EXPECT_EQ(fs::read_symlink(dir + "/" + c.named).string(), c.file);
    }
  }
}

}  // namespace
}  // namespace tw::test
