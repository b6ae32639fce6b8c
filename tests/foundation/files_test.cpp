// Paths, extensions, backups, settings and the random generator.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/random.h"
#include "foundation/util.h"
#include "testsupport.h"

namespace tw {
namespace {

using test::ProgramEnded;

class FilesTest : public test::EngineTest {};

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FilesTest, FullPathNameResolvesAgainstTheCurrentDirectory) {
  std::string dir = test::scratchDirectory("fullpath");
  std::filesystem::create_directories(dir + "/work");
  std::filesystem::create_directories(dir + "/x");
  DirectoryGuard guard;
  ASSERT_TRUE(changeDirectory(String(dir + "/work")));
  String canonical(std::filesystem::canonical(dir).string());
  String out("untouched");
  EXPECT_TRUE(fullPathName(String("design.des"), out));
  EXPECT_EQ(out, canonical + "/work/design.des");
  EXPECT_TRUE(fullPathName(String("..\\x\\y.des"), out));   // "\" read as a separator
  EXPECT_EQ(out, canonical + "/x/y.des");
  out = "untouched";
  EXPECT_FALSE(fullPathName(String("nowhere/z.des"), out));
  EXPECT_EQ(out, "untouched");
  String cwd;
  currentDirectory(cwd);
  EXPECT_EQ(cwd, canonical + "/work");   // restored
  EXPECT_TRUE(fullDirectoryName(String("a.des"), out));
  EXPECT_EQ(out, canonical + "/work");
}

TEST_F(FilesTest, FileNameParts) {
  String out, ext("e"), name("n");
  baseFileName(String("a/b\\c.cfg"), out);
  EXPECT_EQ(out, "c.cfg");
  baseFileName(String("c.cfg"), out);
  EXPECT_EQ(out, "c.cfg");
  EXPECT_TRUE(splitFileName(String("C:\\dir\\Top.EDN"), ext, name));
  EXPECT_EQ(ext, "edn");
  EXPECT_EQ(name, "Top");
  EXPECT_FALSE(splitFileName(String("Makefile"), ext, name));
  EXPECT_EQ(ext, "edn");
  EXPECT_EQ(joinPath(String("dir"), String("f")), "dir/f");
  EXPECT_EQ(joinPath(String(), String("f")), "f");
}

TEST_F(FilesTest, ChangeExtension) {
  struct Case {
    const char* name;
    const char* result;
  } cases[] = {{"top", "top.cfg"}, {"top.cfg", "top.cfg"}, {"./top", "./top.cfg"},
               {"../dir/top", "../dir/top.cfg"}};
  for (const Case& c : cases) EXPECT_EQ(changeExtension(String(c.name), ".cfg"), c.result);
  EXPECT_THROW(changeExtension(String("top.des"), ".cfg"), ProgramEnded);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().text, "System: Fatal: File name extension must be .cfg");
  String stripped;
  EXPECT_TRUE(stripExtension(String("a.b.cfg"), stripped));
  EXPECT_EQ(stripped, "a.b");
  EXPECT_FALSE(stripExtension(String("abc"), stripped));
}

TEST_F(FilesTest, BackupCopiesTheBlockFileEvenWithADottedName) {
  std::string dir = test::scratchDirectory("backup");
  EXPECT_FALSE(backupDesignFile(String(dir + "/missing.cfg")).made());
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.bak"));
  std::ofstream(dir + "/top.v2.cfg") << "(BLOCK top.v2)\n";
  EXPECT_TRUE(backupDesignFile(String(dir + "/top.v2.cfg")).made());
  EXPECT_EQ(readAll(dir + "/top.v2.bak"), "(BLOCK top.v2)\n");
}

