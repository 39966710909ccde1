/*
 * Turns argv into an Options in one pass from left to right, and returns -1 to go on or an exit
 * code to end with: 0 after the help or version text, 1 when that text could not be written, 2 for
 * a usage error. ParseOptions splits an argument at '=' and hands the name and the optional value
 * to a helper, which stores the setting or says on stderr what is wrong and returns false. Tables
 * of names and values decide what is accepted and also supply the lists in those messages.
 * Settings stored before a refusal stay, so Options counts only after -1.
 */
#include "app/terminal/options.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/catalogue.h"
#include "console/printable.h"
#include "platform/sdl/sound_card.h"

#ifndef CHATO_VERSION
// Must be a string literal, quotes included: kVersion joins it to its neighbours at compile time.
#define CHATO_VERSION "0"
#endif

namespace chato {
namespace {

// The names and ranges here are written by hand, so a change to the tables, to TakeSeconds' 1 to
// 3600 or to an option's name needs one here too. The text goes out through fputs, so a percent
// sign in it would need no escaping.
constexpr const char* kHelp =
    "Uso: chato [OPCAO]... [--] [PALAVRA]\n"
    "O computador chato: hoje ele nao esta afim de trabalhar, esta afim de conversar.\n"
    "Precisa de um terminal de pelo menos 80 colunas e 24 linhas; menor que isso,\n"
    "ele reclama ate voce aumentar a janela.\n"
    "\n"
    "  --mute                   sem som: nada de alto-falante (o sino do proprio\n"
    "                           terminal toca no lugar dos bipes)\n"
    "  --blink=soft|native|off  como o texto piscante pisca: redesenhado pelo\n"
    "                           programa (soft, o normal), pelo proprio terminal\n"
    "                           (native) ou nao pisca (off)\n"
    "  --palette=pc|terminal    as cores do PC (pc, o normal, em terminais de 256\n"
    "                           cores ou mais) ou as do tema do terminal (terminal;\n"
    "                           sempre assim em terminais de 8 ou 16 cores)\n"
    "  --subtitles=en           legendas em ingles: o que o computador escreve,\n"
    "                           traduzido, numa linha abaixo da tela do PC, que\n"
    "                           fica como sempre foi (o terminal precisa de pelo\n"
    "                           menos 26 linhas para mostra-las)\n"
    "  --record ARQUIVO         guarda a conversa em ARQUIVO enquanto ela acontece\n"
    "                           (a cada tecla, sempre uma gravacao inteira; um\n"
    "                           Ctrl+C guarda o que ja foi)\n"
    "  --replay ARQUIVO|LINK    repete uma conversa guardada, ou a do link\n"
    "                           \"Compartilhar\" da pagina (entre aspas), com as\n"
    "                           mesmas telas e os mesmos sons; depois o teclado\n"
    "                           e seu. Uma tecla no meio assume dali. Com --record,\n"
    "                           grava a repeticao e a continuacao\n"
    "  --speed=1|2|4            repete a conversa 1, 2 ou 4 vezes mais rapido\n"
    "                           (normal 1); o que voce fizer depois vai no seu ritmo\n"
    "  --idle-limit=SEGUNDOS    na repeticao, uma espera por tecla mais longa que\n"
    "                           isso (de 1 a 3600) dura so isso\n"
    "  -h, --help               mostra esta ajuda e sai\n"
    "  --version                mostra a versao e a licenca e sai\n"
    "  --                       fim das opcoes: o que vem depois e a PALAVRA,\n"
    "                           mesmo que comece com '-'\n"
    "\n"
    "PALAVRA: NODISK (em maiusculas ou minusculas) deixa os drives de disquete\n"
    "em paz durante o chilique do computador, mesmo repetindo uma gravacao.\n"
    "\n"
    "Teclas: S/N, os numeros do menu e as letras do teste, uma tecla so. Nas\n"
    "linhas digitadas (ate 126 letras): Backspace ou Ctrl+S apaga uma letra, Esc\n"
    "ou Ctrl+A a linha toda, Ctrl+D e Ctrl+F repetem a linha anterior, Enter\n"
    "termina. Ctrl+C interrompe o programa (quando a pausa da vez acabar, como no\n"
    "PC); Ctrl+Z o suspende, e 'fg' o traz de volta.\n"
    "\n"
    "Ambiente (um valor que nao cabe no que a variavel quer dizer e ignorado, e\n"
    "dito numa linha na saida de erro quando o programa devolve o terminal):\n"
    "  COMSPEC             o interpretador de comandos que o falso DOS roda uma vez\n"
    "                      com /C VOL (direto, nunca por um shell); sem ele, ou com\n"
    "                      mais de 255 bytes, o proprio programa escreve o volume\n"
    "  CHATO_AUDIO_BUFFER  o buffer da placa de som, em quadros (de 64 a 16384;\n"
    "                      normal 192)\n"
    "  PULSE_LATENCY_MSEC  quanto som o servidor PulseAudio guarda na fila, em\n"
    "                      milissegundos (de 1 a 2000; normal 20)\n"
    "  COLORTERM           truecolor ou 24bit: as cores exatas do PC, onde o\n"
    "                      terminal as mostra; outro valor nao diz nada\n"
    "  LINES, COLUMNS      nunca lidos: vale o tamanho que o terminal informa\n"
    "  TERM, LANG, LC_ALL  o terminal e o conjunto de caracteres, como sempre; uma\n"
    "                      localidade que o sistema nao tem e ignorada\n"
    "\n"
    "Codigos de saida: 0 fim normal; 1 erro de escrita ou erro interno; 2 erro de\n"
    "uso, terminal desconhecido ou sem terminal; 255 interrompido com Ctrl+C;\n"
    "128+n terminado pelo sinal n (143 SIGTERM, 129 SIGHUP, 131 SIGQUIT).\n";
// The help's range for CHATO_AUDIO_BUFFER, held to the sound card's.
static_assert(kMinBufferFrames == 64 && kMaxBufferFrames == 16384);

constexpr const char* kVersion = "chato " CHATO_VERSION
                                 "\n"
                                 "Licenca MIT: qualquer um pode usar, copiar, modificar e distribuir;\n"
                                 "veja o arquivo LICENSE. Sem garantia nenhuma.\n";

// One accepted spelling and what it stands for; TakeValue and Alternatives work on arrays of
// these, whatever T is.
template <typename T>
struct Named {
  std::string_view name;
  T value;
};
// Array order is the order in which messages list the choices.
constexpr Named<BlinkMode> kBlinkModes[] = {
    {"soft", BlinkMode::kSoft}, {"native", BlinkMode::kNative}, {"off", BlinkMode::kOff}};
constexpr Named<Palette> kPalettes[] = {{"pc", Palette::kPc}, {"terminal", Palette::kTerminal}};

constexpr const char* kTryHelp = "Experimente 'chato --help'.\n";

// "soft, native ou off" (or "soft|native|off"), for the messages.
template <typename T, std::size_t N>
std::string Alternatives(const Named<T> (&names)[N], bool as_usage = false) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    // The separator goes before each name but the first, and the last one gets " ou ": two
    // palettes give "pc ou terminal", or "pc|terminal" as usage.
    if (i > 0) out += as_usage ? "|" : i + 1 == N ? " ou " : ", ";
    out += names[i].name;
  }
  return out;
}

