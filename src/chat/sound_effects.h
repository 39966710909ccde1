// The three fixed effects the scenes play on the speaker. Each blocks until
// its last note has ended and leaves the speaker silent.
#pragma once

namespace chato {

void PlayFanfare();
void PlayWarble();
void PlayRandomTune();

}  // namespace chato
