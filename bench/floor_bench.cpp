// The floor on its own: one indexed lookup of a zy row by its ten-digit code in bare SQLite
// (opened immutable, and opened the default way, which takes and drops the file lock on
// every statement) and the same lookup through the access layer. The other benchmark
// programs report the same figures beside their own.

#include "floor.h"

BENCHMARK_MAIN();
