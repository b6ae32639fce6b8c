// The built-in commands of placement, routing, selection, constraints and the outputs of a
// layout. Each takes "[Layout]" as the first layout-valued argument, else the current layout.

#include <cctype>
#include <functional>

#include "design/contype.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sobject.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "router/laysinks.h"
#include "script/scrargs.h"
#include "script/scrhand.h"
#include "script/scrsess.h"
#include "session/edsess.h"
#include "session/journal.h"
#include "timing/dlytrace.h"

namespace tw {

using namespace handler;

namespace {

// The handlers' common start: the result cell, the arguments, the design check and the
// layout. False when the handler has refused (the report written).
struct LayoutCall {
  // Allocated before anything can be refused, so a handler can always return call.result; it stays
  // undefined until numberResult fills it.
  ScriptValue* result = undefResult();
  ScriptValue args;
  bool any = false;
  Layout* layout = nullptr;

  // `needsArguments`: a call without arguments is error 1.
  bool start(ExprNode* arguments, BuiltinHandler self, bool needsArguments = false) {
    // The arguments are fetched before the design check, and `any` keeps whether the call had
    // some, because several commands act differently on a bare call.
    any = commandArgs(arguments, args);
    if (!openDesign()) {
      reportCommandError(5, self);
      return false;
    }
    // Tested after the design check, so a bare call with no open design is reported as error 5 and
    // not as error 1.
    if (needsArguments && !any) {
      reportCommandError(1, self);
      return false;
    }
    // Once start has returned true the layout is not null, and the handlers below use it without
    // testing again.
    layout = layoutArgument(args);
    if (!layout) {
      reportCommandError(1, self);
      return false;
    }
    return true;
  }
};

// A command that calls one operation with the layout and answers its outcome.
template <class Operation>
ScriptValue* layoutHandler(ExprNode* arguments, BuiltinHandler self, Operation operation) {
  // `self` serves only to tell the error reports which command refused. The operation runs only
  // after start has accepted the call, and its return value becomes the number in the cell.
  LayoutCall call;
  if (!call.start(arguments, self)) return call.result;
  return numberResult(call.result, operation(*session(), call.layout));
}

// Gives apr the two-argument shape that layoutHandler calls. The status it fills in is dropped, so
// the command answers only the bool.
bool sessionApr(CommandSession& s, Layout* layout) {
  int status = 0;
  return s.apr(layout, status);
}

// The operations the session does not have yet.
template <bool (*Operation)(Layout*)>
bool standIn(CommandSession&, Layout* layout) {
  return Operation(layout);
}

String upperCase(const String& text) {
  std::string s = text.str();
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 may have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return String(s);
}

}  // namespace

ScriptValue* builtinApr(ExprNode* arguments) {
  return layoutHandler(arguments, builtinApr, sessionApr);
}

ScriptValue* builtinChecknets(ExprNode* arguments) {
  // mem_fn turns the member function into a callable taking the session and the layout, which is
  // how layoutHandler invokes its operation.
  return layoutHandler(arguments, builtinChecknets, std::mem_fn(&CommandSession::checkNets));
}

ScriptValue* builtinCleanRouting(ExprNode* arguments) {
  return layoutHandler(arguments, builtinCleanRouting, std::mem_fn(&CommandSession::cleanRouting));
}

ScriptValue* builtinDeselectall(ExprNode* arguments) {
  return layoutHandler(arguments, builtinDeselectall, std::mem_fn(&CommandSession::deselectAll));
}

ScriptValue* builtinConstraint(ExprNode* arguments) {
  return layoutHandler(arguments, builtinConstraint,
                       std::mem_fn(&CommandSession::listConstraints));
}

ScriptValue* builtinDtb(ExprNode* arguments) {
  return layoutHandler(arguments, builtinDtb, std::mem_fn(&CommandSession::writeDelayTable));
}

ScriptValue* builtinBrowseDelays(ExprNode* arguments) {
  return layoutHandler(arguments, builtinBrowseDelays,
                       std::mem_fn(&CommandSession::tracerBrowseDelays));
}

ScriptValue* builtinUnroute(ExprNode* arguments) {
  LayoutCall call;
  if (!call.start(arguments, builtinUnroute)) return call.result;
  // Each string names one connection; without any the whole layout (or its selection).
  bool named = false;
  // Starts true so that the results can be combined with &&: one failed connection makes the whole
  // answer false.
  bool ok = true;
  forEachStringArg(call.args, [&](const String& text) {
    named = true;
    // The call stands to the left of && on purpose. With `ok` first, the short circuit would skip
    // every string after the first failure.
    ok = session()->unrouteByString(call.layout, text) && ok;
  });
  // Reached with `named` false also when the call had arguments but no string among them, for
  // example only a layout.
  if (!named) ok = session()->unroute(call.layout);
  return numberResult(call.result, ok);
}

ScriptValue* builtinRoute(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  if (!openDesign()) {
    reportCommandError(5, builtinRoute);
    return result;
  }
  Layout* layout = layoutArgument(args);
  if (!layout) {
    reportCommandError(1, builtinRoute);
    return result;
  }
  // Every route string is tried, also after one has failed.
  bool strings = false;
  bool ok = true;
  forEachStringArg(args, [&](const String& text) {
    strings = true;
    ok = session()->routeByString(layout, text) && ok;
  });
  if (!strings) ok = session()->route(layout);
  // A failed route is both reported as error 1 and answered as a false number, while unroute only
  // answers the number.
  if (!ok) reportCommandError(1, builtinRoute);
  return numberResult(result, ok);
}

// The target is looked for in a fixed order: an instance, then a primitive, then the whole layout.
// The kind of target decides which position arguments are required, and a missing one is error 1
// with the result left undefined.
ScriptValue* builtinPlace(ExprNode* arguments) {
  LayoutCall call;
  if (!call.start(arguments, builtinPlace)) return call.result;
  if (!call.any) return numberResult(call.result, session()->place(call.layout));
  // Only the first instance or primitive of a call is placed.
  Instance* instance = nullptr;
  // Instances are tried before primitives, so a call that holds both places the instance and
  // ignores the primitive, whatever their order in the call.
  if (findFirstInstanceArg(call.args, instance)) {
    Point at;
    InstanceRef* reference = call.layout->instanceRefOf(instance);
    // Two things are required here: a point to place at, and a reference for this instance in the
    // chosen layout, since the session places the reference and not the instance.
    if (!findFirstPointArg(call.args, at) || !reference) {
      reportCommandError(1, builtinPlace);
      return call.result;
    }
    return numberResult(call.result, session()->placeInstanceAt(call.layout, reference, at));
  }
  // With neither an instance nor a primitive, for instance when only a layout was given, the
  // command places the whole layout just as a bare call does.
  SObject* primitive = nullptr;
  if (!findFirstPrimitiveArg(call.args, primitive))
    return numberResult(call.result, session()->place(call.layout));
  // The kind tests and the session calls below all work on the logical object, not on the
  // primitive as it came from the arguments.
  SObject* object = logicalObjectOf(primitive);
  if (object->isSIob() || object->isSPad()) {
    // These two kinds sit at a side and an index, not at a point. The same pair is wrapped as an
    // IobCoord or a PadCoord, which selects the matching placePrimitiveAt overload.
    Side side;
    std::int32_t index = 0;
    if (!findFirstSideArg(call.args, side) || !findFirstNumberArg(call.args, index)) {
      reportCommandError(1, builtinPlace);
      return call.result;
    }
    bool ok = object->isSIob()
                  ? session()->placePrimitiveAt(call.layout, object, IobCoord(side, index))
                  : session()->placePrimitiveAt(call.layout, object, PadCoord(side, index));
    return numberResult(call.result, ok);
  }
  // This kind needs a point. Coordinates from -32768 to 32767 pass the narrowing below unchanged.
  if (object->isSFu()) {
    Point at;
    if (!findFirstPointArg(call.args, at)) {
      reportCommandError(1, builtinPlace);
      return call.result;
    }
    // A cell coordinate holds 16-bit values.
    Point cell(static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y));
    return numberResult(call.result,
                        session()->placePrimitiveAt(call.layout, object, PfuCoord(cell)));
  }
  // A primitive of some other kind is not placed and not reported: the answer is simply undefined.
  return call.result;
}

