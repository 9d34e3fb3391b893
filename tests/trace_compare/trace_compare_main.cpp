// vantorel_trace_compare NAME LABEL_A TRACE_A LABEL_B TRACE_B
//
// Compares two traces of the scenario NAME and prints whether they are the
// same call for call, or where they part with a few lines of context.
// Exit status: 0 the same, 1 they part, 2 a trace cannot be read.
#include <cstdio>
#include <stdexcept>

#include "tests/trace_compare/trace_compare.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: vantorel_trace_compare NAME LABEL_A TRACE_A LABEL_B TRACE_B\n", stderr);
    return 2;
  }
  try {
    trace_compare::Trace a = trace_compare::ReadTrace(argv[2], argv[3]);
    trace_compare::Trace b = trace_compare::ReadTrace(argv[4], argv[5]);
    trace_compare::Comparison comparison = trace_compare::Compare(argv[1], a, b);
    std::fputs(comparison.report.c_str(), stdout);
    return comparison.same ? 0 : 1;
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "vantorel_trace_compare: %s\n", error.what());
    return 2;
  }
}
