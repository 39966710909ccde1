#include "flow/chat_state.h"
#include "flow/flow.h"

namespace chato {

void PraiseQuiz() {}

}  // namespace chato
