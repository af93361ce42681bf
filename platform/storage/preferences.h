#pragma once

// The preferences store: string values by key, kept in <config folder>/preferences.json. Saving writes a
// temporary file beside it, flushes it and renames it over the old one, so a crash never leaves half a
// file. An unreadable or corrupt file is reported, moved aside as preferences.json.corrupt, and the store
// starts empty.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace quelmo {

class Preferences {
 public:
  // `report` receives problems (corrupt file, failed save) for the engine log.
  Preferences(std::filesystem::path folder, std::function<void(const std::string&)> report = nullptr);

  std::string getString(const std::string& key, const std::string& fallback = "") const;
  void setString(const std::string& key, const std::string& value);
  bool has(const std::string& key) const { return values_.count(key) > 0; }
  void remove(const std::string& key);
  void clear();
  // Writes the store now; false (and reported) when it cannot be written.
  bool save();
  // Set values are saved at once unless autosave is off (then call save()).
  void setAutosave(bool on) { autosave_ = on; }

  const std::filesystem::path& file() const { return file_; }

 private:
  void load();
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::function<void(const std::string&)> report_;
  std::map<std::string, std::string> values_;
  bool autosave_ = true;
};

// Replaces `file`'s content with `bytes` atomically (temporary file beside it, flush, rename). Returns an
// empty string on success, else the reason.
std::string writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace quelmo
