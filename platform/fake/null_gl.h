// A GL whose every entry point does nothing and returns zero: benchmarks put
// it in the tables to measure the program's own cost of a procedure, without
// a driver's and without the recording GL's bookkeeping.
#pragma once

void InstallNullGl();
