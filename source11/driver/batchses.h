#pragma once
// BatchSession: the command session's open operations without windows. A file opens by its
// extension: a netlist (".edn") is imported, its design and block files are written beside it
// and that design is opened; a design file (".des") is opened; a script (".qsc") runs. One design is open at a time.
// Every operation reports its failures itself; the current directory is the file's own for
// the duration and is restored afterwards.

#include <memory>

#include "foundation/tstring.h"

namespace tw {

class TopLayout;

class BatchSession {
public:
  BatchSession();
  ~BatchSession();
  BatchSession(const BatchSession&) = delete;
  BatchSession& operator=(const BatchSession&) = delete;

  // True when the file was opened (or imported and its design opened). The request is
  // journaled as "open" with the path.
  bool openFile(const String& path);
  // The netlist `name`.edn in `directory` into `name`.des and its block files.
  bool importEdif(const String& directory, const String& name);
  // The design `name`.des in `directory`, read, checked and mapped.
  bool openDesignFile(const String& directory, const String& name);
  // Deletes the open design (nothing is saved: the batch driver changes nothing).
  void closeDesign();

  TopLayout* design() const { return design_.get(); }

private:
  bool openFileUnjournaled(const String& path);

  std::unique_ptr<TopLayout> design_;
};

}  // namespace tw
