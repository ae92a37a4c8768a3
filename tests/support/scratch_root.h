// scratch_root.h -- where a test program keeps its scratch files (included into every test file).
//
// ctest runs every test in a process of its own, two at a time, so each process gets a scratch
// folder named after the test it runs: two tests never clean or write each other's files.
#pragma once

const char* test_scratch_root();