// An input is a file, not a text: every spelling of it is refused, from any directory the
// writer works in, while a file that is no input, or does not exist yet, is written.
TEST_F(FilesTest, AnOutputIsCheckedAgainstTheInputsAsFiles) {
  namespace fs = std::filesystem;
  std::string dir = test::scratchDirectory("inputs");
  fs::create_directories(dir + "/work");
  std::ofstream(dir + "/work/top.cfg") << "(BLOCK TOP)\n";
  std::ofstream(dir + "/work/top.des") << "(DESIGN top)\n";
  std::ofstream(dir + "/work/notes.txt") << "notes\n";
  fs::create_symlink("top.cfg", dir + "/work/link.sdf");
  DirectoryGuard guard;
  ASSERT_TRUE(changeDirectory(String(dir + "/work")));
  addRunInput(String("top.cfg"));   // relative to the directory it was named in
  setInputFileSource([dir] { return std::vector<String>{String(dir + "/work/top.des")}; });
  ASSERT_TRUE(changeDirectory(String(dir)));
  struct Case {
    std::string output;
    bool refused;
  };
  const Case cases[] = {
      {"work/top.cfg", true},         {dir + "/work/./top.cfg", true},
      {"work\\top.cfg", true},        {"work/link.sdf", true},
      {"work/../work/top.des", true}, {"work/notes.txt", false},
      {"work/new.cfg", false},        {"top.cfg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    clearReports();
    EXPECT_EQ(outputReplacesInput(MessageModule::Timing, String("T"), String(c.output)),
              c.refused);
    EXPECT_EQ(sawReport(50231), c.refused);
  }
  resetRunInputs();
  EXPECT_FALSE(outputReplacesInput(MessageModule::Timing, String("T"), String("work/top.cfg")));
}

TEST_F(FilesTest, DesignFileNamesStayInTheDesignDirectory) {
  String out;
  EXPECT_TRUE(designFileName(String("/d"), String("adder"), ".cfg", out));
  EXPECT_EQ(out, "/d/adder.cfg");
  for (const char* bad : {"../evil", "a/b", "a\\b", "..", ""}) {
    clearReports();
    EXPECT_FALSE(designFileName(String("/d"), String(bad), ".cfg", out)) << bad;
    EXPECT_FALSE(reports().empty()) << bad;
    EXPECT_EQ(reports().back().severity, 3);
  }
}

TEST_F(FilesTest, AtomicWriteReplacesWholeFile) {
  std::string dir = test::scratchDirectory("atomic");
  std::string path = dir + "/f.txt";
  EXPECT_TRUE(writeFileAtomically(String(path), "one"));
  EXPECT_TRUE(writeFileAtomically(String(path), "two"));
  EXPECT_EQ(readAll(path), "two");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
  EXPECT_FALSE(writeFileAtomically(String(dir + "/no/such/dir/f"), "x"));
}

// The streaming form: what is not committed never reaches the target.
TEST_F(FilesTest, AtomicFileDiscardedLeavesTheEarlierFile) {
  std::string dir = test::scratchDirectory("atomicstream");
  std::string path = dir + "/f.txt";
  ASSERT_TRUE(writeFileAtomically(String(path), "earlier"));
  {
    AtomicFile file;
    ASSERT_TRUE(file.open(String(path)));
    file.stream() << "half";
    EXPECT_TRUE(std::filesystem::exists(path + ".tmp~"));
    file.discard();
    EXPECT_FALSE(file.commit());
  }
  {
    AtomicFile file;   // destroyed uncommitted
    ASSERT_TRUE(file.open(String(path)));
    file.stream() << "abandoned";
  }
  EXPECT_EQ(readAll(path), "earlier");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
  AtomicFile file;
  ASSERT_TRUE(file.open(String(path)));
  file.stream() << "later";
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(readAll(path), "later");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
}

// A write replaces the file a link at its name names, as editors do: the link stays and
// points where it did, the temporary is made beside the file it names, and the file keeps
// its permission bits. A new file takes those the umask leaves; a loop of links is refused
// with the system's reason, and nothing is written.
TEST_F(FilesTest, AWriteKeepsTheLinksAtItsNameAndTheModeOfTheFileItReplaces) {
  namespace fs = std::filesystem;
  const std::string dir = test::scratchDirectory("atomiclinks");
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;   // link, what it holds
    std::string written;                                       // the name the write is given
    std::string file;                                          // the file that takes the text
    int mode;                                                  // -1: none stood there
  };
  const Case kCases[] = {
      {"a private file", {}, "private.ini", "private.ini", 0600},
      {"a new file", {}, "new.ini", "new.ini", -1},
      {"a relative link", {{"link.ini", "dot/real.ini"}}, "link.ini", "dot/real.ini", 0640},
      {"a chain of links across folders",
       {{"chain.ini", "hop/next.ini"}, {"hop/next.ini", "../dot/end.ini"}},
       "chain.ini", "dot/end.ini", 0600},
      {"an absolute link", {{"abs.ini", dir + "/dot/abs.ini"}}, "abs.ini", "dot/abs.ini", 0644},
      {"a link to no file yet", {{"ahead.ini", "dot/ahead.ini"}}, "ahead.ini", "dot/ahead.ini",
       -1},
  };
  fs::create_directories(dir + "/dot");
  fs::create_directories(dir + "/hop");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.file;
    if (c.mode >= 0) {
      test::writeTextFile(file, "before\n");
      fs::permissions(file, static_cast<fs::perms>(c.mode));
    }
    for (const auto& [link, target] : c.links) fs::create_symlink(target, dir + "/" + link);
    AtomicFile out;
    ASSERT_TRUE(out.open(String(dir + "/" + c.written))) << out.error().message();
    EXPECT_TRUE(fs::exists(file + ".tmp~"));
    out.stream() << "after\n";
    ASSERT_TRUE(out.commit()) << out.error().message();
    EXPECT_EQ(readAll(file), "after\n");
    struct stat written {};
    ASSERT_EQ(::lstat(file.c_str(), &written), 0);
    EXPECT_TRUE(S_ISREG(written.st_mode));
    EXPECT_EQ(written.st_mode & 0777, c.mode >= 0 ? static_cast<mode_t>(c.mode) : 0666 & ~mask);
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir + "/" + link)) << link;
      EXPECT_EQ(fs::read_symlink(dir + "/" + link).string(), target) << link;
      EXPECT_FALSE(fs::exists(dir + "/" + link + ".tmp~")) << link;
    }
    EXPECT_FALSE(fs::exists(file + ".tmp~"));
  }

  fs::create_symlink("loop2", dir + "/loop1");
  fs::create_symlink("loop1", dir + "/loop2");
  AtomicFile loop;
  EXPECT_FALSE(loop.open(String(dir + "/loop1")));
  EXPECT_EQ(loop.error(), std::make_error_code(std::errc::too_many_symbolic_link_levels));
  EXPECT_TRUE(fs::is_symlink(dir + "/loop1"));
  EXPECT_FALSE(fs::exists(dir + "/loop1.tmp~"));
  EXPECT_FALSE(fs::exists(dir + "/loop2.tmp~"));
}

