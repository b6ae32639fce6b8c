// The desktop program's entry; the tests start the same application object themselves.
#include <wx/wx.h>

#include "toolapp.h"

int main(int argc, char** argv) { return wxEntry(argc, argv); }
