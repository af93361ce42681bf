/*
 * Both buttons run the same steps through choose and differ only in the string stored.
 */
#include "lobby/SetPrefs.h"

#include "platform/core/engine.h"
#include "platform/storage/storage_system.h"

void SetPrefs::reflect(quelmo::TypeBuilder<SetPrefs>& t) {
  t.field("iam", &SetPrefs::iam);
  t.op("Man", &SetPrefs::Man);
  t.op("Woman", &SetPrefs::Woman);
}

void SetPrefs::Man() {
  choose("man");
}
void SetPrefs::Woman() {
  choose("woman");
}

void SetPrefs::choose(const char* sex) {
  // Set first, so the choice is already made if a missing label ends the call.
  quelmo::preferencesOf(engine()).setString("Sex", sex);
  // A missing label ends the call here, before the load.
  iam->text = "Loading...";
  engine().loadScene("demo scene2");
}
