// The contract fuzzer's __cxa_atexit: the C library's, as the plug-in has it
// in a process without the sanitizers.
//
// The plug-in registers its globals' destructors with __cxa_atexit while it
// loads, and its unload runs them and takes them off the process's list of
// exit handlers (__cxa_finalize). AddressSanitizer's interceptor registers,
// with every handler, one of its own that belongs to no module and so stays
// on the list for good. Loaded afresh for each input, the plug-in grew the
// list by an entry a destructor, and every unload walks the whole list: the
// unload took longer with each input (in a minute's run of 20,000 inputs,
// 8.7 % of the time went to that walk).
//
// This definition takes the interceptor's place (the runtime's is weak): the
// first call goes through the interceptor, so that its handler (it ends the
// initialization-order checking, when that is on) is registered once; every
// later one is the C library's own call. A handler of the plug-in's is
// registered and run exactly as before. Built without the fuzzer's coverage.
#include <dlfcn.h>

#include <atomic>

extern "C" {
// The sanitizer's interceptor and its leak checker's switch, when linked in.
__attribute__((weak)) int __interceptor___cxa_atexit(void (*handler)(void*), void* argument,
                                                     void* module);
__attribute__((weak)) void __lsan_disable();
__attribute__((weak)) void __lsan_enable();
}

namespace {

using Register = int (*)(void (*)(void*), void*, void*);

Register TheLibrarys() {
  static const Register real =
      reinterpret_cast<Register>(dlvsym(RTLD_NEXT, "__cxa_atexit", "GLIBC_2.1.3"));
  return real;
}

std::atomic<bool> interceptorCalled{false};

}  // namespace

extern "C" __attribute__((visibility("default"))) int __cxa_atexit(void (*handler)(void*),
                                                                   void* argument, void* module) {
  if (__interceptor___cxa_atexit != nullptr && !interceptorCalled.exchange(true)) {
    return __interceptor___cxa_atexit(handler, argument, module);
  }
  Register real = TheLibrarys();
  if (real == nullptr) return -1;
  // As the interceptor does: the list's own blocks are no leak of the caller's.
  if (__lsan_disable != nullptr) __lsan_disable();
  int result = real(handler, argument, module);
  if (__lsan_enable != nullptr) __lsan_enable();
  return result;
}
