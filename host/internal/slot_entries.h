// How the stand-in host's call table is made: one generated entry per slot of
// the slot list, which records the call with its decoded arguments, calls the
// StandInHost member of the same name, and records what the host filled in;
// and a trap in every other slot. Either, called on a thread other than the
// host's, only notes the call (host/internal/foreign_calls.h) and answers 0.
#pragma once

#include <cstring>
#include <optional>
#include <type_traits>

#include "host/calls/call_costs.h"
#include "host/calls/progress.h"
#include "host/core/stand_in_host.h"
#include "host/internal/foreign_calls.h"

namespace standin {

// How an argument (or result) of a given type is recorded. Before() decodes
// the value as the plug-in passes it; After() decodes what the host filled in
// through an output pointer, and is empty for inputs.
template <typename T>
struct ArgCodec;

template <>
struct ArgCodec<std::int32_t> {
  static Arg Before(StandInHost&, std::int32_t v) { return Arg::Integer(v); }
  static std::optional<Arg> After(StandInHost&, std::int32_t) { return {}; }
};
template <>
struct ArgCodec<std::uint32_t> {
  static Arg Before(StandInHost&, std::uint32_t v) { return Arg::Integer(v); }
  static std::optional<Arg> After(StandInHost&, std::uint32_t) { return {}; }
};
template <>
struct ArgCodec<vantorel::Tag> {
  static Arg Before(StandInHost&, vantorel::Tag v) { return Arg::OfTag(v); }
  static std::optional<Arg> After(StandInHost&, vantorel::Tag) { return {}; }
};
template <>
struct ArgCodec<float> {
  static Arg Before(StandInHost&, float v) { return Arg::Real(v); }
  static std::optional<Arg> After(StandInHost&, float) { return {}; }
};
template <>
struct ArgCodec<double> {
  static Arg Before(StandInHost&, double v) { return Arg::Real(v); }
  static std::optional<Arg> After(StandInHost&, double) { return {}; }
};
template <>
struct ArgCodec<const char*> {
  static Arg Before(StandInHost&, const char* v) { return v ? Arg::Text(v) : Arg::Null(); }
  static std::optional<Arg> After(StandInHost&, const char*) { return {}; }
};
// A text buffer the host fills (GetPopupText): recorded as the text written.
template <>
struct ArgCodec<char*> {
  static Arg Before(StandInHost&, char* v) { return v ? Arg::Foreign() : Arg::Null(); }
  static std::optional<Arg> After(StandInHost&, char* v) {
    if (v == nullptr) return Arg::Null();
    return Arg::Text(std::string(v, strnlen(v, vantorel::kMaxPopupTextLength + 1)));
  }
};
template <>
struct ArgCodec<void*> {
  static Arg Before(StandInHost& host, void* v) { return host.objects().Describe(v); }
  static std::optional<Arg> After(StandInHost&, void*) { return {}; }
};
template <>
struct ArgCodec<const vantorel::HostPosition*> {
  static Arg Before(StandInHost&, const vantorel::HostPosition* v) {
    return v ? Arg::Position(*v) : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost&, const vantorel::HostPosition*) { return {}; }
};
template <>
struct ArgCodec<vantorel::HostPosition*> {
  static Arg Before(StandInHost&, vantorel::HostPosition* v) {
    return v ? Arg::Foreign() : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost&, vantorel::HostPosition* v) {
    return v ? Arg::Position(*v) : Arg::Null();
  }
};
template <>
struct ArgCodec<const vantorel::HostOrientation*> {
  static Arg Before(StandInHost&, const vantorel::HostOrientation* v) {
    return v ? Arg::Orientation(*v) : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost&, const vantorel::HostOrientation*) { return {}; }
};
template <>
struct ArgCodec<vantorel::HostOrientation*> {
  static Arg Before(StandInHost&, vantorel::HostOrientation* v) {
    return v ? Arg::Foreign() : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost&, vantorel::HostOrientation* v) {
    return v ? Arg::Orientation(*v) : Arg::Null();
  }
};
template <>
struct ArgCodec<const float*> {
  static Arg Before(StandInHost&, const float* v) { return v ? Arg::Real(*v) : Arg::Null(); }
  static std::optional<Arg> After(StandInHost&, const float*) { return {}; }
};
template <>
struct ArgCodec<float*> {
  static Arg Before(StandInHost&, float* v) { return v ? Arg::Foreign() : Arg::Null(); }
  static std::optional<Arg> After(StandInHost&, float* v) {
    return v ? Arg::Real(*v) : Arg::Null();
  }
};
template <>
struct ArgCodec<std::int32_t*> {
  static Arg Before(StandInHost&, std::int32_t* v) { return v ? Arg::Foreign() : Arg::Null(); }
  static std::optional<Arg> After(StandInHost&, std::int32_t* v) {
    return v ? Arg::Integer(*v) : Arg::Null();
  }
};
template <>
struct ArgCodec<const vantorel::ObjectRef*> {
  static Arg Before(StandInHost& host, const vantorel::ObjectRef* v) {
    return host.DescribeUserRef(v);
  }
  static std::optional<Arg> After(StandInHost&, const vantorel::ObjectRef*) { return {}; }
};
template <>
struct ArgCodec<vantorel::ObjectRef*> {
  static Arg Before(StandInHost&, vantorel::ObjectRef* v) {
    return v ? Arg::Foreign() : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost& host, vantorel::ObjectRef* v) {
    return host.DescribeUserRef(v);
  }
};
// The runway query result: recorded as the number of runways in its list.
template <>
struct ArgCodec<vantorel::RunwayQueryResult*> {
  static Arg Before(StandInHost&, vantorel::RunwayQueryResult* v) {
    return v ? Arg::Foreign() : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost&, vantorel::RunwayQueryResult* v) {
    if (v == nullptr) return Arg::Null();
    std::int64_t count = 0;
    for (const vantorel::RunwayEntry* e = v->first; e != nullptr && count < 1000; e = e->next) {
      ++count;
    }
    return Arg::Integer(count);
  }
};
// The direction record: recorded as its reference direction.
template <>
struct ArgCodec<vantorel::DirectionRecord*> {
  static Arg Before(StandInHost&, vantorel::DirectionRecord* v) {
    return v ? Arg::Foreign() : Arg::Null();
  }
  static std::optional<Arg> After(StandInHost&, vantorel::DirectionRecord* v) {
    return v ? Arg::Integer(v->referenceDirection) : Arg::Null();
  }
};

// Notes the slot in the progress record with its raw argument words, before
// the host decodes them (decoding reads through the plug-in's pointers).
template <typename... Args>
void EnterSlotProgress(int slot, Args... args) {
  static_assert(((sizeof(Args) % 4 == 0) && ...), "every argument is whole words");
  constexpr std::size_t count = (sizeof(Args) + ... + 0) / 4;
  static_assert(count <= progress::kSlotWords, "the progress record keeps every word");
  std::uint32_t words[count > 0 ? count : 1];
  std::size_t at = 0;
  auto add = [&](const auto& value) {
    std::memcpy(&words[at], &value, sizeof value);
    at += sizeof value / 4;
  };
  (add(args), ...);
  (void)add;
  progress::EnterSlot(slot, words, count);
}

template <int Slot, typename Signature, auto Method>
struct SlotEntry;

template <int Slot, typename Result, typename... Args, auto Method>
struct SlotEntry<Slot, Result(Args...), Method> {
  static_assert(sizeof...(Args) <= progress::kSlotArgs, "the progress record keeps every argument");
  static Result VANTOREL_CDECL Call(Args... args) {
    // On another thread the host touches none of its records or objects,
    // writes none of the plug-in's outputs, and answers 0.
    if (!foreign_calls::OnHostThread()) [[unlikely]] {
      foreign_calls::Note(Slot);
      return Result();
    }
    costs::HostScope hostTime;  // the host's own, not the plug-in's call's
    StandInHost& host = StandInHost::Current();
    if (progress::active != nullptr) EnterSlotProgress(Slot, args...);
    // The call is in the record before its arguments are decoded, so that
    // the trace of a flight the plug-in crashes has it.
    // The slot's name looked up and measured once.
    static const std::string_view name = SlotName(Slot);
    std::size_t index = host.BeginSlotEvent(Slot, name);
    (host.AddArgMade(index, [&host, args] { return ArgCodec<Args>::Before(host, args); }), ...);
    if (progress::active != nullptr) progress::DescribeSlot(host.events()[index].args);
    if constexpr (std::is_void_v<Result>) {
      (host.*Method)(args...);
      TakeOutputs(host, index, args...);
      host.EndEvent(index);
      if (progress::active != nullptr) progress::LeaveSlot();
    } else {
      Result result = (host.*Method)(args...);
      TakeOutputs(host, index, args...);
      host.EndEvent(index, ArgCodec<Result>::Before(host, result));
      if (progress::active != nullptr) progress::LeaveSlot();
      return result;
    }
  }

 private:
  // What the host filled in through the output pointers, in place of what
  // they pointed at before, which the progress record keeps.
  static void TakeOutputs(StandInHost& host, std::size_t index, Args... args) {
    auto take = [&](std::size_t arg, std::optional<Arg>&& output) {
      if (!output) return;
      if (progress::active != nullptr) progress::KeepSlotArgIfInHost(arg);
      host.SetOutput(index, arg, std::move(*output));
    };
    std::size_t i = 0;
    (take(i++, ArgCodec<Args>::After(host, args)), ...);
    (void)take;
    (void)i;
  }
};

}  // namespace standin
