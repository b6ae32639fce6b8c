#pragma once
// CombConfig: the 55 combinational configurations of a function unit, with their names,
// families, whether they read the register output, and the four inversion transforms.
//
// In a name, A and B are the operands, Q the register output, and a leading "_" inverts
// the operand after it ("_Aor_B" is (not A) or (not B)); the names ending in "f" are the
// fast-pin forms. The identifiers below spell "_" as "Inv".
//
// The family of a configuration fixes which of the unit's inputs X1, X2, X3 carry the
// select and the operands, and which of them must carry the same net:
//   0  constants (and Q, _Q with REGPROTECT)  X1-X3 unchanged
//   1  A, _A; Q, _Q                            X2 = X3 = a
//   2  AxorB, AxnorB                           X1 = a, X2 = X3 = b
//   3  AxorQ, AxnorQ, Af, _Af                  X1 = a
//   4  AorB, Aor_B, _AandB, _Aand_B            X1 = X2 = a, X3 = b
//   5  _AorB, _Aor_B, AandB, Aand_B            X1 = X3 = a, X2 = b
//   6  AorQ, Aor_Q, _AandQ, _Aand_Q            X1 = X2 = a
//   7  _AorQ, _Aor_Q, AandQ, Aand_Q            X1 = X3 = a
//   8  AorBf, Aor_Bf, _AandBf, _Aand_Bf        X1 = the fast operand, X3 = the other
//   9  _AorBf, _Aor_Bf, AandBf, Aand_Bf        X1 = the fast operand, X2 = the other
//   10 AmuxB ...                               X1 = select, X2 = a, X3 = b
//   11 AmuxQ ...                               X1 = select, X2 = a
//   12 QmuxA ...                               X1 = select, X3 = a
//   13 QmuxQ ...                               X1 = select
// (In XmuxY, X is the operand of the multiplexer's D1 input, Y that of its D0 input.)

#include "foundation/tstring.h"

namespace tw {

class SFu;
class Thing;

class CombConfig {
public:
  enum : int {
    UndefinedConfig = 0, Zero, Zerof, One, Onef, Q, InvQ,
    AxorB, AxorQ, AxnorB, AxnorQ, A, Af, InvA, InvAf,
    AorB, AorInvB, InvAorB, InvAorInvB, AorQ, AorInvQ, InvAorQ, InvAorInvQ,
    AorBf, AorInvBf, InvAorBf, InvAorInvBf,
    AandB, AandInvB, InvAandB, InvAandInvB, AandQ, AandInvQ, InvAandQ, InvAandInvQ,
    AandBf, AandInvBf, InvAandBf, InvAandInvBf,
    AmuxB, AmuxInvB, InvAmuxB, InvAmuxInvB, AmuxQ, AmuxInvQ, InvAmuxQ, InvAmuxInvQ,
    QmuxA, QmuxInvA, InvQmuxA, InvQmuxInvA, QmuxQ, QmuxInvQ, InvQmuxQ, InvQmuxInvQ,
    NUM_CONFIGS
  };

  // The four inversion transforms; each is its own inverse.
  enum Transform : int { Complement = 0, InvertA, InvertB, InvertSelect };
  // What a transform gives where it is not defined, and what inverting the select of the
  // A/B multiplexers gives: the same configuration with X2 and X3 exchanged.
  static constexpr int kUndefined = -1;
  static constexpr int kSwapDataInputs = -2;

  // The table's name for 0-54, "NUM_CONFIGS" for 55, "(non-enumerated CombConfig)" else.
  static const char* name(int config);
  // The value of a name (not "NUM_CONFIGS"); false when the text names none.
  static bool find(const String& text, int& config);
  // The value of a configuration name read from a file. An unknown name is reported as an
  // ERROR of module Reader with the reader's file and line (context: the context object's
  // description), raises the status to 3 and answers UndefinedConfig.
  static int parse(const String& text, int& status, const Thing* context);
  // The family 0-13 of a configuration; Q and _Q are family 0 when the register is
  // protected. NUM_CONFIGS and anything else outside 0-54 is a failed internal check.
  static int family(int config, bool registerProtected);
  static int family(const SFu& unit, int config);
  // Whether the configuration reads the register output (the fast forms do).
  static bool readsRegisterOutput(int config);
  // The configuration a transform gives: a value, kUndefined or kSwapDataInputs.
  static int transformed(int config, Transform transform);
};

}  // namespace tw
