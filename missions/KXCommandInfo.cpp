#include "missions/KXCommandInfo.h"

namespace TarnHeliproject {

void KXCommandInfo::onCreate() { engine().destroy(object()); }

}  // namespace TarnHeliproject
