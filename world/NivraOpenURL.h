#pragma once

// Opens the web page a button names (its binding passes the address) in the desktop's browser: only
// http and https addresses, through the desktop's opener, never a shell. A refused address is logged.

#include <string>

#include "platform/core/behaviour.h"

class NivraOpenURL : public quelmo::Behaviour {
 public:
  static constexpr const char* kTypeName = "NivraOpenURL";
  static void reflect(quelmo::TypeBuilder<NivraOpenURL>& t);

  void OpenUrl(std::string url);
};
