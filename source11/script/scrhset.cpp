// The built-in commands of the configuration-output settings and the preferences. None
// needs a design or refuses a call: a settings command changes its setting with its first
// number, when there is one, and always answers the setting's value. A change is journaled:
// the files a replay writes depend on the settings as much as on the layout.

#include <cstdint>

#include "config/confset.h"
#include "script/scrargs.h"
#include "script/scrhand.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw {

using namespace handler;

namespace {

// The first number argument, journaled as the command's line; false when there is none
// (a query, which is not journaled).
bool settingArgument(ExprNode* arguments, int id, std::int32_t& n) {
  ScriptValue args;
  commandArgs(arguments, args);
  if (!findFirstNumberArg(args, n)) return false;
  journalInt(id, n);
  return true;
}

ScriptValue* numberCell(int value) {
  return allocateValueCell(ScriptValue(static_cast<float>(value)));
}

// The on/off options are set from the low 8 bits of the number and answered as 0 or 1.
ScriptValue* flagSetting(ExprNode* arguments, int id, bool (*get)(), void (*set)(bool)) {
  std::int32_t n = 0;
  if (settingArgument(arguments, id, n)) set((n & 0xFF) != 0);
  return numberCell(get() ? 1 : 0);
}

}  // namespace

ScriptValue* builtinBusWidth(ExprNode* arguments) {
  std::int32_t n = 0;
  if (settingArgument(arguments, journal_id::kBusWidth, n)) {
    if (n == 8) setBusWidthCode(0);
    else if (n == 16) setBusWidthCode(4);
    else if (n == 32) setBusWidthCode(8);
  }
  return numberCell(busWidthBits());
}

ScriptValue* builtinSerialSpeed(ExprNode* arguments) {
  std::int32_t n = 0;
  if (settingArgument(arguments, journal_id::kSerialSpeed, n) && n >= 0 && n <= 3)
    setConfigSerialSpeed(n);
  return numberCell(configSerialSpeed());
}

ScriptValue* builtinUseTTL(ExprNode* arguments) {
  return flagSetting(arguments, journal_id::kUseTTL, bitweaveUseTtl, bitweaveSetUseTtl);
}

// The global clock runs when n is not 0. The generator sets the flag afresh from its
// "during configuration" setting at the start of every run.
ScriptValue* builtinEnableGCLK(ExprNode* arguments) {
  std::int32_t n = 0;
  if (settingArgument(arguments, journal_id::kEnableGCLK, n)) setGclkEnabled(n != 0);
  return numberCell(gclkEnabled() ? 1 : 0);
}

ScriptValue* builtinEnableSYM(ExprNode* arguments) {
  return flagSetting(arguments, journal_id::kEnableSYM, symEnabled, setSymEnabled);
}

ScriptValue* builtinEnableRAL(ExprNode* arguments) {
  return flagSetting(arguments, journal_id::kEnableRAL, ralEnabled, setRalEnabled);
}

ScriptValue* builtinEnableZero(ExprNode* arguments) {
  return flagSetting(arguments, journal_id::kEnableZero, writeZeroData, setWriteZeroData);
}

ScriptValue* builtinWildCards(ExprNode* arguments) {
  return flagSetting(arguments, journal_id::kWildCards, wildcardsEnabled, setWildcardsEnabled);
}

namespace {

// The section, the key, and the third string or the number, by kind. False without a
// section and a key: nothing is read or written then.
struct PreferenceArgs {
  String section, key, text;
  bool hasText = false;
  std::int32_t number = 0;
  bool hasNumber = false;

  bool read(ExprNode* arguments) {
    ScriptValue args;
    commandArgs(arguments, args);
    if (!findNthStringArg(args, section, 1) || !findNthStringArg(args, key, 2)) return false;
    hasText = findNthStringArg(args, text, 3);
    hasNumber = findFirstNumberArg(args, number);
    return true;
  }
};

}  // namespace

ScriptValue* builtinGetPreference(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  PreferenceArgs p;
  if (!p.read(arguments)) return result;
  CommandSession* s = session();
  if (s == nullptr) return result;
  if (p.hasNumber)
    *result = ScriptValue(static_cast<float>(s->getPreferenceInt(p.section, p.key, p.number)));
  else
    *result = ScriptValue(s->getPreferenceString(p.section, p.key, p.text).c_str());
  return result;
}

ScriptValue* builtinSetPreference(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  PreferenceArgs p;
  if (!p.read(arguments)) return result;
  CommandSession* s = session();
  if (s == nullptr) return result;
  if (p.hasNumber) return numberResult(result, s->setPreferenceInt(p.section, p.key, p.number));
  if (p.hasText) return numberResult(result, s->setPreferenceString(p.section, p.key, p.text));
  return result;
}

}  // namespace tw
