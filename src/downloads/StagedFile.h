#pragma once
// Writing a saved file so that the folder only ever holds a complete one.
// The engine writes the download into a private directory (mode 0700) made
// next to the chosen file, so that no one else can read it while it comes
// in and a partial file never has the chosen name. Once it is complete it
// is made owner-only (0600) and renamed onto the chosen name in one step;
// a download that fails or is cancelled is removed with its directory, and
// the folder is as it was.

#include <string>

#include "base/Result.h"

namespace lockvale::downloads {

class StagedFile {
 public:
  // Makes the private directory in the folder of `target`, an absolute path.
  static Result<StagedFile> create(const std::string& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Discards what is still staged.
  ~StagedFile();

  // Where the content is to be written: a file of a short name of its own
  // inside the private directory, whatever the target's name.
  const std::string& stagingPath() const { return stagingPath_; }
  const std::string& target() const { return target_; }

  // Makes the written file 0600, flushes it to disk and renames it onto the
  // target. `replace`: the person confirmed replacing a file of that name;
  // without it an existing file is left alone and this fails. The private
  // directory is removed either way.
  Result<void> commit(bool replace);
  // Removes the staged file and the private directory.
  void discard();

 private:
  StagedFile(std::string target, std::string directory, std::string stagingPath);

  std::string target_;
  std::string directory_;  // empty once committed or discarded
  std::string stagingPath_;
};

}  // namespace lockvale::downloads
