// The border between the page (site/page.js) and the program, both ways,
// in one list. page.js declares the same in one object, `border`: its
// `page` half is Module.chato, what the program calls here; its `program`
// half wraps the exports below. A function added on one side is added to
// both lists.
#pragma once

#include <cstdint>

// ---- The page's side: what the program asks of the page ----------------------
// Each calls Module.chato.<name in brackets> (border.cpp); nothing else in
// the program reaches into JavaScript, but for the site's address.
namespace chato::page {

// [present] The screen, laid out as page_model.h says (`size` bytes), the
// cursor at column, row (from 1) and whether it shows, and whether any
// cell blinks.
void Present(const std::uint8_t* cells, int size, int column, int row, bool cursor_visible, bool blinking);
// [tone] The speaker's tone from `at_ms` on the program's timeline
// (performance.now() milliseconds); 0 Hz: off.
void Tone(double at_ms, int hz);
// [beep] The console's beep, from `at_ms`.
void Beep(double at_ms);
// [waitForSound] Until the page's speaker runs, or the page has given up
// on it (it bounds the wait): the program's first sound waits for it.
void WaitForSound();
// [wait] Until `deadline` (performance.now() milliseconds; negative: none)
// or, with until_key, until the page forwards a key or a break. The program sleeps
// meanwhile and the page's event loop runs.
void Wait(double deadline, bool until_key);
// [timeOfDay] The clock: hours << 24 | minutes << 16 | seconds << 8 | hundredths.
std::uint32_t TimeOfDay();
// [argument] The page's n-th word (from 1) into `buffer` as UTF-8; empty if none.
void Argument(int n, char* buffer, int size);
// The site's host name into `buffer`; empty opened from a file. (From the
// page's address, not from Module.chato.)
void HostName(char* buffer, int size);
// [ended] The program ended with `code`.
void Ended(int code);
// [shareLink] The link (or a record's text) the page hands over for the
// next run to replay into `buffer`; empty for none (web_sharing.cpp).
void ShareLink(char* buffer, int size);

}  // namespace chato::page

// ---- The program's side: what the page calls in the program ------------------
// As Module._<name> (and chato_run through Module.ccall, for it sleeps).
extern "C" {

// Runs the program once, from the switch-on to its end (app/web/main.cpp).
void chato_run();
// The PC's facts the page reads, as one JSON text (exports.cpp).
const char* chato_pc_facts();
// Code page 850: the character a code shows.
int chato_cp850_glyph(int code);
// The page's keyboard (key_exports.cpp, PageKeys): each browser event once.
// The page writes the event's texts, each ending in a NUL, into the room
// chato_event_text makes; each answer is kTaken | kForTheProgram (1, 2).
char* chato_event_text(int size);
int chato_key_down(int modifiers);
int chato_paste();
int chato_field_changed();
int chato_field_edit(int field_empty);
// The speaker's clock (clock_exports.cpp, AudioClock): the frame on which
// a change at timeline_ms is heard, from one reading of the clocks (the
// audio clock in seconds where the audio thread renders at page_ms, and the
// context's own time); where the worklet said it rendered; anchored afresh
// at the next change (after a rest); afresh (a next run, a backlog
// dropped); ms until the last change is heard from `frame` (negative: past
// it); whether what waited while the context stood is better dropped.
double chato_audio_frame_of(double timeline_ms, double audio_seconds, double page_ms, double device_seconds,
                            int sounding);
void chato_audio_rendered(double frame, double device_seconds);
void chato_audio_clock_restart();
void chato_audio_clock_reset();
double chato_audio_ms_until_last(double frame);
int chato_audio_backlogged(double device_seconds);
// How many changes came too late for the audio thread (the sound tests
// tell a busy machine's hiccup from a fault by it).
int chato_audio_late_changes();
// How many keys the program has read (the browser tests wait on it).
double chato_keys_taken();
// Sharing (web_sharing.cpp): the record of the run so far as a link's
// text; the link handed over by shareLink taken for the next run (an empty
// text, or why it cannot be replayed); 0 live, 1 replaying, 2 replayed and
// at the visitor's keyboard; how much of the replay has run, 0 to 1.
const char* chato_record_text();
const char* chato_replay();
int chato_replaying();
double chato_replayed_share();
// The program's generator, for the browser tests: the seed a time of day
// gives, the draw below n after a seed, and the seed after that draw.
std::uint32_t chato_seed_from_time(int hours, int minutes, int seconds, int hundredths);
int chato_draw(std::uint32_t seed, int n);
std::uint32_t chato_next_seed(std::uint32_t seed);

}  // extern "C"
