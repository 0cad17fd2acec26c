// The calls between processes lie below the job-wide comparison that uses
// them: the job room may not see what the comparison reads and reports.
#include "nevi_info/library/job/job.h"
#include "nevi_info/model/ranks_model/readings.h"
