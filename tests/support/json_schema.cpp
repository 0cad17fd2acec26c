/*
 * Writes the output to a scratch file, runs the validator on it as a child process and turns exit
 * status and text into one findings string.
 */
#include "tests/support/json_schema.h"

#include <fstream>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace nevi_test {

std::string schemaViolations(const std::string& output) {
  const TempDir dir;
  const std::filesystem::path document = dir.path() / "document.json";
  std::ofstream(document, std::ios::binary) << output;
  const ProgramResult r =
      runProgram(NEVI_PYTHON3, {NEVI_SCHEMA_VALIDATOR, NEVI_SCHEMA_PATH, document.string()});
  if (r.status == 0) return "";
  // The validator names the scratch file; the caller knows which run it was.
  std::string findings = r.out + r.err;
  const std::string scratch = document.string() + ": ";
  // The search resumes where the text was erased, so every occurrence goes.
  for (size_t at = findings.find(scratch); at != std::string::npos; at = findings.find(scratch, at))
    findings.erase(at, scratch.size());
  // "" means valid to callers, so a validator that fails silently must still yield some text.
  if (findings.empty()) findings = "the validator ended with status " + std::to_string(r.status);
  return findings;
}

}  // namespace nevi_test
