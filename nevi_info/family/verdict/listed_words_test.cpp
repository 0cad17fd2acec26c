// The descriptions are MPICH 4.0's own, as the tool interface hands them
// over; the words MPICH takes for each were found by setting every suffix
// of every run before a real MPI_Init.
#include "nevi_info/family/verdict/listed_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const BCAST_INTRA =
    "Variable to select bcast algorithmauto - Internal algorithm selection (can be overridden"
    " with MPIR_CVAR_COLL_SELECTION_TUNING_JSON_FILE)binomial                                "
    "- Force Binomial Treenb                                      - Force nonblocking algorit"
    "hmsmp                                     - Force smp algorithmscatter_recursive_doublin"
    "g_allgather    - Force Scatter Recursive-Doubling Allgatherscatter_ring_allgather       "
    "           - Force Scatter Ring";
const char* const BARRIER_INTRA =
    "Variable to select barrier algorithmauto - Internal algorithm selection (can be overridd"
    "en with MPIR_CVAR_COLL_SELECTION_TUNING_JSON_FILE)nb            - Force nonblocking algo"
    "rithmsmp           - Force smp algorithmdissemination - Force dissemination algorithm";
// No padding at all: no word but the one after ')' can be told apart.
const char* const IBARRIER_INTER =
    "Variable to select ibarrier algorithmauto - Internal algorithm selection (can be overrid"
    "den with MPIR_CVAR_COLL_SELECTION_TUNING_JSON_FILE)sched_auto - Internal algorithm selec"
    "tion for sched-based algorithmssched_bcast - Force bcast algorithm";
// Padding whose column no certain word shows: nothing is read.
const char* const GATHER_LIKE =
    "Variable to select gather algorithmauto - Internal algorithm selection binomial - Force "
    "binomial algorithmnb       - Force nonblocking algorithm";

std::vector<std::string> wordsOf(const char* description) {
  ListedWords words;
  readListedWords(description, &words);
  std::vector<std::string> result;
  for (int i = 0; i < words.count; ++i) {
    result.emplace_back(description + words.start[i], static_cast<size_t>(words.length[i]));
  }
  return result;
}

TEST(ListedWords, OnlyWordsWhoseStartIsCertainAreRead) {
  const struct {
    const char* description;
    std::vector<std::string> words;  // "" where the word cannot be told
  } rows[] = {
      {BCAST_INTRA,
       {"", "binomial", "nb", "smp", "scatter_recursive_doubling_allgather",
        "scatter_ring_allgather"}},
      {BARRIER_INTRA, {"", "nb", "smp", ""}},
      {IBARRIER_INTER, {"", "sched_auto", ""}},
      {GATHER_LIKE, {"", "", ""}},
      {"If set to true, MPICH will start a progress thread.", {}},
      {"", {}},
      {"- x)- y)word - z", {"word"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.description);
    EXPECT_EQ(wordsOf(row.description), row.words);
  }
}

TEST(ListedWords, AWordsPositionIsItsPlaceInTheList) {
  ListedWords words;
  readListedWords(BCAST_INTRA, &words);
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "binomial"), 1);
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "nb"), 2);
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "scatter_ring_allgather"), 5);
  // MPICH compares exactly; a word that cannot be read is never matched.
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "Binomial"), -1);
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "auto"), -1);
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "Treenb"), -1);
  EXPECT_EQ(listedWordPosition(BCAST_INTRA, words, "b"), -1);
}

TEST(ListedWords, SuggestionsComeOnlyFromReadableWords) {
  const struct {
    const char* description;
    const char* wanted;
    std::vector<std::string> offered;
  } rows[] = {
      {BCAST_INTRA, "binomal", {"binomial"}},
      {BCAST_INTRA, "Binomial", {"binomial"}},
      {BCAST_INTRA, "bogus", {}},
      // The glued runs are near misses of these but must not be offered.
      {BCAST_INTRA, "algorithmauto", {}},
      {BCAST_INTRA, "Treenb", {}},
      {BARRIER_INTRA, "algorithmdissemination", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.wanted);
    ListedWords words;
    readListedWords(row.description, &words);
    Suggestions suggestions;
    startSuggestions(&suggestions, row.wanted);
    suggestListedWords(&suggestions, row.description, words);
    std::vector<std::string> offered;
    for (int i = 0; i < suggestions.count; ++i) offered.emplace_back(suggestions.names[i]);
    EXPECT_EQ(offered, row.offered);
  }
}

TEST(ListedWords, AListLongerThanTheLimitIsReadUpToIt) {
  std::string description = "Pick one)";
  for (int i = 0; i < MAX_LISTED_WORDS + 10; ++i) description += "w" + std::to_string(i) + "  - x)";
  ListedWords words;
  readListedWords(description.c_str(), &words);
  ASSERT_EQ(words.count, MAX_LISTED_WORDS);
  EXPECT_EQ(listedWordPosition(description.c_str(), words, "w63"), 63);
}

}  // namespace
