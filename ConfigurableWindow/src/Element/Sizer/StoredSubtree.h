#pragma once

#include "Utilities/DbId.h"

namespace ConfigurableWindow {

class PlacedSizers;

// Removes every stored row below the sizer `sizer` of the view `windowEntry` (DbId::NEW_ID for
// the view's top level), whether a window loaded it or left it out past a bound: the entries,
// special entries, table links and sizers whose parent is `sizer`, then the rows below each of
// those sizers, and so on, each sizer after the rows it holds. A row goes as the facades'
// Remove takes it (locally: marked to be deleted on the server and locally deleted), so the
// synchronisation sends it as any other deletion. `sizer` itself stays.
//
// The rows come from peers and patches. A sizer row whose identity `placed` holds already (the
// top level's marker, a sizer met before in this walk, or one the caller keeps) is removed, but
// the rows under that identity are left to the sizer that has it. Each identity is walked once,
// on an explicit stack: neither a stored cycle nor any depth keeps the walk from ending. Placing
// `sizer`'s own identity is for the caller. Raises what the facades raise; the rows removed by
// then are for the caller's transaction to undo.
void RemoveStoredRowsBelow(const DbId& windowEntry, const DbId& sizer, PlacedSizers& placed);

}  // namespace ConfigurableWindow
