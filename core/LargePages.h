#pragma once

#include <cstddef>

/** Readies a large buffer that is about to be written from end to end: asks the system to back
    the aligned middle of [data, data + bytes) with large pages and to map every page of it at
    once, in one call, instead of taking a fault per page as each is first written. Call it
    before anything writes into the buffer; its contents are left as they are, and it is freed
    as before. Does nothing where the system offers neither. */
void prepareLargeBuffer (void* data, std::size_t bytes) noexcept;
