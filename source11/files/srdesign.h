#pragma once
// The design file: the ".des" file in the design's directory, naming the design's blocks
// with the constraints made for them in the editor, the top block, the start-up script and
// the part. The save operations write it and then the block files.
//
// Every file is written beside the old one and renamed into place only when it was
// written completely, so a failed save leaves the files as they were.

#include <functional>
#include <ostream>
#include <vector>

#include "design/design.h"
#include "foundation/ptrlist.h"

namespace tw {

// Reads the design file once: true when the design is, or already was, read cleanly. A
// missing file answers false without a report.
bool readDesignFile(Design* design);
// Writes the design file when the design is modified or `force` is set; false when it could
// not be written or the status ended above 0.
bool writeDesignFile(Design* design, int& status, bool force);
// The design file under the design's name with the extension, whether or not the design is
// modified; true when the file was written, whatever the status ends as (but a text whose
// writing raised the status is not written).
bool writeDesignFileAs(Design* design, int& status, const char* extension);
// In the design's directory: the block file of each entry's block (DesignEntry), except the
// entries whose earlier files are kept (state 2) unless `force` is set.
bool writeChosenBlockFiles(Design* design, int& status, const PtrList& entries, bool force);
// The blocks those entries choose, in `out`; false, after an internal ERROR, when an entry
// names no block of the design.
bool chosenBlocks(Design* design, int& status, const PtrList& entries, bool force,
                  std::vector<Block*>& out);
// One file of a design written with others: the object its reports name, its name in the
// current directory, its backup's name, what writes its text, and what follows once it is in
// place.
struct FileToWrite {
  String context;
  String path;
  String backup;
  std::function<void(int& status, std::ostream& text)> write;
  std::function<void()> written;
};
// The design file under the design's name with `extension`; false, after an ERROR, when the
// name would leave the directory.
bool designFileToWrite(Design* design, const char* extension, FileToWrite& out);
// A block's file, its lower-case name with ".cfg" (its backup ".bak"); written, the block is
// no longer modified.
bool blockFileToWrite(Block* block, FileToWrite& out);
// Files written as one, in the current directory: every name is checked first (a folder
// standing at it, a name too long, a name its write takes that is the running journal),
// then every file is written under its temporary name, and only when all are whole do they
// replace the earlier files in order, each after its backup, with the signals that end the
// program held. A refused name, a text that could not be written or a file that cannot be
// written is said once (with its full path and the system's reason) and changes no file; a
// file that cannot be replaced is said once, and every file already replaced, with its
// backup, is put back as it stood: the very file where the file system allows, with its mode
// and its links. A file keeps its mode, and a link at its name keeps pointing to it. With a
// status raised before the write the files are put in place, but neither said to be written
// nor marked saved.
bool writeFilesTogether(std::vector<FileToWrite>& files, int& status);
// The block files of `blocks` and the design file (under `extension`, last; none when it is
// null) as one write, as a save, an import and Save As write a design.
bool writeDesignFilesTogether(Design* design, int& status, const std::vector<Block*>& blocks,
                              const char* extension);
// The design file (when modified, or forced) and every modified block file (every one, forced)
// as one write; saveDesignBlocks the same with the blocks the entries choose.
bool saveDesign(Design* design, bool force);
bool saveDesignBlocks(Design* design, const PtrList& entries, bool force);
// Save As, once the design has its new name and directory: every block file and the design
// file as one write, so that a failure leaves every file there as it was. On failure the
// modified flags are as they were: the files where the design stays were not brought up to
// date.
bool saveDesignAs(Design* design);

}  // namespace tw
