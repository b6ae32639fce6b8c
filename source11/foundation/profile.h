#pragma once
// Settings by section and key in the settings file "tarnwell.ini". The file is the one
// named by TARNWELL_INI, else tarnwell.ini in $XDG_CONFIG_HOME/tarnwell (~/.config/tarnwell);
// a relative name is taken from the directory the program started in.

#include <system_error>

#include "foundation/tstring.h"

namespace tw {

String profileString(const char* section, const char* key, const char* defaultValue);
// False when the settings file could not be written; `error`, when given, then holds the
// system's reason. Where a link stands at the file's name, the file it names is written and
// the link stays.
bool setProfileString(const char* section, const char* key, const char* value,
                      std::error_code* error = nullptr);
int profileInt(const char* section, const char* key, int defaultValue);
bool setProfileInt(const char* section, const char* key, int value,
                   std::error_code* error = nullptr);

// The settings file in use, absolute.
String profileFileName();

// The directory current when the program started, recorded before anything could change it.
String startupDirectory();
// A path that a setting or the environment names, as the program's start-up directory takes
// it: absolute, "\" as "/"; an empty path is that directory itself. A later change of
// directory (a design's or a script's folder, the chdir command) changes nothing.
String pathFromStartup(const String& path);

// The validity marker written into [Data] "Chk" by the installation.
constexpr const char* kProfileCheckValue = "314159265358";
bool profileMarkerValid();

}  // namespace tw
