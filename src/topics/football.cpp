#include "flow/chat_state.h"
#include "topics/topics.h"

namespace chato {

void TopicFootball() {}

}  // namespace chato
