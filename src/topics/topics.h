// One scene per menu key, and the table that ties each to its key and its
// flag: the menu's dispatch, the end of the tour and the restart read it.
#pragma once

#include <array>
#include <string_view>

#include "chat/chat_state.h"

namespace chato {

void TopicFootball();   // "0"
void TopicWomen();      // "1"
void TopicFood();       // "2"
void TopicMusic();      // "3"
void TopicJokes();      // "4"
void TopicSex();        // "5"
void TopicComputers();  // "6"
void AlarmScreen();

struct Topic {
  char key;  // on the menu
  void (*scene)();
  bool ChatState::*visited;
  bool required;             // the tour ends once every required topic is visited
  std::string_view chapter;  // its name in a replay's list of chapters
};

// Food is the one topic the computer never insists on.
inline constexpr std::array<Topic, 7> kTopics = {{
    {'0', TopicFootball, &ChatState::FootballVisited, true, "Futebol"},
    {'1', TopicWomen, &ChatState::WomenVisited, true, "Mulher"},
    {'2', TopicFood, &ChatState::FoodVisited, false, "Comida"},
    {'3', TopicMusic, &ChatState::MusicVisited, true, "Musica"},
    {'4', TopicJokes, &ChatState::JokesVisited, true, "Piadas"},
    {'5', TopicSex, &ChatState::SexVisited, true, "Sexo"},
    {'6', TopicComputers, &ChatState::ComputersVisited, true, "Computadores"},
}};

}  // namespace chato
