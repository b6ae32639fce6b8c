/*
 * Answers questions about a combinational configuration from one constant table whose row number
 * is the configuration's value. Text from a file goes through parse, which searches the names with
 * find and yields the value; that value then indexes the table directly for its family, its use of
 * the register output and its inverted forms. Nothing here changes after start-up, so calls need
 * no order. Only name accepts every integer; the other lookups by value check the range first.
 */
#include "design/combcfg.h"

#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/thing.h"
#include "foundation/util.h"

namespace tw {

namespace {

using C = CombConfig;

// Negative, so a transform without a result cannot be mistaken for UndefinedConfig, which is 0 and
// a real row.
constexpr int kNone = CombConfig::kUndefined;
// Also negative, so a caller must test for it before using a transform's result as a
// configuration.
constexpr int kSwap = CombConfig::kSwapDataInputs;
// Family of Q and _Q: 1, or 0 when the register is protected.
constexpr int kRegisterFamily = -1;

// The order of transform[] must match the Transform enum, because transformed() uses the
// enumerator as the index.
struct ConfigRow {
  const char* name;
  int family;
  bool readsQ;
  int transform[4];   // complement, A inverted, B inverted, select inverted
};

// Rows must stand in the order of the enum: a misplaced row gives wrong answers without a compile
// error, and a missing one leaves a zero-filled last row with a null name. Complementing AorB
// gives InvAandInvB, since not (A or B) is (not A) and (not B). A transform can change the family
// and so the input wiring: AmuxQ (family 11, A on X2) with its select inverted becomes QmuxA
// (family 12, A on X3).
const ConfigRow kConfigs[CombConfig::NUM_CONFIGS] = {
    {"UndefinedConfig", 0, false, {kNone, kNone, kNone, kNone}},
    {"Zero", 0, false, {kNone, C::One, kNone, kNone}},
    {"Zerof", 0, true, {kNone, kNone, kNone, kNone}},
    {"One", 0, false, {kNone, C::Zero, kNone, kNone}},
    {"Onef", 0, true, {kNone, kNone, kNone, kNone}},
    {"Q", kRegisterFamily, true, {C::InvQ, C::InvQ, kNone, kNone}},
    {"_Q", kRegisterFamily, true, {C::Q, C::Q, kNone, kNone}},
    {"AxorB", 2, false, {C::AxnorB, C::AxnorB, C::AxnorB, kNone}},
    {"AxorQ", 3, true, {C::AxnorQ, C::AxnorQ, kNone, kNone}},
    {"AxnorB", 2, false, {C::AxorB, C::AxorB, C::AxorB, kNone}},
    {"AxnorQ", 3, true, {C::AxorQ, C::AxorQ, kNone, kNone}},
    {"A", 1, false, {C::InvA, C::InvA, kNone, kNone}},
    {"Af", 3, true, {C::InvAf, C::InvAf, kNone, kNone}},
    {"_A", 1, false, {C::A, C::A, kNone, kNone}},
    {"_Af", 3, true, {C::Af, C::Af, kNone, kNone}},
    {"AorB", 4, false, {C::InvAandInvB, C::InvAorB, C::AorInvB, kNone}},
    {"Aor_B", 4, false, {C::InvAandB, C::InvAorInvB, C::AorB, kNone}},
    {"_AorB", 5, false, {C::AandInvB, C::AorB, C::InvAorInvB, kNone}},
    {"_Aor_B", 5, false, {C::AandB, C::AorInvB, C::InvAorB, kNone}},
    {"AorQ", 6, true, {C::InvAandInvQ, C::InvAorQ, kNone, kNone}},
    {"Aor_Q", 6, true, {C::InvAandQ, C::InvAorInvQ, kNone, kNone}},
    {"_AorQ", 7, true, {C::AandInvQ, C::AorQ, kNone, kNone}},
    {"_Aor_Q", 7, true, {C::AandQ, C::AorInvQ, kNone, kNone}},
    {"AorBf", 8, true, {C::InvAandInvBf, C::AandBf, C::AorInvBf, kNone}},
    {"Aor_Bf", 8, true, {C::InvAandBf, C::AandInvBf, C::AorBf, kNone}},
    {"_AorBf", 9, true, {C::AandInvBf, C::InvAandBf, C::InvAorInvBf, kNone}},
    {"_Aor_Bf", 9, true, {C::AandBf, C::InvAandInvBf, C::InvAorBf, kNone}},
    {"AandB", 5, false, {C::InvAorInvB, C::InvAandB, C::AandInvB, kNone}},
    {"Aand_B", 5, false, {C::InvAorB, C::InvAandInvB, C::AandB, kNone}},
    {"_AandB", 4, false, {C::AorInvB, C::AandB, C::InvAandInvB, kNone}},
    {"_Aand_B", 4, false, {C::AorB, C::AandInvB, C::InvAandB, kNone}},
    {"AandQ", 7, true, {C::InvAorInvQ, C::InvAandQ, kNone, kNone}},
    {"Aand_Q", 7, true, {C::InvAorQ, C::InvAandInvQ, kNone, kNone}},
    {"_AandQ", 6, true, {C::AorInvQ, C::AandQ, kNone, kNone}},
    {"_Aand_Q", 6, true, {C::AorQ, C::AandInvQ, kNone, kNone}},
    {"AandBf", 9, true, {C::InvAorInvBf, C::AorBf, C::AandInvBf, kNone}},
    {"Aand_Bf", 9, true, {C::InvAorBf, C::AorInvBf, C::AandBf, kNone}},
    {"_AandBf", 8, true, {C::AorInvBf, C::InvAorBf, C::InvAandInvBf, kNone}},
    {"_Aand_Bf", 8, true, {C::AorBf, C::InvAorInvBf, C::InvAandBf, kNone}},
    {"AmuxB", 10, false, {C::InvAmuxInvB, C::InvAmuxB, C::AmuxInvB, kSwap}},
    {"Amux_B", 10, false, {C::InvAmuxB, C::InvAmuxInvB, C::AmuxB, kSwap}},
    {"_AmuxB", 10, false, {C::AmuxInvB, C::AmuxB, C::InvAmuxInvB, kSwap}},
    {"_Amux_B", 10, false, {C::AmuxB, C::AmuxInvB, C::InvAmuxB, kSwap}},
    {"AmuxQ", 11, true, {C::InvAmuxInvQ, C::InvAmuxQ, kNone, C::QmuxA}},
    {"Amux_Q", 11, true, {C::InvAmuxQ, C::InvAmuxInvQ, kNone, C::InvQmuxA}},
    {"_AmuxQ", 11, true, {C::AmuxInvQ, C::AmuxQ, kNone, C::QmuxInvA}},
    {"_Amux_Q", 11, true, {C::AmuxQ, C::AmuxInvQ, kNone, C::InvQmuxInvA}},
    {"QmuxA", 12, true, {C::InvQmuxInvA, C::QmuxInvA, kNone, C::AmuxQ}},
    {"Qmux_A", 12, true, {C::InvQmuxA, C::QmuxA, kNone, C::InvAmuxQ}},
    {"_QmuxA", 12, true, {C::QmuxInvA, C::InvQmuxInvA, kNone, C::AmuxInvQ}},
    {"_Qmux_A", 12, true, {C::QmuxA, C::InvQmuxA, kNone, C::InvAmuxInvQ}},
    {"QmuxQ", 13, true, {C::InvQmuxInvQ, C::QmuxQ, kNone, C::QmuxQ}},
    {"Qmux_Q", 13, true, {C::InvQmuxQ, C::InvQmuxQ, kNone, C::InvQmuxQ}},
    {"_QmuxQ", 13, true, {C::QmuxInvQ, C::QmuxInvQ, kNone, C::QmuxInvQ}},
    {"_Qmux_Q", 13, true, {C::QmuxQ, C::InvQmuxInvQ, kNone, C::InvQmuxInvQ}},
};

// NUM_CONFIGS itself, 55, is out of range; the last valid value is 54.
bool inRange(int config) { return config >= 0 && config < CombConfig::NUM_CONFIGS; }

}  // namespace

const char* CombConfig::name(int config) {
  if (inRange(config)) return kConfigs[config].name;
  if (config == NUM_CONFIGS) return "NUM_CONFIGS";
  return "(non-enumerated CombConfig)";
}

// Walks the rows from 0, so the text "UndefinedConfig" is found too and gives 0. When nothing
// matches, config keeps the caller's value.
bool CombConfig::find(const String& text, int& config) {
  for (int c = 0; c < NUM_CONFIGS; ++c) {
    if (text == kConfigs[c].name) {
      config = c;
      return true;
    }
  }
  return false;
}

int CombConfig::parse(const String& text, int& status, const Thing* context) {
  // Left unset because it is read only after find has succeeded and filled it.
  int config;
  if (find(text, config)) return config;
  raiseStatus(status, kStatusError);
  reportMessage(Severity::Error, MessageModule::Reader,
                context != nullptr ? context->describe() : String(), kMsgUnrecognisedConfiguration,
                text, currentLineNumber(), readerFileName());
  // The same value comes back for the valid name "UndefinedConfig", so only the status tells a
  // caller that the text was unknown.
  return UndefinedConfig;
}

int CombConfig::family(int config, bool registerProtected) {
  TW_CHECK(inRange(config));
  int family = kConfigs[config].family;
  // Replaces the marker -1 before it can leave the function: Q gives 0 with a protected register,
  // which leaves X1-X3 unchanged, and 1 otherwise, which puts the operand on X2 and X3.
  if (family == kRegisterFamily) return registerProtected ? 0 : 1;
  return family;
}

bool CombConfig::readsRegisterOutput(int config) {
  TW_CHECK(inRange(config));
  return kConfigs[config].readsQ;
}

int CombConfig::transformed(int config, Transform transform) {
  TW_CHECK(inRange(config));
  // The result may be kUndefined or kSwapDataInputs; passing either back into these lookups fails
  // the range check. For AmuxB, InvertSelect gives kSwapDataInputs: the configuration stays and
  // the caller has to exchange X2 and X3.
  return kConfigs[config].transform[transform];
}

}  // namespace tw
