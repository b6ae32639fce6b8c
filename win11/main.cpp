// The desktop program's entry. It makes the application object itself: the object lives in
// the library the tests share, and nothing else would make the linker take it in.
#include <wx/wx.h>

#include "toolapp.h"

int main(int argc, char** argv) {
  wxApp::SetInstance(new ToolApp);
  return wxEntry(argc, argv);
}
