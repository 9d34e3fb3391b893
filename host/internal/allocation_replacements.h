// Internal to the allocation watch (host/memory/allocation_watch.h): the counting
// replacements of the allocation functions, one per function and variant.
// A variant is one function that an entry held: modules of one process may
// hold different ones for one name (msvcrt's malloc and ucrtbase's), and
// each replacement calls the one its variant stands for. A function once
// taken stays the variant's for the life of the process, so that an entry
// left replaced still reaches it.
#pragma once

#include <span>

namespace standin::allocation_replacements {

// The replacement to put in an entry that imports `name` (from `library`
// on Windows, "" on Linux) and holds `current`; null when the watch leaves
// the entry: no allocation function of its, already a replacement, or more
// different functions under this name than there are variants.
void* For(const char* library, const char* name, void* current);

// The names of the functions replaced: a module that defines one is an
// allocator.
std::span<const char* const> Names();

}  // namespace standin::allocation_replacements
