// The lines' readings are those Open MPI 4.1 gave the same lines in a
// parameter file before a real MPI_Init.
#include "nevi_info/family/settings/param_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Owned copies of what a ParamReading holds, flattened to one string per entry, so that a whole
// reading compares with a vector and a failure prints the place, name and value together.
struct Read {
  std::vector<std::string> settings;  // "FILE:LINE name=value"
  std::vector<std::string> problems;  // "FILE:LINE reason: text"
  int filesRead = 0;
  int filesMissing = 0;
};

// Copies each text into a std::string, so the result stays usable after releaseParamReading. Call
// it before the release, as the tests here do.
Read collect(const ParamReading& reading) {
  Read read;
  for (int i = 0; i < reading.settingCount; ++i) {
    const FileSetting& s = reading.settings[i];
    read.settings.push_back(std::string(s.file) + ":" + std::to_string(s.line) + " " + s.name +
                            "=" + s.value);
  }
  for (int i = 0; i < reading.problemCount; ++i) {
    const FileProblem& p = reading.problems[i];
    read.problems.push_back(std::string(p.file) + ":" + std::to_string(p.line) + " " + p.reason +
                            ": " + p.text);
  }
  read.filesRead = reading.filesRead;
  read.filesMissing = reading.filesMissing;
  return read;
}

// Passes the size along with the data, so NUL bytes inside `text` reach the reader instead of
// ending it. The fixed file name is why expected entries start with "f:".
Read readText(const std::string& text) {
  ParamReading reading{};
  EXPECT_TRUE(readParamText("f", text.data(), text.size(), &reading));
  Read read = collect(reading);
  releaseParamReading(&reading);
  return read;
}

TEST(ParamFiles, LinesAreReadAsTheLibraryReadsThem) {
  const Read read = readText(
      "# a comment\n"
      "btl_tcp_eager_limit = 128k\n"
      "mpi_show_mca_params_file=plain  \t\n"
      "  btl_tcp_if_include = lo # not a comment\n"
      "btl_tcp_sndbuf = \"12345\"\n"
      "btl_tcp_links =\n"
      "//slash comment\n"
      "   \t\n"
      "\n"
      "/* block\n"
      "comment */ btl_tcp_port_min_v4=2000\n"
      "/* one */ /* two */ pml = ob1\n"
      "-mca btl_tcp_rcvbuf 777\n"
      "--mca btl 'self,tcp'\n"
      "-x LD_LIBRARY_PATH=/opt\n"
      "-x PATH\n"
      "name.with-dots = 1\n"
      "crlf = 1\r\n"
      "last = no newline");
  EXPECT_EQ(read.settings, (std::vector<std::string>{
                               "f:2 btl_tcp_eager_limit=128k",
                               "f:3 mpi_show_mca_params_file=plain",
                               "f:4 btl_tcp_if_include=lo # not a comment",
                               "f:5 btl_tcp_sndbuf=\"12345\"",
                               "f:6 btl_tcp_links=",
                               "f:11 btl_tcp_port_min_v4=2000",
                               "f:12 pml=ob1",
                               "f:13 btl_tcp_rcvbuf=777",
                               "f:14 btl=self,tcp",
                               "f:17 name.with-dots=1",
                               "f:18 crlf=1\r",
                               "f:19 last=no newline",
                           }));
  EXPECT_EQ(read.problems, std::vector<std::string>{});
}

TEST(ParamFiles, MalformedLinesAreReportedWithTheirPlace) {
  // The explicit length of 18 keeps the NUL and what follows it; building the string from the
  // literal alone would stop after "name".
  const std::string nul("name\0with nul = 1\n", 18);
  const Read read = readText(
      "good = 1\n"
      "broken line here\n"
      "btl_tcp_max_send_size\n"
      "= 5\n"
      "-mca btl_tcp_rcvbuf\n"
      "na me = 1\n"
      "\r\n" +
      nul +
      "after = 2\n"
      "/* never closed\n"
      "lost = 3\n");
  EXPECT_EQ(read.settings, (std::vector<std::string>{"f:1 good=1", "f:9 after=2"}));
  EXPECT_EQ(read.problems, (std::vector<std::string>{
                               "f:2 malformed line: broken line here",
                               "f:3 malformed line: btl_tcp_max_send_size",
                               "f:4 malformed line: = 5",
                               "f:5 malformed line: -mca btl_tcp_rcvbuf",
                               "f:6 malformed line: na me = 1",
                               "f:7 malformed line: \r",
                               "f:8 malformed line: name?with nul = 1",
                               "f:10 comment never ends: /* never closed",
                           }));
}

