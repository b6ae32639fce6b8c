#pragma once
// The script's token numbers. They are also the operator codes that expression nodes and jump
// statements store, so the grammar declares its tokens with these very numbers.

namespace tw::ScriptToken {

enum : int {
  BAD_TOKEN = 257, FUNC = 258, COMPLETE = 259, EXEC = 260, CONSTANT = 261, IDENTIFIER = 262,
  STRING = 263, END_OF_FILE = 264, SIZEOF = 265, PTR_OP = 266, INC_OP = 267, DEC_OP = 268,
  LEFT_OP = 269, RIGHT_OP = 270, LE_OP = 271, GE_OP = 272, EQ_OP = 273, NE_OP = 274,
  AND_OP = 275, OR_OP = 276, MUL_ASSIGN = 277, DIV_ASSIGN = 278, MOD_ASSIGN = 279,
  ADD_ASSIGN = 280, SUB_ASSIGN = 281, LEFT_ASSIGN = 282, RIGHT_ASSIGN = 283, AND_ASSIGN = 284,
  XOR_ASSIGN = 285, OR_ASSIGN = 286, TYPEDEF_NAME = 287, CASE = 288, DEFAULT = 289, IF = 290,
  SWITCH = 291, WHILE = 292, DO = 293, FOR = 294, GOTO = 295, CONTINUEON = 296, BREAK = 297,
  RETURN = 298, EQUALS = 299, DOT = 300, AMPER = 301, BANG = 302, TWID = 303, MINUS = 304,
  PLUS = 305, SPLAT = 306, SLASH = 307, PERCENT = 308, LESS = 309, GREAT = 310, HAT = 311,
  BAR = 312, OPENSQUARE = 313, CLOSESQUARE = 314, COMMENT = 315, SIDE = 316, DIR = 317,
  THEN = 318, ELSE = 319
};

// The spelling of an operator token ("+", "<<=", "sizeof"); "" for any other token.
const char* tokenSpelling(int token);

}  // namespace tw::ScriptToken