// --name=value, the value one of `names`. False after saying what is wrong.
template <typename T, std::size_t N>
bool TakeValue(std::string_view option, std::optional<std::string_view> value, const Named<T> (&names)[N],
               T& out) {
  // A string_view need not end in a null byte, which %s relies on, hence the copy.
  const std::string name(option);
  // No '=' at all, as in a bare --blink. An empty value, as in --blink=, goes on to the loop,
  // matches no name and is reported as invalid.
  if (!value) {
    std::fprintf(stderr, "chato: a opcao '%s' precisa de um valor: %s=%s\n%s", name.c_str(), name.c_str(),
                 Alternatives(names, true).c_str(), kTryHelp);
    return false;
  }
  // The match is exact and case-sensitive, and `out` is written only on a match, so a refused
  // value leaves the setting as it was.
  for (const auto& n : names)
    if (n.name == *value) {
      out = n.value;
      return true;
    }
  std::fprintf(stderr, "chato: valor invalido para '%s': '%s' (vale %s)\n%s", name.c_str(),
               Printable(*value).c_str(), Alternatives(names).c_str(), kTryHelp);
  return false;
}

// The help and the version go to standard output, which may be full or
// closed: that is a failure to report, not a silent success.
int PrintAndEnd(const char* text) {
  std::fputs(text, stdout);
  // Buffered output may fail only when flushed, so fputs alone proves nothing; ferror also catches
  // a failure that came before the flush.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "chato: erro de escrita na saida padrao: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// Speeds are matched as text, not parsed, so "3" and "02" are both refused.
constexpr Named<std::uint32_t> kSpeeds[] = {{"1", 1}, {"2", 2}, {"4", 4}};

// --idle-limit=SECONDS, 1 to an hour. False after saying what is wrong.
bool TakeSeconds(std::string_view option, std::optional<std::string_view> value, std::uint32_t& out) {
  const std::string name(option);
  std::uint32_t seconds = 0;
  const char* end = value ? value->data() + value->size() : nullptr;
  // Without a value there is nothing to parse, and the default result looks like success; the test
  // of `value` below is what refuses that case.
  const auto parsed = value ? std::from_chars(value->data(), end, seconds) : std::from_chars_result{};
  // The whole value must be digits: "90" passes, while "90s" stops with ptr at the 's', short of
  // `end`. A number too big for 32 bits sets ec. Zero is refused because in Options it means no
  // limit.
  if (!value || value->empty() || parsed.ec != std::errc{} || parsed.ptr != end || seconds < 1 ||
      seconds > 3600) {
    std::fprintf(stderr, "chato: a opcao '%s' precisa de um numero de segundos de 1 a 3600: %s=SEGUNDOS\n%s",
                 name.c_str(), name.c_str(), kTryHelp);
    return false;
  }
  out = seconds;
  return true;
}

// --record FILE and --replay FILE|LINK: the path or link as the next
// argument, or after '='. False after saying what is missing.
bool TakePath(std::string_view name, std::optional<std::string_view> value, int argc, char** argv, int& i,
              Options& options) {
  // Moving the caller's index on keeps its loop from reading the path again as an argument. The
  // next argument is taken whatever it looks like, even with a leading '-'. An empty value after
  // '=' does not fall back to it and is refused below.
  if (!value && i + 1 < argc) value = argv[++i];
  if (!value || value->empty()) {
    std::fprintf(stderr, "chato: a opcao '%s' precisa de %s\n%s", std::string(name).c_str(),
                 name == "--record" ? "um ARQUIVO" : "um ARQUIVO ou um LINK", kTryHelp);
    return false;
  }
  (name == "--record" ? options.record_file : options.replay_source) = std::string(*value);
  return true;
}

// --subtitles=LANG: one of the catalogues built in.
bool TakeLanguage(std::optional<std::string_view> value, Options& options) {
  // Built before any check because both messages below list the languages.
  std::string languages;
  for (const std::string_view language : BuiltInLanguages())
    languages += (languages.empty() ? "" : ", ") + std::string(language);
  if (!value) {
    std::fprintf(stderr, "chato: a opcao '--subtitles' precisa de um valor: --subtitles=%s\n%s",
                 languages.c_str(), kTryHelp);
    return false;
  }
  if (BuiltInCatalogue(*value) == nullptr) {
    std::fprintf(stderr, "chato: valor invalido para '--subtitles': '%s' (vale %s)\n%s",
                 Printable(*value).c_str(), languages.c_str(), kTryHelp);
    return false;
  }
  // Keeps the name, not the catalogue; main looks the catalogue up again by that name.
  options.subtitles = std::string(*value);
  return true;
}

// The options that take a value after '=': true when `name` is one, with
// `ok` saying whether its value was good (having said what is wrong).
bool TakeSetting(std::string_view name, std::optional<std::string_view> value, Options& options, bool& ok) {
  // `ok` is written only when a name matches, so the caller gives it a starting value.
  if (name == "--blink")
    ok = TakeValue(name, value, kBlinkModes, options.blink);
  else if (name == "--palette")
    ok = TakeValue(name, value, kPalettes, options.palette);
  else if (name == "--speed")
    ok = TakeValue(name, value, kSpeeds, options.replay_speed);
  else if (name == "--idle-limit")
    ok = TakeSeconds(name, value, options.idle_limit_seconds);
  else if (name == "--subtitles")
    ok = TakeLanguage(value, options);
  else
    return false;
  // True even when the value was bad: the caller must tell a refused value, already reported, from
  // an option it does not know.
  return true;
}

}  // namespace