// A file put in place with the one it replaced kept, as files written together are: put
// back, the earlier file is the very file again (its contents, mode and other links); let go,
// only the new one stands. Where no file stood, putting back removes the new one.
TEST_F(FilesTest, AFileReplacedAndKeptIsPutBackAsItself) {
  namespace fs = std::filesystem;
  const std::string dir = test::scratchDirectory("atomickeep");
  const std::string path = dir + "/block.cfg";
  auto inode = [](const std::string& name) {
    struct stat s {};
    return ::stat(name.c_str(), &s) == 0 ? s.st_ino : 0;
  };
  test::writeTextFile(path, "earlier\n");
  fs::permissions(path, static_cast<fs::perms>(0600));
  fs::create_hard_link(path, dir + "/other-name.cfg");
  const auto earlier = inode(path);
  for (bool back : {true, false}) {
    SCOPED_TRACE(back ? "put back" : "let go");
    AtomicFile file;
    ASSERT_TRUE(file.open(String(path)));
    file.stream() << "new\n";
    ASSERT_EQ(file.commitKeeping(), FileWrite::Written);
    EXPECT_EQ(readAll(path), "new\n");
    EXPECT_NE(inode(path), earlier);
    if (back) {
      EXPECT_TRUE(file.putBack());
      EXPECT_EQ(inode(path), earlier);
      EXPECT_EQ(readAll(path), "earlier\n");
      EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0600));
    } else {
      file.discard();
      EXPECT_EQ(readAll(path), "new\n");
      EXPECT_EQ(readAll(dir + "/other-name.cfg"), "earlier\n");
    }
    EXPECT_EQ(fs::hard_link_count(dir + "/other-name.cfg"), back ? 2u : 1u);
    EXPECT_FALSE(fs::exists(path + ".tmp~"));
  }

  const std::string fresh = dir + "/fresh.cfg";
  AtomicFile file;
  ASSERT_TRUE(file.open(String(fresh)));
  file.stream() << "new\n";
  ASSERT_EQ(file.commitKeeping(), FileWrite::Written);
  EXPECT_TRUE(file.putBack());
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(fresh + ".tmp~"));
}

class ProfileTest : public test::EngineTest {
protected:
  void SetUp() override {
    test::EngineTest::SetUp();
    const char* old = std::getenv("TARNWELL_INI");
    saved_ = old ? old : "";
    file_ = test::scratchDirectory("profile") + "/sub/tarnwell.ini";
    setenv("TARNWELL_INI", file_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) unsetenv("TARNWELL_INI");
    else setenv("TARNWELL_INI", saved_.c_str(), 1);
    test::EngineTest::TearDown();
  }
  std::string saved_, file_;
};

