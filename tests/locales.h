// Locales the machine may not have installed, made for the tests with
// localedef in a directory of their own: point LOCPATH at it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace chato::testing {

// "pt_BR.ISO-8859-1": the pt_BR definitions in that character set. Returns
// the directory that holds it, or "" when localedef cannot make it.
inline std::string MadeLocaleDirectory(const std::string& name) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/chato-locales-XXXXXX";
    const char* made = mkdtemp(tmpl);
    return std::string(made ? made : "");
  }();
  if (dir.empty()) return "";
  const std::string path = dir + "/" + name;
  struct stat st {};
  if (stat((path + "/LC_CTYPE").c_str(), &st) != 0) {
    const std::size_t dot = name.find('.');
    const std::string command = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" +
                                path + "' >/dev/null 2>&1";
    (void)!std::system(command.c_str());
    if (stat((path + "/LC_CTYPE").c_str(), &st) != 0) return "";
  }
  return dir;
}

}  // namespace chato::testing