int ParseOptions(int argc, char** argv, Options& options) {
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    // An empty argument and a lone "-" are words too, and words may stand between options. After
    // "--" everything is a word, a second "--" included.
    if (only_words || arg.size() < 2 || arg[0] != '-') {
      options.words.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_words = true;
      continue;
    }
    // Splits at the first '=' only, so a link keeps its own: "--replay=r=abc" gives the name
    // "--replay" and the value "r=abc". With no '=' the name is the whole argument.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    // Stays unset without '=', which keeps "--mute" apart from "--mute=", refused below for having
    // a value.
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);
    if (name == "-h" || name == "--help" || name == "--version" || name == "--mute") {
      if (value) {
        std::fprintf(stderr, "chato: a opcao '%s' nao aceita valor\n%s", Printable(name).c_str(), kTryHelp);
        return 2;
      }
      // Ends the parse at once, so what follows is not checked: "--help --nope" prints the help,
      // while "--nope --help" is a usage error.
      if (name == "-h" || name == "--help") return PrintAndEnd(kHelp);
      if (name == "--version") return PrintAndEnd(kVersion);
      options.mute = true;
    } else if (name == "--record" || name == "--replay") {
      if (!TakePath(name, value, argc, argv, i, options)) return 2;
    } else if (bool ok = true; TakeSetting(name, value, options, ok)) {
      // The helper has already printed what is wrong, so nothing is added here.
      if (!ok) return 2;
    } else {
      std::fprintf(stderr, "chato: opcao desconhecida: %s\n%s", Printable(arg).c_str(), kTryHelp);
      return 2;
    }
  }
  // Negative, so it cannot be mistaken for an exit code: main ends on any result of 0 or more.
  return -1;
}

}  // namespace chato
