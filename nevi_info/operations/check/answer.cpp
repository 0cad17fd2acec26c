/*
 * Writes one reading of the library to a stream: how the opening went, each variable that could be
 * read, and a closing count.
 */
#include <cstdio>

#include "nevi_info/operations/check/check.h"
#include "nevi_info/library/mpit/mpit.h"
#include "nevi_info/library/children/children.h"
#include "nevi_info/model/variables/record.h"
#include "library_readings.h"

int writeReadingAnswer(std::FILE* out, int opening) {
  const Failure refusal = opening != 0 ? callFailure("MPI_T_init_thread", opening) : Failure();
  writeReadingOpening(out, opening, refusal.text[0] != '\0' ? refusal.text : nullptr);
  int count = 0;
  int lines = 0;
  // When counting fails, the answer still gets its end, with 0 lines.
  if (!countVariables(&count)) {
    VariableRecord record;
    char buffer[VALUE_TEXT_BUFFER_SIZE];
    for (int index = 0; index < count; ++index) {
      // An unreadable variable is left out and not counted, so `lines` can be below `count`.
      if (readVariableRecord(index, &record)) continue;
      // A value read whole is an answer even when its item name is not.
      (void)readRecordValue(&record);
      const bool hasValue = record.value.state == ValueState::READ;
      writeReadingVariable(out, record.info.name, hasValue ? valueText(record, buffer) : nullptr,
                           kindOfInfo(record.info));
      ++lines;
    }
  }
  writeReadingEnd(out, lines);
  // Buffered output may fail only when flushed, so the exit status is decided after it.
  return std::fflush(out) == 0 && std::ferror(out) == 0 ? 0 : 1;
}

int answerReading(std::FILE* out) {
  ToolSession session;
  return writeReadingAnswer(out, session.opening());
}
