#pragma once
// Shared support of the design-file tests: the fixture, and helpers that read records from
// text and write objects to text.

#include <fstream>
#include <sstream>
#include <string>

#include "design/block.h"
#include "design/sobject.h"
#include "files/reader.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "testsupport.h"

namespace tw::test {

// Forwards a block's record reading, all but its completion.
class RecordsOnly : public Thing {
public:
  explicit RecordsOnly(Block& block) : block_(block) {}
  void readBegin(int& status, std::istream& in, Thing* context) override {
    block_.readBegin(status, in, context);
  }
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override {
    block_.readKeyword(status, keyword, in, context);
  }
  void readEnd(int&, Thing*) override {}

private:
  Block& block_;
};

class FilesTest : public EngineTest {
protected:
  // The text an object writes as one record at the indent.
  static std::string written(Thing& thing, int indent = 0) {
    std::ostringstream out;
    int status = 0;
    thing.writeThing(status, out, indent);
    EXPECT_EQ(status, 0);
    return out.str();
  }

  // Reads a whole block file's text into the block; answers the read status.
  static int readBlock(Block& block, const std::string& text, Thing* context = nullptr) {
    std::istringstream in(text);
    setLineNumber(1);
    int status = 0;
    readThing(&block, status, in, context);
    return status;
  }

  // Reads a whole block file's text into the block as the file holds it: the completion that
  // follows a block's last record (checks, defaults, reading the blocks it instantiates) is
  // left out. Answers the read status.
  static int readBlockRecords(Block& block, std::istream& in, Thing* context = nullptr) {
    RecordsOnly records(block);
    int status = 0;
    readThing(&records, status, in, context);
    return status;
  }
  static int readBlockRecords(Block& block, const std::string& text, Thing* context = nullptr) {
    std::istringstream in(text);
    setLineNumber(1);
    return readBlockRecords(block, in, context);
  }

  // Reads the records in the text (each "(KEYWORD ...)") as the block's records.
  static int readRecords(Block& block, const std::string& text) {
    std::istringstream in(text);
    setLineNumber(1);
    int status = 0;
    char keyword[kKeywordSize];
    while (nextKeyword(in, keyword)) block.readKeyword(status, keyword, in, &block);
    return status;
  }

  static std::string fileText(const std::string& path) { return test::fileText(path); }

  static std::string golden(const std::string& name) {
    return fileText(std::string(TW_TEST_SOURCE_DIR) + "/tests/files/golden/" + name);
  }
};

}  // namespace tw::test
