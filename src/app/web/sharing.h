// Recording and replay in the page: every run goes through here, so the
// page can make a link of it at any moment.
#pragma once

#include "console/platform.h"

namespace chato {

// A fresh recording platform over the page's for one run, replaying the
// link the page handed over (chato_take_link) if any.
Platform& SharedRun(Platform& web);
// The run SharedRun began has ended.
void SharedRunEnded();

}  // namespace chato
