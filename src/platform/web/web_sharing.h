// Recording and replay in the page: every run goes through here, so the
// page can make a link of it at any moment.
#pragma once

#include "console/platform.h"
#include "console/recording_platform.h"

namespace chato {

// A fresh recording platform over the page's for one run, replaying the
// link the page asked for (chato_replay) if any.
Platform& SharedRun(Platform& web);

}  // namespace chato