namespace {

// Shared by unplace and the placed query. Unlike place, it needs arguments: a bare call is error 1
// and never stands for the whole layout.
ScriptValue* unplaceOrQuery(ExprNode* arguments, BuiltinHandler self, bool query) {
  LayoutCall call;
  if (!call.start(arguments, self, true)) return call.result;
  Instance* instance = nullptr;
  if (findFirstInstanceArg(call.args, instance)) {
    // The query is answered before the reference lookup, so an instance without a reference in
    // this layout gets an answer here, where unplacing it would be error 1.
    if (query) return numberResult(call.result, session()->isInstancePlaced(call.layout, instance));
    InstanceRef* reference = call.layout->instanceRefOf(instance);
    if (!reference) {
      reportCommandError(1, self);
      return call.result;
    }
    return numberResult(call.result, session()->unplaceInstance(call.layout, reference));
  }
  SObject* primitive = nullptr;
  if (findFirstPrimitiveArg(call.args, primitive)) {
    SObject* object = logicalObjectOf(primitive);
    return numberResult(call.result, query ? session()->isPrimitivePlaced(call.layout, object)
                                           : session()->unplacePrimitive(call.layout, object));
  }
  // Arguments were given but none was an instance or a primitive, for example only a layout.
  reportCommandError(1, self);
  return call.result;
}

// A net stands for its connections whose source is at the top of the layout; it is
// journaled as itself. False when it has none.
bool selectNet(Layout* layout, Net* net, bool select) {
  // Journaled once, before the loop and whether or not a connection matches. The loop then changes
  // the layout directly and not through the session, so the net is the single entry written here.
  journalLayoutNet(select ? journal_id::kSelect : journal_id::kDeselect, layout, net);
  bool any = false;
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink; sink = it.next()) {
    // Both conditions must hold: a connection of this net whose source is not at the top is left
    // as it was.
    if (sink->net() != net || !sink->sourceAtTop()) continue;
    if (select) layout->selectSink(sink);
    else layout->deselectSink(sink);
    any = true;
  }
  return any;
}

