/*
 * Adds both shared behaviours to whichever registry the caller passes in, by type alone.
 */
#include "common/common.h"

#include "common/KXCommonStaticData.h"
#include "common/SoundRunTime.h"

namespace quelmo::common {

void registerTypes(TypeRegistry& registry) {
  registry.add<tarn::utility::KXCommonStaticData>();
  registry.add<TarnFlakFramework::SoundRunTime>();
}

}  // namespace quelmo::common