TEST(ParamFiles, AValueEndsAtANulByteAsTheLibraryKeepsIt) {
  const Read read = readText(std::string("cut = ab\0cd\n", 12));
  // A NUL within the value cuts it short and the setting stands, whereas one within the name, as
  // in the test above, makes the line malformed.
  EXPECT_EQ(read.settings, (std::vector<std::string>{"f:1 cut=ab"}));
}

TEST(ParamFiles, AnyLengthAndAnyBytesAreReadWithoutHarm) {
  std::string longLine = "long = " + std::string(1 << 20, 'v');
  std::string text = longLine + "\n" + std::string(300, '\xff') + "\n";
  // The newline among these bytes splits them in two: bytes 0 to 9 end the third line, and bytes
  // 11 to 255 make the fourth.
  for (int byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
  const Read read = readText(text);
  ASSERT_EQ(read.settings.size(), 1u);
  // The two blanks around '=' are dropped, hence the 2: 4 for "f:1 ", 7 for "long = " and 1048576
  // for the value, less 2, make 1048585.
  EXPECT_EQ(read.settings[0].size(), std::string("f:1 ").size() + longLine.size() - 2);
  ASSERT_GE(read.problems.size(), 2u);
  // A problem shows a bounded part of its line.
  EXPECT_EQ(read.problems[0], "f:2 malformed line: " + std::string(MAX_SHOWN_LINE, '\xff'));
}

TEST(ParamFiles, TheListIsReadInOrderAndMissingFilesAreSkipped) {
  const nevi_test::TempDir dir;
  const std::string home = (dir.path() / "home.conf").string();
  const std::string system = (dir.path() / "system.conf").string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the reader opens it.
  std::ofstream(home) << "btl_tcp_links = 3\nbtl_tcp_eagre_limit = 5\n";
  std::ofstream(system) << "btl = ^uct,openib,ofi\n";
  std::filesystem::create_directory(dir.path() / "sets");
  std::ofstream(dir.path() / "sets" / "relative.conf") << "pml = ob1\n";
  // The relative file lies in the last directory, so the search has to get past a directory that
  // does not exist and an empty entry.
  const std::string searchPath = "/no/such/dir::" + (dir.path() / "sets").string();
  const std::string list =
      home + ",," + (dir.path() / "missing.conf").string() + "," + system + ",relative.conf,";

  ParamReading reading{};
  ASSERT_TRUE(readParamFiles(list.c_str(), searchPath.c_str(), &reading));
  const Read read = collect(reading);
  releaseParamReading(&reading);
  // Settings keep the order of the list, the home file's first, and the relative name is reported
  // under the full path where it was found.
  EXPECT_EQ(read.settings, (std::vector<std::string>{
                               home + ":1 btl_tcp_links=3",
                               home + ":2 btl_tcp_eagre_limit=5",
                               system + ":1 btl=^uct,openib,ofi",
                               (dir.path() / "sets" / "relative.conf").string() + ":1 pml=ob1",
                           }));
  EXPECT_EQ(read.problems, std::vector<std::string>{});
  // The empty items of the list, between the two commas and after the last one, count neither as
  // read nor as missing.
  EXPECT_EQ(read.filesRead, 3);
  EXPECT_EQ(read.filesMissing, 1);

  // The library's word for reading no file.
  ParamReading none{};
  ASSERT_TRUE(readParamFiles("none", nullptr, &none));
  EXPECT_EQ(none.filesRead + none.filesMissing, 0);
  releaseParamReading(&none);
}

TEST(ParamFiles, AFileThatCannotBeReadIsNamedAndTheOthersAreRead) {
  const nevi_test::TempDir dir;
  const std::string good = (dir.path() / "good.conf").string();
  std::ofstream(good) << "btl_tcp_links = 3\n";
  const std::string directory = dir.path().string();
  const std::string list = directory + "," + good;

  ParamReading reading{};
  ASSERT_TRUE(readParamFiles(list.c_str(), nullptr, &reading));
  const Read read = collect(reading);
  releaseParamReading(&reading);
  // The problem concerns the file as a whole, so its line is 0 and its shown text is empty, which
  // leaves the entry ending in ": ".
  EXPECT_EQ(read.problems, (std::vector<std::string>{directory + ":0 Is a directory: "}));
  EXPECT_EQ(read.settings, (std::vector<std::string>{good + ":1 btl_tcp_links=3"}));
  EXPECT_EQ(read.filesRead, 1);
}

// A line written back reads as the setting it was, whichever form it came
// in: the check's copies of a file without some lines must set the rest as
// the file did.
TEST(ParamFiles, ALineWrittenBackReadsAsTheSameSetting) {
  // Each line here is a setting, so writing one line per setting keeps the numbers 1 to 4. A
  // comment or blank line added here would shift them and fail the comparison below, which
  // includes line numbers.
  const std::string text =
      "btl_tcp_if_include = lo\n-mca pml \"ob1\"\ndl_dlopen_filename_suffixes =\n"
      "coll = ^tuned # kept\n";
  ParamReading reading{};
  ASSERT_TRUE(readParamText("f", text.data(), text.size(), &reading));
  char* written = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&written, &size);
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < reading.settingCount; ++i) writeParamLine(out, reading.settings[i]);
  // open_memstream sets `written` and `size` reliably only on a flush or close, so the stream is
  // closed before they are used. The buffer is then the caller's to free.
  std::fclose(out);
  releaseParamReading(&reading);
  const Read again = readText(std::string(written, size));
  std::free(written);
  const Read original = readText(text);
  // Without this count, two readings that both came out empty would pass as equal.
  EXPECT_EQ(original.settings.size(), 4U);
  EXPECT_EQ(again.settings, original.settings);
  EXPECT_EQ(again.problems, std::vector<std::string>{});
}