// A string names one connection by its sink pin's designator; false when none has it.
bool selectConnection(Layout* layout, const String& designator, bool select) {
  LayoutSinkIterator it(layout);
  for (RouteSink* sink = it.first(); sink; sink = it.next()) {
    String text;
    // A sink whose designator can't be formed is passed over, as is one with a different
    // designator.
    if (!sinkPinDesignator(sink, text) || text != designator) continue;
    // The first match ends the search, and the answer is that of the session call, not merely that
    // a match was found.
    return select ? session()->selectSink(layout, sink) : session()->deselectSink(layout, sink);
  }
  return false;
}

ScriptValue* selectOrDeselect(ExprNode* arguments, BuiltinHandler self, bool select) {
  LayoutCall call;
  if (!call.start(arguments, self, true)) return call.result;
  // `made` records that some argument was acted on, `outcome` the result of the latest action.
  // They are separate so that a failed action answers false while a call with nothing to act on
  // stays undefined.
  bool made = false;
  bool outcome = false;
  // Arguments are handled by kind, not in call order: primitives, nets, instances, then strings.
  // Each action overwrites `outcome`, so the last one decides: with two nets, the first having
  // matching connections and the second none, the answer is false although the first was changed.
  forEachPrimitiveArg(call.args, [&](SObject* primitive) {
    made = true;
    SObject* object = logicalObjectOf(primitive);
    outcome = select ? session()->selectPrimitive(call.layout, object)
                     : session()->deselectPrimitive(call.layout, object);
  });
  forEachNetArg(call.args, [&](Net* net) {
    made = true;
    outcome = selectNet(call.layout, net, select);
  });
  forEachInstanceArg(call.args, [&](Instance* instance) {
    InstanceRef* reference = call.layout->instanceRefOf(instance);
    // An instance unknown to this layout is skipped without a report and does not set `made`, so
    // if it was the only argument the result stays undefined.
    if (!reference) return;
    made = true;
    outcome = select ? session()->selectInstance(call.layout, reference)
                     : session()->deselectInstance(call.layout, reference);
  });
  forEachStringArg(call.args, [&](const String& designator) {
    made = true;
    outcome = selectConnection(call.layout, designator, select);
  });
  if (!made) return call.result;
  return numberResult(call.result, outcome);
}

}  // namespace

ScriptValue* builtinUnplace(ExprNode* arguments) {
  return unplaceOrQuery(arguments, builtinUnplace, false);
}

// Shares the argument rules of unplace, but the true flag makes it only ask the session and change
// nothing.
ScriptValue* builtinIsPlaced(ExprNode* arguments) {
  return unplaceOrQuery(arguments, builtinIsPlaced, true);
}

ScriptValue* builtinSelect(ExprNode* arguments) {
  return selectOrDeselect(arguments, builtinSelect, true);
}

