/*
 * Carries one output from a path to a finished file. Prepare looks at the path and sets how_,
 * which the later steps go by: OpenStream, or an outside writer given WriteName, fills the target,
 * and Commit closes it and renames the .part file into place. An output that is never committed
 * ends in Abandon, called by the owner or by the destructor, with done_ telling the destructor
 * whether that is still needed.
 */
#include "app/tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace app::tools {

namespace fs = std::filesystem;

OutputFile::~OutputFile() {
  if (!done_) Abandon();
}

bool OutputFile::Prepare(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    how_ = How::StandardOutput;
    return true;
  }
  std::error_code ec;
  fs::file_status st = fs::symlink_status(path, ec);
  // A missing name has a type of its own, so a new file is told apart from a lookup that failed;
  // the latter lands in default with ec set.
  switch (st.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular: {
      how_ = How::Replace;
      // A link left under the temporary name would be written through.
      std::error_code ignored;
      if (fs::is_symlink(fs::symlink_status(WriteName(), ignored))) fs::remove(WriteName(), ignored);
      return true;
    }
    case fs::file_type::fifo:
    case fs::file_type::character:
      how_ = How::Through;
      return true;
    case fs::file_type::symlink:
      *error = path + " is a symbolic link, which this program never writes through; name the file itself" +
               " (or - for standard output)";
      return false;
    case fs::file_type::directory:
      *error = path + " is a folder";
      return false;
    default:
      if (ec) {
        *error = path + " cannot be written: " + ec.message();
      } else {
        *error = path + " is not a file, a pipe or a terminal, which this program writes to";
      }
      return false;
  }
}

std::string OutputFile::WriteName() const {
  if (how_ == How::Replace) return path_ + ".part";
  if (how_ == How::Through) return path_;
  return {};
}

bool OutputFile::OpenStream(std::string* error) {
  if (how_ == How::StandardOutput) return true;
  file_ = std::make_unique<std::ofstream>(WriteName(), std::ios::binary | std::ios::out | std::ios::trunc);
  if (!*file_) {
    *error = std::strerror(errno);
    file_.reset();
    return false;
  }
  return true;
}

// Answers std::cout whenever file_ is null, so for a file it belongs between OpenStream and
// Commit.
std::ostream& OutputFile::Stream() { return file_ ? static_cast<std::ostream&>(*file_) : std::cout; }

bool OutputFile::Commit(std::string* error) {
  done_ = true;
  if (how_ == How::StandardOutput) {
    std::cout.flush();
    if (!std::cout) {
      *error = "could not be written: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }
  if (file_) {
    file_->close();
    bool written = static_cast<bool>(*file_);
    // Kept before the reset, since destroying the stream may change errno.
    int e = errno;
    file_.reset();
    if (!written) {
      *error = "could not be written: " + std::string(std::strerror(e));
      Abandon();
      return false;
    }
  }
  // With file_ null, as when a writer opened WriteName itself, this rename is all that is left to
  // do.
  if (how_ == How::Replace && std::rename(WriteName().c_str(), path_.c_str()) != 0) {
    *error = "could not be put in place: " + std::string(std::strerror(errno));
    Abandon();
    return false;
  }
  return true;
}

void OutputFile::Abandon() {
  done_ = true;
  file_.reset();
  if (how_ == How::Replace) std::remove(WriteName().c_str());
}

}  // namespace app::tools
