// The built-in commands that open, save and close designs, change directory, give help,
// undo and redo, and list and look up the design's objects; with the helpers every handler
// shares.

#include <sstream>

#include "design/block.h"
#include "design/instance.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "files/toplay.h"
#include "foundation/paths.h"
#include "script/scrargs.h"
#include "script/scrarray.h"
#include "script/scrbltin.h"
#include "script/scrhand.h"
#include "script/scrsess.h"
#include "session/edsess.h"
#include "session/journal.h"

namespace tw {

namespace handler {

ScriptValue* undefResult() { return allocateValueCell(ScriptValue()); }

// Fills the given cell and returns the same pointer, so a handler can end with this call. Where a
// handler refuses by returning UNDEF, a script can tell that from 0, which means the operation was
// tried and failed.
ScriptValue* numberResult(ScriptValue* result, bool outcome) {
  *result = ScriptValue(outcome ? 1.0f : 0.0f);
  return result;
}

CommandSession* session() { return getEditSession(); }

// A non-null answer also proves that a session exists. Handlers rely on this when they later call
// through session() without testing it again.
TopLayout* openDesign() {
  CommandSession* s = session();
  return s ? s->design() : nullptr;
}

Layout* layoutArgument(const ScriptValue& args) {
  Layout* layout = nullptr;
  if (findFirstLayoutArg(args, layout)) return layout;
  CommandSession* s = session();
  return s ? s->currentLayout() : nullptr;
}

}  // namespace handler

using namespace handler;

namespace {

// A LIST value over a new array.
ScriptValue newList(ScriptArray*& array) {
  // The raw pointer is for filling the array while the LIST value refers to it; handlers must not
  // delete it.
  array = new ScriptArray;
  return ScriptValue(array);
}

// "design must be loaded": a design object whose file has not been read.
const char kDesignMustBeLoaded[] = "design must be loaded";

// The block of a look-up: a block-valued argument, else (as a journal line names it) the
// block named by the first string. `nameIndex` becomes the index of the string that names
// the object: the first with a block-valued argument, else the second.
Block* lookupBlock(const ScriptValue& args, int& nameIndex) {
  // Strings are counted from one. For a block value followed by "n1" the object's name is string
  // 1; for "A", "n1" the first string names the block and the object's name is string 2.
  Block* block = nullptr;
  if (findFirstBlockArg(args, block)) {
    nameIndex = 1;
    return block;
  }
  nameIndex = 2;
  String blockName;
  TopLayout* design = openDesign();
  if (!design || !findFirstStringArg(args, blockName)) return nullptr;
  return design->findBlock(blockName);
}

using ListMaker = void (*)(Block* block, ScriptArray& list);

// Arguments are evaluated before anything is refused, so their side effects happen even when no
// design is open. self is there so that the error is reported for the right command. The maker
// always receives a non-null block, and a block without objects gives an empty list, not UNDEF.
ScriptValue* listHandler(ExprNode* arguments, BuiltinHandler self, ListMaker make) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  bool any = commandArgs(arguments, args);
  if (!openDesign()) {
    reportCommandError(5, self);
    return result;
  }
  Block* block = nullptr;
  if (!any || !findFirstBlockArg(args, block)) {
    reportCommandError(1, self);
    return result;
  }
  ScriptArray* array = nullptr;
  *result = newList(array);
  make(block, *array);
  return result;
}

// An object look-up: the block and the object's name as in lookupBlock; UNDEF, silently,
// when the object is not found.
template <class Find>
ScriptValue* lookupHandler(ExprNode* arguments, BuiltinHandler self, Find find) {
  // A missing design or block is reported, but a missing object name returns UNDEF quietly, just
  // like an object that is not found. find must write to its output only on success, since the
  // cell already holds UNDEF.
  ScriptValue* result = undefResult();
  ScriptValue args;
  bool any = commandArgs(arguments, args);
  if (!openDesign()) {
    reportCommandError(5, self);
    return result;
  }
  int nameIndex = 1;
  Block* block = any ? lookupBlock(args, nameIndex) : nullptr;
  if (!block) {
    reportCommandError(1, self);
    return result;
  }
  String name;
  if (!findNthStringArg(args, name, nameIndex)) return result;
  find(block, name, *result);
  return result;
}

}  // namespace

// The result is the argument list as a whole, so printing the single value 5 gives a list holding
// 5, not 5 itself.
ScriptValue* builtinPrint(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  bool any = commandArgs(arguments, args);
  // Written only to an open journal, but its value is the same either way: a script's
  // outcome does not depend on whether the session is journaled. A comment line: a raw line
  // of values would be a syntax error when the journal is replayed.
  if (any && journalOpen()) {
    std::ostringstream text;
    args.print(text);
    journalComment(String(text.str()));
  }
  *result = args;
  return result;
}

