/*
 * Passes the button's address to openWebAddress and, when that returns false, logs the error text
 * it filled in.
 */
#include "world/NivraOpenURL.h"

#include "platform/core/type_registry.h"
#include "world/web_opener.h"

void NivraOpenURL::reflect(quelmo::TypeBuilder<NivraOpenURL>& t) { t.op("OpenUrl", &NivraOpenURL::OpenUrl); }

void NivraOpenURL::OpenUrl(std::string url) {
  std::string error;
  if (!quelmo::world::openWebAddress(url, error)) log().warning("OpenUrl: " + error);
}
