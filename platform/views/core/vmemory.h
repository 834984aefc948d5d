// The allocator's out-of-memory handler: asked when an allocation fails,
// it frees what it can and answers whether to try again.
#pragma once

#include <functional>

// Installs the handler (null: none; a failed allocation then throws).
// A failure inside the handler itself is not handed to it again.
void vSetOutOfMemoryHandler(std::function<int()> handler);
