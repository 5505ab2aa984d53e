// What happens when the library is loaded and unloaded.
#pragma once

namespace vyrdax {

// The whole of each event, the API debug log included. They must not overlap. A start that is refused says
// why on standard error; the stop must follow all the same.
bool StartLibrary();
void StopLibrary();

// False before the start, after a refused one and after the stop: nothing may then be found, opened or
// flashed.
bool IsDaxAPIInitialized();

}  // namespace vyrdax
