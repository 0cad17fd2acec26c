#pragma once

// Performance variables, as the library declares them (records.h holds the
// record).

#include "nevi_info/base/error/failure.h"
#include "nevi_info/library/mpit/records.h"

Failure countPerformanceVariables(int* count);
Failure readPerformanceVariable(int index, PerformanceVariableInfo* info);
/// The performance variables of category `categoryIndex`, `count` of them.
Failure readCategoryPerformanceVariables(int categoryIndex, int count, int* indices);
