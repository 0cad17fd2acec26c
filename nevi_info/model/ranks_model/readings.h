#pragma once

// What one process of a job compares with the others, and the digest that
// lets processes with equal readings be counted without being sent.

#include <cstddef>
#include <cstdint>

#include "nevi_info/base/memory/array.h"

/// A value the library hands back unstable: two readings in one process
/// differ, or a boolean's byte is neither 0 nor 1, which no library writes
/// for a boolean (memory it never initialised). Such a value cannot tell
/// processes apart and is not compared.
constexpr std::uint32_t READING_UNSTABLE = 1;

/// Why a value that the library does not write has none (ValueState's
/// UNWRITTEN), in the words of the JSON documents' `value_error`: a snapshot
/// that says so leaves the value out of every comparison.
constexpr char UNWRITTEN_REASON[] = "not written by the library";

/// One control variable as one process holds it. Names and values are
/// positions in the readings' texts.
struct VariableReading {
  std::uint32_t name;
  std::uint32_t value;  // the value's text, as -values prints it
  int scope;            // MPI_T_SCOPE_*
  std::uint32_t flags;  // READING_*
};

/// One environment entry that sets, or looks meant to set, a variable.
struct SettingReading {
  std::uint32_t name;
  std::uint32_t value;
};

/// Everything one process compares with the others: the library's version
/// line, its variables' values by name and its environment's settings of
/// them. Neither the host nor the rank is part of it, so processes with
/// equal readings have equal digests wherever they run.
struct ProcessReadings {
  TextStore texts;
  std::uint32_t library = 0;
  std::uint32_t failure = 0;         // what could not be read; empty when all could
  Array<VariableReading> variables;  // sorted by name, each name once
  Array<SettingReading> settings;    // sorted by name, each name once
};

/// Starts `readings` with the library's version line and what could not be
/// read (empty when nothing failed). False when memory ran out, as for every
/// call below.
bool startReadings(ProcessReadings* readings, const char* library, const char* failure);
bool addVariable(ProcessReadings* readings, const char* name, int scope, std::uint32_t flags,
                 const char* value);
bool addSetting(ProcessReadings* readings, const char* name, std::size_t nameLength,
                const char* value);
/// Sorts the variables and settings by name; of a name given twice the first
/// reading stays.
void sortReadings(ProcessReadings* readings);

/// A digest of a process's encoded readings: 128 bits, so that processes
/// with different readings do not share one in any job there is.
struct Digest {
  std::uint64_t high;
  std::uint64_t low;
};
bool operator==(const Digest& a, const Digest& b);
bool operator<(const Digest& a, const Digest& b);

/// The readings as a message, the same bytes for equal readings.
bool encodeReadings(const ProcessReadings& readings, MessageWriter* message);
/// Reads a message of encodeReadings into empty `readings`; false when the
/// message is malformed or memory ran out.
bool decodeReadings(const unsigned char* bytes, std::size_t size, ProcessReadings* readings);
Digest digestOf(const unsigned char* bytes, std::size_t size);

/// Whether the variable `name` holds a value a launcher gives each process
/// (a rank, a host) by design, so that it differs in every job.
bool isPerProcessVariable(const char* name);

/// Whether the variable `name` holds a value a launcher gives each job (its
/// number, its launcher's address), alike in one job's processes, so that
/// it differs between any two jobs.
bool isPerJobVariable(const char* name);
