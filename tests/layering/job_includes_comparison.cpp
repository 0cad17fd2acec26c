// The calls between processes lie below the job-wide comparison that uses
// them: the job room may not see what the comparison reads and reports.
#include "nevi_info/job/job.h"
#include "nevi_info/ranks_model/readings.h"