// Works without an open design, so the session has to be tested here. A missing session is
// reported with the same code as a missing path.
ScriptValue* builtinOpen(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  String path;
  CommandSession* s = session();
  if (!findFirstStringArg(args, path) || !s) {
    reportCommandError(1, builtinOpen);
    return result;
  }
  return numberResult(result, s->openFile(path));
}

ScriptValue* builtinSave(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  bool any = commandArgs(arguments, args);
  if (!openDesign()) {
    reportCommandError(5, builtinSave);
    return result;
  }
  // No arguments at all means saving without a new name, passed on as null. Arguments without a
  // string among them are refused, so a mistaken call does not save under the present name.
  String name;
  bool named = findFirstStringArg(args, name);
  if (any && !named) {
    reportCommandError(1, builtinSave);
    return result;
  }
  return numberResult(result, session()->save(true, named ? &name : nullptr));
}

// This handler and the next three ignore their arguments without evaluating them, so side effects
// in those expressions do not happen. A missing session gives 0 rather than an error report.
ScriptValue* builtinClose(ExprNode*) {
  CommandSession* s = session();
  return numberResult(undefResult(), s && s->closeAll());
}

ScriptValue* builtinQuit(ExprNode*) {
  CommandSession* s = session();
  return numberResult(undefResult(), s && s->quit());
}

ScriptValue* builtinUndo(ExprNode*) {
  CommandSession* s = session();
  return numberResult(undefResult(), s && s->undo());
}

ScriptValue* builtinRedo(ExprNode*) {
  CommandSession* s = session();
  return numberResult(undefResult(), s && s->redo());
}

namespace {

// The member pointer selects opening or closing; everything else is common to both. The layout
// argument is optional, so error 1 appears only when no layout was given and the session has no
// current one either.
ScriptValue* editorHandler(ExprNode* arguments, BuiltinHandler self,
                           bool (CommandSession::*operation)(Layout*)) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  if (!openDesign()) {
    reportCommandError(5, self);
    return result;
  }
  Layout* layout = layoutArgument(args);
  if (!layout) {
    reportCommandError(1, self);
    return result;
  }
  return numberResult(result, (session()->*operation)(layout));
}

}  // namespace

ScriptValue* builtinOpenEditor(ExprNode* arguments) {
  return editorHandler(arguments, builtinOpenEditor, &CommandSession::openEditor);
}

ScriptValue* builtinCloseEditor(ExprNode* arguments) {
  return editorHandler(arguments, builtinCloseEditor, &CommandSession::closeEditor);
}

ScriptValue* builtinChdir(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  // Stricter than the handlers that search for the first string: there must be exactly one
  // argument and it must be a string. The null test covers a call that produced no list.
  const ScriptArray* list = args.list();
  if (!list || list->count() != 1 || list->find(0).kind() != ScriptValueKind::STRING) {
    reportCommandError(1, builtinChdir);
    return result;
  }
  const String directory(list->find(0).text());
  // Written before the change is attempted, so the journal also holds a call whose directory could
  // not be entered.
  journalString(journal_id::kChdir, &directory);
  return numberResult(result, changeDirectory(directory));
}

// Commands are passed as function values, not as strings. Good arguments are served even when
// another is wrong: for one command and the number 5, the command's help appears, then the help of
// this command itself, and the result is UNDEF.
ScriptValue* builtinHelp(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  if (!commandArgs(arguments, args)) {
    showAllCommandHelp();
    return numberResult(result, true);
  }
  bool wrong = false;
  for (const auto& [key, value] : args.list()->elements()) {
    BuiltinHandler handler = nullptr;
    if (value.kind() == ScriptValueKind::BUILTIN_FUNC && value.builtinHandler(handler))
      showCommandHelp(handler);
    else
      wrong = true;
  }
  if (wrong) {
    showCommandHelp(builtinHelp);
    return result;
  }
  return numberResult(result, true);
}

// A list of the EDIF or design files of a directory: no behaviour of its own.
ScriptValue* builtinFiles(ExprNode*) { return undefResult(); }

// The journal line comes before the design is tested, so a refused call is recorded too. A design
// that is open but not loaded is refused like a missing one.
ScriptValue* builtinBlocklist(ExprNode*) {
  ScriptValue* result = undefResult();
  journalNoArgs(journal_id::kBlocklist);
  TopLayout* design = openDesign();
  if (!design || !design->isLoaded()) {
    reportCommandError(5, builtinBlocklist);
    return result;
  }
  ScriptArray* array = nullptr;
  *result = newList(array);
  // Keys count up from 0 in iteration order, so three blocks get keys 0, 1 and 2.
  std::int32_t key = 0;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block; block = it.next())
    array->insertOrFind(key++) = ScriptValue::makeBlock(block->name());
  return result;
}

