// One scene per menu key.
#pragma once

namespace chato {

void TopicFootball();   // "0"
void TopicWomen();      // "1"
void TopicFood();       // "2"
void TopicMusic();      // "3"
void TopicJokes();      // "4"
void TopicSex();        // "5"
void TopicComputers();  // "6"
void AlarmScreen();

}  // namespace chato
