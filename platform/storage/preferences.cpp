/*
 * Keeps string settings in memory and mirrors them to preferences.json. They are read once, at
 * construction; a change rewrites the whole file when autosave_ is set and otherwise waits for
 * save(). Writing goes through a temporary file, so a failed save leaves the previous file in
 * place.
 */
#include "platform/storage/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace quelmo {

// Returns an empty string on success, otherwise the reason.
std::string writeFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
  auto temp = file;
  // The temporary file sits beside the target because rename can't cross file systems; the process
  // id keeps two processes off the same name.
  temp += ".tmp-" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + temp.string() + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved now, because close and unlink may change errno.
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return "cannot write " + temp.string() + ": " + why;
    }
    // write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at offset 4.
    done += static_cast<size_t>(n);
  }
  // Synced before the rename, so that a crash doesn't leave the final name on data that never
  // reached the disk.
  bool synced = ::fsync(fd) == 0;
  std::string why = synced ? "" : std::strerror(errno);
  // Closed in either case; its error counts only if the sync had none, which keeps the first
  // reason.
  if (::close(fd) != 0 && synced) {
    synced = false;
    why = std::strerror(errno);
  }
  if (!synced) {
    ::unlink(temp.c_str());
    return "cannot flush " + temp.string() + ": " + why;
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    return "cannot replace " + file.string() + ": " + why;
  }
  return "";
}

Preferences::Preferences(std::filesystem::path folder, std::function<void(const std::string&)> report)
    : folder_(std::move(folder)), file_(folder_ / "preferences.json"), report_(std::move(report)) {
  load();
}

void Preferences::load() {
  std::error_code ec;
  // A missing file is a normal first start and isn't reported.
  if (!std::filesystem::exists(file_, ec)) return;
  std::string problem;
  {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
      problem = "cannot be read";
    } else {
      std::ostringstream text;
      text << in.rdbuf();
      try {
        auto j = nlohmann::json::parse(text.str());
        if (!j.is_object()) {
          problem = "is not a JSON object";
        } else {
          for (auto it = j.begin(); it != j.end(); ++it) {
            if (!it.value().is_string()) {
              // One non-string value rejects the whole file, including the entries already read.
              problem = "value of \"" + it.key() + "\" is not a string";
              values_.clear();
              break;
            }
            values_[it.key()] = it.value().get<std::string>();
          }
        }
      } catch (const std::exception& e) {
        problem = std::string("is corrupt (") + e.what() + ")";
      }
    }
  }
  if (problem.empty()) return;
  values_.clear();
  auto aside = file_;
  aside += ".corrupt";
  // Moved away because the next save would otherwise overwrite the contents that couldn't be used.
  std::filesystem::rename(file_, aside, ec);
  if (report_) {
    report_("Preferences file " + file_.string() + " " + problem + "; moved aside as " + aside.filename().string() +
            ", starting empty");
  }
}

std::string Preferences::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Preferences::setString(const std::string& key, const std::string& value) {
  values_[key] = value;
  if (autosave_) save();
}

void Preferences::remove(const std::string& key) {
  // Removing an unknown key writes nothing.
  if (values_.erase(key) && autosave_) save();
}

void Preferences::clear() {
  values_.clear();
  if (autosave_) save();
}

bool Preferences::save() {
  std::error_code ec;
  // An error here isn't examined: without the folder the write below fails and gives the reason.
  std::filesystem::create_directories(folder_, ec);
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : values_) j[k] = v;
  std::string why = writeFileAtomically(file_, j.dump(2) + "\n");
  if (!why.empty()) {
    if (report_) report_("Preferences not saved: " + why);
    return false;
  }
  return true;
}

}  // namespace quelmo