TEST(ParamFiles, TheDefaultListLiesBesideTheOverrideFile) {
  // The override file's directory decides where the system's file is looked for. A null or empty
  // home leaves the user's file out, and another file name, a file directly under "/" or an empty
  // path gives no list.
  const struct {
    const char* home;
    const char* overrideFile;
    const char* list;  // null: no list
  } cases[] = {
      {"/root", "/etc/openmpi/openmpi-mca-params-override.conf",
       "/root/.openmpi/mca-params.conf,/etc/openmpi/openmpi-mca-params.conf"},
      {nullptr, "/opt/ompi/etc/openmpi-mca-params-override.conf",
       "/opt/ompi/etc/openmpi-mca-params.conf"},
      {"", "/etc/openmpi-mca-params-override.conf", "/etc/openmpi-mca-params.conf"},
      {"/root", "/etc/openmpi/other.conf", nullptr},
      {"/root", "/openmpi-mca-params-override.conf", nullptr},
      {"/root", "", nullptr},
  };
  for (const auto& c : cases) {
    char list[128];
    const bool made = defaultParamFileList(c.home, c.overrideFile, list, sizeof list);
    EXPECT_EQ(made, c.list != nullptr) << c.overrideFile;
    // EXPECT_EQ does not stop the test, so a list made where none was expected would otherwise
    // reach EXPECT_STREQ with a null.
    if (made && c.list != nullptr) {
      EXPECT_STREQ(list, c.list);
    }
  }
  char small[16];
  // The full list takes 67 characters and its NUL; in 16 bytes the call must fail rather than give
  // a shortened list.
  EXPECT_FALSE(defaultParamFileList("/root", "/etc/openmpi/openmpi-mca-params-override.conf",
                                    small, sizeof small));
}

}  // namespace
