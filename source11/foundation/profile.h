#pragma once
// Settings by section and key in the settings file "tarnwell.ini". The file is the one
// named by TARNWELL_INI, else tarnwell.ini in $XDG_CONFIG_HOME/tarnwell (~/.config/tarnwell).

#include "foundation/tstring.h"

namespace tw {

String profileString(const char* section, const char* key, const char* defaultValue);
bool setProfileString(const char* section, const char* key, const char* value);
int profileInt(const char* section, const char* key, int defaultValue);
bool setProfileInt(const char* section, const char* key, int value);

// The settings file in use.
String profileFileName();

// The validity marker written into [Data] "Chk" by the installation.
constexpr const char* kProfileCheckValue = "314159265358";
bool profileMarkerValid();

}  // namespace tw
