/*
 * Reports that there is no sound device by returning a null speaker.
 */
#include "console/audio/speaker.h"

namespace chato {

std::unique_ptr<Speaker> OpenSoundCard() { return nullptr; }

}  // namespace chato
