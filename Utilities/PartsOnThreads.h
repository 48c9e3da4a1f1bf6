#pragma once

#include <cstdint>
#include <functional>

// One caller's work split in parts that run at once: part 0 on the calling thread, the others
// on threads kept waiting between calls (made at the first call that needs them and ended at
// the process's exit). A new thread waits for the scheduler's next period on a busy machine
// where a waiting one that is woken runs at once, so a caller that splits its work at every
// call (a list's sort) gains nothing from threads started each time.
//
// RunInParts calls work(part) once for every part in [0, parts) and returns when every call
// has returned. `work` must not raise: a caller that can fail catches inside it and carries
// its errors back itself. A part whose kept thread cannot be made runs on the calling thread.
// While another caller (another thread, or a part of a call in progress) holds the kept
// threads, the parts run on threads started for this call, or on the calling thread where
// none can be started.
void RunInParts(uint32_t parts, const std::function<void(uint32_t)>& work);
