#pragma once

// Allocations so far in a benchmark program that links CountAllocations.cpp,
// which replaces the global operator new to count them.
long AllocationCount();
