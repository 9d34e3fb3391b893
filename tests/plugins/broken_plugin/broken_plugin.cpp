// A broken plug-in for the runner's tests: it exports DLLGetSDKVersion and
// DLLInit but not the other three entry points, so the host must refuse to
// load it and name what is missing.
#include <cstdint>

#if defined(_WIN32)
#define BROKEN_EXPORT extern "C" __declspec(dllexport)
#else
#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

BROKEN_EXPORT std::int32_t __attribute__((cdecl)) DLLGetSDKVersion() { return 200; }
BROKEN_EXPORT std::int32_t __attribute__((cdecl)) DLLInit(void*, void*, std::uint32_t) { return 1; }
