#include "script/progstat.h"

#include "config/confset.h"
#include "design/sobject.h"
#include "device/die.h"
#include "device/ensmngr.h"
#include "device/pkgmap.h"
#include "device/sdtoken.h"
#include "draw/colors.h"
#include "draw/drawmgr.h"
#include "files/edifdes.h"
#include "foundation/progress.h"
#include "foundation/sexpr.h"
#include "foundation/tstring.h"
#include "foundation/util.h"
#include "router/edprop.h"
#include "router/layacts.h"
#include "router/layapr.h"
#include "router/laysinks.h"
#include "router/phsearch.h"
#include "script/scrsess.h"
#include "session/edsess.h"
#include "session/journal.h"
#include "timing/dlyconn.h"
#include "timing/dlyparam.h"
#include "timing/dlytrace.h"

namespace tw {

// The one list of program-wide state: whoever adds a singleton adds its reset here. The
// session and the journal go first and the Messenger last, so that nothing reports into a
// half-reset program. The object pools are not state: they only recycle storage.
void resetProgramState() {
  // timing: the delay tracer lets go of its layout while the device it wired still stands
  resetDelayTracer();
  // session: the program's session (with it the layouts' undo recorder and the designs'
  // part question) and the command counter
  setEditSession(nullptr);
  CommandSession::resetCommandCounter();
  // the layout editors: the open and the active one, the session's services to them
  resetEditorState();
  // script: the script session, its value cells and output sink
  resetScriptState();
  // session: the command journal and its path (with it the Messenger's journal sink)
  resetJournal();
  // design files: the EDIF rename table
  clearRenames();
  // device: the part list and current part, the die, the package pin map, the designator
  // lexer
  resetPartList();
  resetDieState();
  resetPackagePinMap();
  resetDesignatorLexer();
  // timing: the delay-parameter table and the fan-out loads kept from it
  delayParameters().reset();
  forgetFanoutLoads();
  // router: the search's work queue and the sources it keeps, the index of connection ends
  resetRouteQueue();
  resetRouteEndsIndex();
  resetRouteActions();
  // router: the phase-aware search's figures, the automatic place and route run
  resetPathSearch();
  resetAprState();
  // configuration data: device size, bus width, control image, writer, output settings.
  // After the die, whose reset sets the device size from it.
  resetConfigSettings();
  // design database: the serial numbers of logical objects
  resetSerialNumbers();
  // layout editors' drawing: the colour tables
  resetColorTables();
  // foundation: the run's input files and the backups it keeps, the automatic names, the
  // tokenizer, the progress display, the Messenger
  resetRunInputs();
  resetBackups();
  symbolNameGenerator().reset();
  signalNameGenerator().reset();
  resetTokenizer();
  resetProgress();
  resetMessenger();
}

}  // namespace tw
