#pragma once

#include "SampleSet.h"

// Copies everything a receiver may read: the arrays, the run's facts and the
// display mask as it is now. Sample sets are never copied otherwise (the copy
// constructor is deleted), so a field added to SampleSet is added here too.
void CopySampleSet(const SampleSet &from, SampleSet &to);
