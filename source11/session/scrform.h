#pragma once
// The print forms of script values that the command journal writes: numbers, quoted strings,
// the references that name design objects, sides and directions. The script's values print
// through them, so a journal line reads back as the same values.

#include <iosfwd>
#include <string>

namespace tw {

class Direction;
class Side;

// The print form of a script number: six significant digits in the general form, more only
// when six do not read back to the same float.
std::string scriptNumberText(float value);
// The script's reading of a number text: the longest decimal prefix, as a float.
float scriptNumberValue(const char* text);
// A string in the script's quoted form: quote, backslash, CR and LF escaped.
void writeQuotedText(std::ostream& out, const char* text);
// A reference: function("first","second"), or function("first") without the second.
void printReference(std::ostream& out, const char* function, const char* first,
                    const char* second, bool hasSecond);
// A side or a direction by its name in lower case: "left", "n_clock".
void printSide(std::ostream& out, Side side);
void printDirection(std::ostream& out, Direction direction);

}  // namespace tw
