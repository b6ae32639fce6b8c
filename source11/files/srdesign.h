#pragma once
// The design file: the ".des" file in the design's directory, naming the design's blocks
// with the constraints made for them in the editor, the top block, the start-up script and
// the part. The save operations write it and then the block files.
//
// Every file is written beside the old one and renamed into place only when it was
// written completely, so a failed save leaves the files as they were.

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
// modified; true when the file was written, whatever the status ends as.
bool writeDesignFileAs(Design* design, int& status, const char* extension);
// In the design's directory: the block file of every block of the list.
bool writeBlockFiles(Design* design, int& status, const PtrList& blocks);
// In the design's directory: every modified block's file (every block's with `force`). A
// directory that cannot be entered is an ERROR and fails.
bool writeModifiedBlockFiles(Design* design, int& status, bool force);
// In the design's directory: the block file of each entry's block (DesignEntry), except the
// entries whose earlier files are kept (state 2) unless `force` is set.
bool writeChosenBlockFiles(Design* design, int& status, const PtrList& entries, bool force);
// The blocks those entries choose, in `out`; false, after an internal ERROR, when an entry
// names no block of the design.
bool chosenBlocks(Design* design, int& status, const PtrList& entries, bool force,
                  std::vector<Block*>& out);
// The block files of `blocks` and the design file (under `extension`) as one write, as the
// import makes a design: every name is checked first (a folder standing at it, a name too
// long), then every file is written under its temporary name, and only when all are whole
// do they replace the earlier files, each after its backup, the design file last. A name
// refused or a file that cannot be written is said once and changes no file.
bool writeDesignFilesTogether(Design* design, int& status, const std::vector<Block*>& blocks,
                              const char* extension);
// The design file, then the block files; nothing of the blocks when the design file fails.
bool saveDesign(Design* design, bool force);
bool saveDesignBlocks(Design* design, const PtrList& entries, bool force);
// Save As, once the design has its new name and directory: every block file, then the design
// file, which is written only when every block file was, so that a failure leaves no design
// file there naming a block file that is missing. On failure the modified flags are as they
// were: the files where the design stays were not brought up to date.
bool saveDesignAs(Design* design);

}  // namespace tw
