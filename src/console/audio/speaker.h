// The speaker engine on the sound card (SDL2's audio subsystem).
#pragma once

#include <memory>

#include "console/pacer.h"

namespace chato {

// The sound card's speaker, or nullptr where there is no sound device.
std::unique_ptr<Speaker> OpenSoundCard();

}  // namespace chato
