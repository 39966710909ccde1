#include "flow/chat_state.h"
#include "topics/topics.h"

namespace chato {

void AlarmScreen() {}
void TopicSex() { chat.SexVisited = true; }

}  // namespace chato
