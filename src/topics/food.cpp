#include "flow/chat_state.h"
#include "topics/topics.h"

namespace chato {

void TopicFood() {}

}  // namespace chato