// The lambda must stay without captures, because listHandler takes a plain function pointer. Each
// element is built from both the block's and the net's name, since nets are looked up within their
// block.
ScriptValue* builtinNetlist(ExprNode* arguments) {
  return listHandler(arguments, builtinNetlist, [](Block* block, ScriptArray& list) {
    std::int32_t key = 0;
    TypedListIterator<Net> it = block->netIterator();
    for (Net* net = it.first(); net; net = it.next())
      list.insertOrFind(key++) = ScriptValue::makeNet(block->name(), net->name());
  });
}

// Only the block's primitives are listed; pads are not added, although builtinPrimitive finds them
// by name.
ScriptValue* builtinPrimlist(ExprNode* arguments) {
  return listHandler(arguments, builtinPrimlist, [](Block* block, ScriptArray& list) {
    std::int32_t key = 0;
    TypedListIterator<Primitive> it = block->primitiveIterator();
    for (Primitive* p = it.first(); p; p = it.next())
      list.insertOrFind(key++) = ScriptValue::makePrimitive(block->name(), p->name());
  });
}

// Numbering restarts at 0 on each call, as the key is local to the maker.
ScriptValue* builtinInstlist(ExprNode* arguments) {
  return listHandler(arguments, builtinInstlist, [](Block* block, ScriptArray& list) {
    std::int32_t key = 0;
    TypedListIterator<Instance> it = block->instanceIterator();
    for (Instance* i = it.first(); i; i = it.next())
      list.insertOrFind(key++) = ScriptValue::makeInstance(block->name(), i->name());
  });
}

ScriptValue* builtinBlock(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  commandArgs(arguments, args);
  TopLayout* design = openDesign();
  if (!design) {
    reportCommandError(5, builtinBlock);
    return result;
  }
  String name;
  if (!findFirstStringArg(args, name)) {
    reportCommandError(1, builtinBlock);
    return result;
  }
  // This refusal has a text of its own, so it is written directly and the fault is noted here
  // instead of through reportCommandError.
  if (!design->isLoaded()) {
    writeScriptOutput(kScriptMessageChannel, String(kDesignMustBeLoaded), true);
    noteScriptFault();
    return result;
  }
  // Unlike the lookups of nets, primitives and instances, an unknown name is reported as an error
  // here.
  Block* block = design->findBlock(name);
  if (!block) {
    reportCommandError(1, builtinBlock);
    return result;
  }
  *result = ScriptValue::makeBlock(block->name());
  return result;
}

// Does not use lookupHandler because the name may be left out and the layout may be created:
// asking for a name the block lacks adds that layout.
ScriptValue* builtinLayout(ExprNode* arguments) {
  ScriptValue* result = undefResult();
  ScriptValue args;
  bool any = commandArgs(arguments, args);
  if (!openDesign()) {
    reportCommandError(5, builtinLayout);
    return result;
  }
  int nameIndex = 1;
  // dynamic_cast passes null through, so one test covers missing arguments, an unknown block and a
  // block that is not a LayoutBlock.
  auto* block = dynamic_cast<LayoutBlock*>(any ? lookupBlock(args, nameIndex) : nullptr);
  if (!block) {
    reportCommandError(1, builtinLayout);
    return result;
  }
  String name;
  findNthStringArg(args, name, nameIndex);   // none: the default layout
  Layout* layout = block->findOrCreateLayout(name);
  if (layout) *result = ScriptValue::makeLayout(block->name(), layout->name());
  return result;
}

// The result is made from the name as given, because either a primitive or a pad may have matched
// it.
ScriptValue* builtinPrimitive(ExprNode* arguments) {
  return lookupHandler(arguments, builtinPrimitive,
                       [](Block* block, const String& name, ScriptValue& out) {
                         // A pad stands in the primitive form under its own name.
                         if (block->findPrimitive(name) || block->findPad(name))
                           out = ScriptValue::makePrimitive(block->name(), name);
                       });
}

// An unknown net leaves the output untouched, so the script receives UNDEF and can test for it.
ScriptValue* builtinNet(ExprNode* arguments) {
  return lookupHandler(arguments, builtinNet, [](Block* block, const String& name, ScriptValue& out) {
    if (Net* net = block->findNet(name)) out = ScriptValue::makeNet(block->name(), net->name());
  });
}

ScriptValue* builtinInstance(ExprNode* arguments) {
  return lookupHandler(arguments, builtinInstance,
                       [](Block* block, const String& name, ScriptValue& out) {
                         // The value is built from the names held by the objects found, not from
                         // the argument text.
                         if (Instance* i = block->findInstance(name))
                           out = ScriptValue::makeInstance(block->name(), i->name());
                       });
}

}  // namespace tw
