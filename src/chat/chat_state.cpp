#include "chat/chat_state.h"

namespace chato {

ChatState chat;

}  // namespace chato
