// Pages the host reserves and opens or closes itself, for memory whose every
// stray access must fault at the instruction that makes it: the page heap's
// blocks (host/internal/page_heap.h) and the records the host lends the
// plug-in. A closed page has no access and no memory behind it; opened again
// it reads as zeros.
//
// Threading: the calls are the system's and may run on any thread; the
// caller keeps its own account of which pages are whose.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin::pages {

// The system's page size (4096 on both builds).
std::size_t Size();
// `bytes` rounded up to whole pages.
std::size_t Round(std::size_t bytes);

// Reserves `bytes` (whole pages) of address space, every page closed; null
// when the system refuses.
void* Reserve(std::size_t bytes);
// Opens pages of a reservation for reading and writing; false when the
// system refuses (no memory, or too many mappings).
bool Open(void* at, std::size_t bytes);
// Closes them: no access, their memory given back.
void Close(void* at, std::size_t bytes);
// Makes open pages read-only, or writable again.
bool ReadOnly(void* at, std::size_t bytes, bool readOnly);
// Gives a whole reservation back.
void Release(void* at, std::size_t bytes);

// "Vantorel.so+0x1a2b", "ntdll.dll+0x41c0": the module holding `address`
// and the offset into it; "0x0804A010" when no module holds it. Not
// async-signal-safe on Windows; on Linux it reads the loader's list.
void DescribeAddress(const void* address, char* text, std::size_t size);

}  // namespace standin::pages
