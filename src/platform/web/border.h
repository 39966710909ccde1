// The border between the page (site/page/) and the program, both ways,
// in one list. The page declares the same in its two halves: border.js,
// Module.chato, what the program calls here; program.js, which wraps the
// exports below. A function added on one side is added to both lists.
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
// (performance.now() milliseconds), heard from `frame` of the page's audio
// clock (page_speaker.h: the page only forwards it); 0 Hz: off.
void Tone(double at_ms, int hz, double frame);
// [beep] The console's beep, from `at_ms`, heard from `frame`.
void Beep(double at_ms, double frame);
// [caption] A line the program wrote, whole, at `at_ms` on the program's
// timeline: as written (UTF-8) and its English subtitle (empty where the
// catalogue has none). The page shows it only while its subtitles are on.
void Caption(double at_ms, const char* original, const char* english);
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

// The texts the page hands over with its next call (a key's name, a
// paste, a link's fragment), written into the room chato_event_text
// made, each ending in a NUL: the n-th of them, from 0.
char* MakeEventRoom(int size);
const char* EventText(int n);

}  // namespace chato::page

// ---- The program's side: what the page calls in the program ------------------
// As Module._<name> (and chato_run through Module.ccall, for it sleeps).
extern "C" {

// Runs the program once, from the switch-on to its end (app/web/main.cpp).
void chato_run();
// The PC's facts the page reads, as one JSON text (app/web/exports.cpp),
// with the values both sides share under "border": a cell's bytes, a
// key's answer and modifier bits, the speaker's change kinds.
const char* chato_pc_facts();
// Code page 850: the character a code shows.
int chato_cp850_glyph(int code);
// The page's keyboard (app/web/key_exports.cpp, PageKeys): each browser event once.
// The page writes the event's texts, each ending in a NUL, into the room
// chato_event_text makes; each answer is PageKeys::kTaken | kForTheProgram.
char* chato_event_text(int size);
int chato_key_down(int modifiers);
int chato_paste();
int chato_field_changed();
int chato_field_edit(int field_empty);
// Where no program runs: 1 when the key named switches the computer on.
int chato_key_switches_on(int modifiers);
// The speaker's clock (app/web/clock_exports.cpp, PageSpeaker): where the
// page writes its reading of the clocks before it lets the program go on
// (three doubles: the audio clock in seconds where the audio thread
// renders at the page's ms, and the context's own time), from which each
// tone and beep comes with its frame; where the worklet said it rendered;
// anchored afresh at the next change (after a rest); afresh (a backlog
// dropped, or silenced: a run's end); ms until the last change is heard
// from `frame` (negative: past it); whether what waited while the context
// stood is better dropped.
double* chato_audio_reading();
void chato_audio_rendered(double frame, double device_seconds);
void chato_audio_clock_restart();
void chato_audio_clock_reset(int silenced);
double chato_audio_ms_until_last(double frame);
int chato_audio_backlogged(double device_seconds);
// How many changes came too late for the audio thread (the sound tests
// tell a busy machine's hiccup from a fault by it).
int chato_audio_late_changes();
// How many keys the program has read (the browser tests wait on it).
double chato_keys_taken();
// Sharing (app/web/sharing.cpp): the fragment of a link to the run so far
// (r=DATA, &sub=en with the English subtitles); the page's fragment, handed over as the event's text, armed
// for the next run, answered as JSON ({} for no record, {"replay":true}
// (and "subtitles":"en" where the link asks for them)
// or {"refused":WHY, "behaviour":N} where the record is another
// behaviour's); 0 live, 1 replaying, 2 replayed and at the visitor's
// keyboard; how much of the replay has run, 0 to 1.
const char* chato_record_link(int english_subtitles);
const char* chato_take_link();
int chato_replaying();
double chato_replayed_share();
// The player (app/web/sharing.cpp): the last link's record armed again
// from a moment at a speed (0: no link taken); the run's place on its
// timeline in ms; the viewer taking over; the screen of the last link's
// record at a moment, laid out as present() has it (null: none). A link
// taken between runs is answered with its outline too: "start_ms",
// "length_ms" and "chapters" ([{"ms", "title"}]).
int chato_replay_from(double from_ms, int speed);
// The subtitles (app/web/subtitles.cpp): the English catalogue (en.po's
// text as the event's text), fetched by the page when they are first on;
// the English of a line, for lines shown before it came.
int chato_take_catalogue();
const char* chato_translate();
double chato_replay_position();
void chato_take_over();
const std::uint8_t* chato_poster(double at_ms);
// The program's generator, for the browser tests: the seed a time of day
// gives, the draw below n after a seed, and the seed after that draw.
std::uint32_t chato_seed_from_time(int hours, int minutes, int seconds, int hundredths);
int chato_draw(std::uint32_t seed, int n);
std::uint32_t chato_next_seed(std::uint32_t seed);

}  // extern "C"
