#pragma once
// Opens a recording for reading. A FIFO is opened without waiting for a writer: the caller has
// waited for one where it can be interrupted, and holds the reading end open meanwhile so that
// the bytes of a writer already gone are still there. The stream then reads as any other, and ends
// when the last writer closes.

#include "support/core/owned_file.h"

namespace vx {

// Null when the file cannot be opened, with errno saying why.
owned_file open_input(const char* path);

}  // namespace vx
