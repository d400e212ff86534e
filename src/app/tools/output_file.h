// Where `export FILE` and `report FILE` write.
//
// A regular file (or a new name) is written at FILE.part and renamed over
// FILE once whole, so a failure never leaves half a file under the real
// name.  A FIFO, a terminal or another character device is written to as it
// is (renaming over it would replace the device with a plain file), and
// "-" is standard output.  A FILE that is a symbolic link is refused: the
// rename would replace the link, not what it points to, and writing through
// it would write somewhere the command line does not name.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace app::tools {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // an output never committed is abandoned

  // Decides how to write path without opening anything; false with *error
  // set when path cannot be written at all (a link, a folder...).
  bool Prepare(const std::string& path, std::string* error);
  // Opens the stream (after Prepare); false with *error set.
  bool OpenStream(std::string* error);
  std::ostream& Stream();

  // The name to hand to a writer that opens the file itself (the PDF
  // sink): FILE.part, or FILE itself when written through.  Empty for
  // standard output.
  std::string WriteName() const;
  bool ToStandardOutput() const { return how_ == How::StandardOutput; }

  // Flushes and, for a regular file, puts FILE.part in place; false with
  // *error set, and nothing left under either name.
  bool Commit(std::string* error);
  // Removes FILE.part, if any; a file written through stays as written.
  void Abandon();

 private:
  enum class How { Unprepared, StandardOutput, Through, Replace };
  How how_ = How::Unprepared;
  std::string path_;
  std::unique_ptr<std::ofstream> file_;
  bool done_ = false;
};

}  // namespace app::tools
