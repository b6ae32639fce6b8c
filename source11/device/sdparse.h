#pragma once
// The designator parser: reads resource designators ("x6y11n4", "b6da", "l3e4", "gk", ...)
// into Designator records, or only checks that a text is made of them. Designators are
// separated by ","; a ";" separates the paths of a list.

#include "foundation/ptrlist.h"
#include "foundation/tstring.h"

namespace tw {

class Designator;

// Reads one designator at the cursor and moves past it. On a complete form `result`
// receives a new designator; a designator that stops before its form is complete (at ",",
// ";" or the end) answers true and makes none. False on a syntax error.
bool parseDesignator(const char*& cursor, Designator*& result);
// The same acceptance, building nothing.
bool checkDesignator(const char*& cursor);

// Whether the text is a non-empty list of designators; ";" counts as ",".
bool checkDesignatorList(const String& text);
// Appends a designator for each designator of the text's first path (up to the first ";").
// False at the first that does not parse; those appended before it stay in the list.
// Twice the same function-unit input multiplexer in a row goes on into the function unit:
// the second becomes the unit's input that the multiplexer feeds.
bool parseDesignatorList(const String& text, PtrList& list);

class PhInput;
class PhOutput;

// The designators of a routed connection, appended to the list in path order: the source's
// resource with the output's index, every resource passed with the input by which the
// path enters it, then the sink's resource with the sink's index. False, with nothing
// appended, when the chain of drivers back from the sink does not reach the source (an
// undriven input, a resource that passes nothing through, or a chain that closes on
// itself).
bool connectionPathDesignators(PhOutput* source, PhInput* sink, PtrList& list);

}  // namespace tw
