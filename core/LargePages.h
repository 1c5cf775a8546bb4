#pragma once

#include <cstddef>

/** Asks the system to back the pages of [data, data + bytes) that lie wholly in it with large
    pages when they are first written. For a large buffer that is about to be filled: one fault
    per 2 MiB instead of one per 4 KiB. Call it before anything writes into those pages; the
    buffer stays ordinary memory, freed as before. Does nothing where the system offers no such
    advice. */
void adviseLargePages (void* data, std::size_t bytes) noexcept;