ScriptValue* builtinDeselect(ExprNode* arguments) {
  return selectOrDeselect(arguments, builtinDeselect, false);
}

ScriptValue* builtinCreateConstraint(ExprNode* arguments) {
  LayoutCall call;
  if (!call.start(arguments, builtinCreateConstraint)) return call.result;
  String typeName;
  // The first string is taken as the constraint type in every form, including the generate form at
  // the end, so a call without a string is refused.
  if (!findFirstStringArg(call.args, typeName)) {
    reportCommandError(1, builtinCreateConstraint);
    return call.result;
  }
  // Upper-casing first lets a script write the type in either case: "bbox" is parsed as "BBOX".
  ConstraintType type = ConstraintType::parse(upperCase(typeName));
  if (!type.isValid()) {
    reportCommandError(1, builtinCreateConstraint);
    return call.result;
  }
  Point pair;
  Side side;
  std::int32_t index = 0;
  // Both kinds of position are collected before the form is chosen. If a call has a point and also
  // a side with a number, the point wins for an object.
  bool hasPair = findFirstPointArg(call.args, pair);
  // An edge counts only when both parts are present: a side without a number leaves hasEdge false.
  bool hasEdge = findFirstSideArg(call.args, side) && findFirstNumberArg(call.args, index);
  Instance* instance = nullptr;
  SObject* primitive = nullptr;
  // The instance is tried first and the primitive only if there is none, so exactly one of the two
  // pointers is set inside, and testing `instance` is enough to pick the call.
  if (findFirstInstanceArg(call.args, instance) || findFirstPrimitiveArg(call.args, primitive)) {
    bool ok = false;
    CommandSession* s = session();
    // The primitive itself: one constraint a line, as the editor's adders journal them.
    if (hasPair)
      ok = instance ? s->addInstancePairConstraint(call.layout, type, pair, instance)
                    : s->addPrimitivePairConstraint(call.layout, type, pair, primitive);
    else if (hasEdge)
      ok = instance ? s->addInstanceEdgeConstraint(call.layout, type, side, index, instance)
                    : s->addPrimitiveEdgeConstraint(call.layout, type, side, index, primitive);
    else {
      // An object was named but neither a point nor a complete edge, so there is nothing to
      // constrain it to. It does not fall through to the forms without an object.
      reportCommandError(1, builtinCreateConstraint);
      return call.result;
    }
    return numberResult(call.result, ok);
  }
  Box box;
  // From here on no object was named. A box goes before a side, and a point alone selects no form,
  // so such a call ends in the generate form.
  if (findFirstBoxArg(call.args, box))
    return numberResult(call.result, session()->addBoxConstraint(call.layout, type, box));
  if (hasEdge)
    return numberResult(call.result, session()->addSideConstraint(call.layout, type, side, index));
  // The generate form: every string names BBOX, RLOC or ROUTE.
  bool marks[3] = {false, false, false};
  bool valid = true;
  // The type name is itself one of these strings and is visited again. "bbox" and "route" give the
  // marks true, false, true; a valid type that is none of the three makes the call invalid, even
  // alone.
  forEachStringArg(call.args, [&](const String& text) {
    ConstraintType kind = ConstraintType::parse(upperCase(text));
    if (kind == ConstraintType::BBOX) marks[0] = true;
    else if (kind == ConstraintType::RLOC) marks[1] = true;
    else if (kind == ConstraintType::ROUTE) marks[2] = true;
    else valid = false;
  });
  // Tested after all strings have been seen, so one wrong name refuses the call before anything is
  // generated.
  if (!valid) {
    reportCommandError(1, builtinCreateConstraint);
    return call.result;
  }
  return numberResult(call.result, session()->generateConstraints(call.layout, marks[0], marks[1],
                                                                  marks[2], true));
}

ScriptValue* builtinSimplePlace(ExprNode* arguments) {
  LayoutCall call;
  if (!call.start(arguments, builtinSimplePlace)) return call.result;
  // A bare call does nothing and answers undefined; to run the placement the call must have some
  // argument, such as the layout.
  if (!call.any) return call.result;
  std::int32_t n = 0;
  // A number turns the call into a setting: 0 switches the option off, any other value on. Nothing
  // is placed then and the result stays undefined.
  if (findFirstNumberArg(call.args, n)) {
    session()->setSimplePlace(call.layout, n != 0);
    return call.result;
  }
  return numberResult(call.result, session()->simplePlace(call.layout));
}

