// Each row is what MPICH 4.0.2 or Open MPI 4.1.4 wrote on standard error
// when MPI_Init failed of one setting, and what of it explains the failure.
#include "nevi_info/family/verdict/init_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The newline is part of the border, so box() can put a body right after it and a row can go on
// with more output after the closing one.
const char* const BOX =
    "--------------------------------------------------------------------------\n";

// `body` has to end in a newline, or the closing dashes would run on from its last line instead of
// standing alone. Taking a std::string also makes `BOX + body` a concatenation; two plain char
// pointers could not be added.
std::string box(const std::string& body) { return BOX + body + BOX; }

// What MPI_INIT's own box and abort banner add after the cause, in every
// Open MPI failure.
const std::string MPI_INIT_TAIL =
    box("It looks like MPI_INIT failed for some reason; your parallel process is\n"
        "likely to abort.  There are many reasons that a parallel process can\n"
        "fail during MPI_INIT; some of which are due to configuration or environment\n"
        "problems.  This failure appears to be an internal failure; here's some\n"
        "additional information (which may only be relevant to an Open MPI\n"
        "developer):\n\n"
        "  mca_bml_base_open() failed\n"
        "  --> Returned \"Not found\" (-13) instead of \"Success\" (0)\n") +
    "[vm:26105] *** An error occurred in MPI_Init\n"
    "[vm:26105] *** on a NULL communicator\n";

// The boxed rows pin where the first sentence stops and which detail lines survive. In the row on
// a pair of processes the text after "communications." goes, both "Process" lines go with their
// identities and host, and "BTLs attempted: self" stays. The orte_init row opens with the "It
// looks like" boilerplate, so just its two indented lines are left, joined by "; ". A sentence may
// also end in a colon, which is dropped like a full stop. Indentation goes, but blanks inside a
// line stay, as between "Variable" and its colon. A crash report leaves nothing, so its expected
// text is empty.
TEST(InitFailure, KeepsTheLinesThatSayWhy) {
  const struct {
    // Owning strings, since box() and the `+` with MPI_INIT_TAIL return temporaries that a stored
    // char pointer would outlive.
    std::string text, why;
  } rows[] = {
      {"Abort(1007800079): Fatal error in internal_Init_thread: Other MPI error, Invalid "
       "MPIR_CVAR_BCAST_INTRA_ALGORITHM value (bogus)\n",
       "Other MPI error, Invalid MPIR_CVAR_BCAST_INTRA_ALGORITHM value (bogus)"},
      {"Unrecognized thread level multiple\n", "Unrecognized thread level multiple"},
      {box("At least one pair of MPI processes are unable to reach each other for\n"
           "MPI communications.  This means that no Open MPI device has indicated\n\n"
           "  Process 1 ([[28849,1],0]) is on host: vm\n"
           "  Process 2 ([[28849,1],1]) is on host: vm\n"
           "  BTLs attempted: self\n\n"
           "Your MPI job is now going to abort; sorry.\n"),
       "At least one pair of MPI processes are unable to reach each other for MPI "
       "communications; BTLs attempted: self"},
      {"Assertion failed in file src/mpid/ch4/src/ch4_init.c at line 407: "
       "MPIDI_global.n_vcis <= MPIDI_CH4_MAX_VCIS\n"
       "/lib/x86_64-linux-gnu/libmpich.so.12(+0x30c7c5) [0x7f0fccd0c7c5]\n"
       "/lib/x86_64-linux-gnu/libmpich.so.12(MPI_Init+0x1c) [0x7f0fccb38c2c]\n"
       "./im(+0x116c) [0x556694ad916c]\n",
       "Assertion failed in file src/mpid/ch4/src/ch4_init.c at line 407: "
       "MPIDI_global.n_vcis <= MPIDI_CH4_MAX_VCIS"},
      {box("A requested component was not found, or was unable to be opened.  This\n"
           "means that this component is either not installed or is unable to be\n"
           "used on your system.\n\n"
           "Host:      vm\n"
           "Framework: btl\n"
           "Component: tcpp\n") +
           MPI_INIT_TAIL,
       "A requested component was not found, or was unable to be opened; Framework: btl; "
       "Component: tcpp"},
      {box("It looks like orte_init failed for some reason; your parallel process is\n"
           "likely to abort.  There are many reasons that a parallel process can\n"
           "Open MPI developer):\n\n"
           "  topology discovery failed\n"
           "  --> Returned value Not supported (-8) instead of ORTE_SUCCESS\n") +
           "[vm:26077] [[INVALID],INVALID] ORTE_ERROR_LOG: Unable to start a daemon in file "
           "ess_singleton_module.c at line 716\n" +
           MPI_INIT_TAIL,
       "topology discovery failed; --> Returned value Not supported (-8) instead of "
       "ORTE_SUCCESS"},
      {box("A topology file was given for the compute nodes, but\n"
           "we were unable to correctly process it. Common errors\n"
           "include incorrectly specifying the path to the file.\n\n"
           "  File: /tmp\n\n"
           "Please correct the problem and try again.\n"),
       "A topology file was given for the compute nodes, but we were unable to correctly "
       "process it; File: /tmp"},
      {box("The value of the MCA parameter \"plm_rsh_agent\" was set to a path\n"
           "that could not be found:\n\n"
           "  plm_rsh_agent: lo\n\n"
           "Please either unset the parameter, or check that the path is correct\n"),
       "The value of the MCA parameter \"plm_rsh_agent\" was set to a path that could not be "
       "found; plm_rsh_agent: lo"},
      {box("An invalid value was supplied for an enum variable.\n\n"
           "  Variable     : odls_base_verbose\n"
           "  Value        : INFO\n"),
       "An invalid value was supplied for an enum variable; Variable     : odls_base_verbose; "
       "Value        : INFO"},
      {"[vm:25839:0:25839] Caught signal 11 (Segmentation fault: address not mapped)\n"
       "==== backtrace (tid:  25839) ====\n"
       " 0  /lib/x86_64-linux-gnu/libucs.so.0(ucs_handle_error+0x2dc) [0x7f7cc5cdde9c]\n"
       "12  /lib/x86_64-linux-gnu/libmpich.so.12(PMPI_Init_thread+0x26) [0x7f7cc6138cf6]\n"
       "=================================\n",
       ""},
      {"", ""},
      {"no newline at the end", "no newline at the end"},
  };
  for (const auto& row : rows) {
    // Much longer than any expected text in the rows, so a mismatch comes from the choice of lines
    // and not from a cut.
    char why[512];
    explainInitFailure(row.text.c_str(), why, sizeof why);
    // `row.why` is a std::string, so characters are compared; with char pointers on both sides
    // this would compare addresses. The input is printed because rows have no names, and a failed
    // row does not stop the later ones.
    EXPECT_EQ(why, row.why) << row.text;
  }
}

TEST(InitFailure, ACutExplanationStaysInsideItsRoom) {
  char why[8];
  // With no zero byte in the array beforehand, the terminator that the comparison relies on must
  // come from the call.
  std::memset(why, '#', sizeof why);
  explainInitFailure("Unrecognized thread level multiple\n", why, sizeof why);
  // Eight bytes hold seven characters and the terminator, and "Unrecog" is the first seven of the
  // line.
  EXPECT_STREQ(why, "Unrecog");
}

}  // namespace
