#!/bin/bash -eu
# ClusterFuzzLite's build step: the project's own fuzz/build.sh, which reads
# $CC, $CXX, $CFLAGS, $CXXFLAGS, $LIB_FUZZING_ENGINE and $OUT as every
# OSS-Fuzz build does. The project is 32-bit x86 only; the engine passes
# -m32 for an i386 build, and it is added here when a run asks for none.
case " $CFLAGS " in
  *" -m32 "*) ;;
  *) export CFLAGS="$CFLAGS -m32" CXXFLAGS="$CXXFLAGS -m32" ;;
esac
SRC_DIR=$SRC/vantorel "$SRC/vantorel/fuzz/build.sh"