// Returning or setting a layout's place overlap option: no behaviour of its own.
ScriptValue* builtinPlaceOverlap(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  if (!openDesign()) reportCommandError(5, builtinPlaceOverlap);
  return result;
}

ScriptValue* builtinWritebits(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  CommandSession* s = session();
  if (!openDesign()) {
    reportCommandError(5, builtinWritebits);
    return result;
  }
  String name;
  // The name is looked up before the layout because it is used in both cases, with a layout and
  // without one.
  const bool named = findFirstStringArg(args, name);
  Layout* layout = layoutArgument(args);
  if (!layout) {
    // No layout is not an error for this command. A given name is stored as the output name,
    // nothing is written, and the result stays undefined.
    if (named) s->assignBitweaveOutputName(name);
    return result;
  }
  // A null pointer tells writeBits that the call gave no name.
  return numberResult(result, s->writeBits(layout, named ? &name : nullptr));
}

// Showing the selected symbols' configuration data: no behaviour of its own.
ScriptValue* builtinShowbits(ExprNode*) { return undefResult(); }

namespace {

// writeTA and writeSDF: a layout and a file name; without arguments nothing happens, and
// without a file name nothing happens either unless the operation has a default name.
template <class Operation>
ScriptValue* fileOutputHandler(ExprNode* arguments, BuiltinHandler self, bool nameOptional,
                               Operation operation) {
  LayoutCall call;
  // The steps of LayoutCall::start are written out here because a bare call must return quietly
  // before the layout is looked up; start would report error 1 if no layout could be found.
  call.any = commandArgs(arguments, call.args);
  if (!openDesign()) {
    reportCommandError(5, self);
    return call.result;
  }
  if (!call.any) return call.result;
  call.layout = layoutArgument(call.args);
  if (!call.layout) {
    reportCommandError(1, self);
    return call.result;
  }
  String name;
  bool named = findFirstStringArg(call.args, name);
  // Only commands that require a name stop here. For the others the operation gets a null pointer
  // and must handle it.
  if (!named && !nameOptional) return call.result;
  return numberResult(call.result, operation(call.layout, named ? &name : nullptr));
}

}  // namespace

ScriptValue* builtinWriteTA(ExprNode* arguments) {
  return fileOutputHandler(arguments, builtinWriteTA, false,
                           [](Layout* layout, const String* name) {
                             // The dereference relies on the false passed for nameOptional:
                             // without a name the handler has returned before calling this.
                             return session()->writeTimingReport(layout, *name);
                           });
}

ScriptValue* builtinWriteSDF(ExprNode* arguments) {
  // Without a name the SDF file is named after the top block.
  return fileOutputHandler(arguments, builtinWriteSDF, true,
                           [](Layout* layout, const String* name) {
                             // The pointer is handed on as it is, since it may be null here.
                             return session()->writeSdf(layout, name);
                           });
}

ScriptValue* builtinTrace(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  String from, to;
  // Strings are counted from 1: the first is the start of the trace, the second its end. This is
  // checked before the session, so a missing name is error 1 even when there is none.
  if (!findNthStringArg(args, from, 1) || !findNthStringArg(args, to, 2)) {
    reportCommandError(1, builtinTrace);
    return result;
  }
  // Without a session there is no design: the tracer says so.
  if (session() == nullptr) {
    DelayTracer::instance().trace(nullptr, from, to);
    return numberResult(result, false);
  }
  // Null goes in the first place because this command does not look for a layout among its
  // arguments, nor does it check for an open design itself.
  return numberResult(result, session()->tracerTrace(nullptr, from, to));
}

ScriptValue* builtinFit(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  String name;
  if (!findFirstStringArg(args, name)) {
    reportCommandError(1, builtinFit);
    return result;
  }
  // Same pattern as the trace command: without a session the tracer is called directly and the
  // answer is false whatever it does.
  if (session() == nullptr) {
    DelayTracer::instance().fit(name);
    return numberResult(result, false);
  }
  return numberResult(result, session()->tracerFit(nullptr, name));
}

ScriptValue* builtinCrunch(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  String path;
  std::int32_t n = 0;
  if (!findFirstStringArg(args, path) || !findFirstNumberArg(args, n)) {
    reportCommandError(1, builtinCrunch);
    return result;
  }
  *result = ScriptValue(0.0f);
  return result;
}

}  // namespace tw