TEST_F(ProfileTest, SettingsRoundTripBySectionAndKey) {
  EXPECT_EQ(profileFileName(), file_);
  EXPECT_EQ(profileString("Data", "PartList", "partlist.qn9"), "partlist.qn9");
  EXPECT_EQ(profileInt("Place and Route", "MaxRipCount", 5), 5);
  EXPECT_TRUE(setProfileString("Data", "Path", "C:\\data dir"));
  EXPECT_TRUE(setProfileInt("Place and Route", "MaxRipCount", 9));
  EXPECT_TRUE(setProfileString("Data", "Part", "8410PQ208-2"));
  EXPECT_EQ(profileString("Data", "Path", ""), "C:\\data dir");
  EXPECT_EQ(profileInt("Place and Route", "MaxRipCount", 5), 9);
  EXPECT_EQ(profileString("Data", "Part", ""), "8410PQ208-2");
  EXPECT_TRUE(setProfileInt("Place and Route", "MaxRipCount", -3));
  EXPECT_EQ(profileInt("Place and Route", "MaxRipCount", 5), -3);
  EXPECT_EQ(profileString("Other", "Path", "none"), "none");   // keys belong to their section
  // Only a number that an integer setting can hold is one; anything else keeps the default.
  const std::pair<const char*, int> texts[] = {
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"12 cells", 12},
      {"2147483648", 5},          {"-2147483649", 5},               {"99999999999999999999", 5},
      {"many", 5},                {"", 5},                          {"-", 5}};
  for (const auto& [text, value] : texts) {
    EXPECT_TRUE(setProfileString("Place and Route", "MaxRipCount", text));
    EXPECT_EQ(profileInt("Place and Route", "MaxRipCount", 5), value) << text;
  }
  EXPECT_FALSE(profileMarkerValid());
  setProfileString("Data", "Chk", kProfileCheckValue);
  EXPECT_TRUE(profileMarkerValid());
}

// A settings file that cannot be written answers false with the system's reason, and
// changes nothing.
TEST_F(ProfileTest, ASettingThatCannotBeWrittenSaysWhy) {
  ASSERT_TRUE(setProfileInt("Place and Route", "MaxRipCount", 5));
  const std::string before = readAll(file_);
  std::filesystem::create_directory(file_ + ".tmp~");
  std::error_code error;
  EXPECT_FALSE(setProfileInt("Place and Route", "MaxRipCount", 7, &error));
  EXPECT_EQ(error, std::make_error_code(std::errc::is_a_directory));
  EXPECT_EQ(readAll(file_), before);
}

TEST_F(FilesTest, RandomGeneratorRepeatsItsSequence) {
  RandomGenerator r;
  EXPECT_EQ(r.next(), 985103019);
  EXPECT_EQ(r.next(), 1675005610);
  EXPECT_EQ(r.next(), 456158747);
  r.setSeed(1);
  EXPECT_EQ(r.next(), 16807);
  // The minimal standard's published check value, and the largest state's successor.
  for (int k = 1; k < 10000; ++k) r.next();
  EXPECT_EQ(r.state(), 1043618065);
  r.setSeed(2147483646);
  EXPECT_EQ(r.next(), 2147466840);
  for (int seed : {0, 2147483647, -1}) {
    EXPECT_THROW(r.setSeed(seed), ProgramEnded);
    EXPECT_EQ(r.state(), 314159);
  }
}

// Skipping n draws leaves the generator where n draws would, for every distance from none
// to past one period's worth of bits, and from the largest state.
TEST_F(FilesTest, RandomGeneratorSkipsAsDrawingDoes) {
  for (int seed : {314159, 1, 2147483646}) {
    RandomGenerator drawn;
    drawn.setSeed(seed);
    for (std::uint64_t n = 0; n <= 3000; ++n) {
      RandomGenerator skipped;
      skipped.setSeed(seed);
      skipped.skip(n);
      ASSERT_EQ(skipped.state(), drawn.state()) << "seed " << seed << " after " << n;
      RandomGenerator stepped;
      stepped.setState(seed);
      stepped.setState(static_cast<int>(stepped.times(RandomGenerator::multiplierFor(n))));
      ASSERT_EQ(stepped.state(), drawn.state());
      drawn.next();
    }
  }
  // The period is 2^31 - 2: skipping it returns to the start.
  RandomGenerator r;
  r.skip(2147483646u);
  EXPECT_EQ(r.state(), 314159);
  r.skip(2147483646ull * 5 + 3);
  RandomGenerator three;
  for (int k = 0; k < 3; ++k) three.next();
  EXPECT_EQ(r.state(), three.state());
}

}  // namespace
}  // namespace tw
