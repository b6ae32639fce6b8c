// The test program of the desktop program: toolkit checks and the program's end become test
// failures and exceptions.

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <stdexcept>

#include "foundation/util.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A failed toolkit check fails the test instead of opening its dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << file.utf8_string() << ":" << line << ": " << cond.utf8_string() << " "
                  << msg.utf8_string();
  });
  tw::setProgramEndHandler([](int code, const tw::String& text) {
    throw std::runtime_error(text.c_str());
  });
  return RUN_ALL_TESTS();
}
