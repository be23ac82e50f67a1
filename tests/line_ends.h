// Test support: lines joined into a text with CR LF, as captures and
// mails end them; and such a text written with the other line ends a text
// file may hold, for tests that every reader takes them alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk::testing {

/// The lines joined with CR LF after each.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

struct LineEndForm {
  const char* name;
  std::string bytes;
};

/// The text (every line end a CR LF, no lone CR or LF in it) as it is, with
/// LF alone, with CR alone, and with the three taking turns line by line
/// (CR LF, LF, CR, CR LF, ...: a CR is never followed by an LF of the next
/// line end, so the mix holds as many lines as the original).
inline std::vector<LineEndForm> LineEndForms(std::string_view crlf_text) {
  std::vector<LineEndForm> forms = {{"CR LF", {}}, {"LF", {}}, {"CR", {}}, {"mixed", {}}};
  static constexpr std::string_view kTurns[] = {"\r\n", "\n", "\r"};
  size_t turn = 0;
  size_t from = 0;
  for (;;) {
    const size_t end = crlf_text.find("\r\n", from);
    const std::string_view line = crlf_text.substr(from, end == std::string_view::npos ? end : end - from);
    for (LineEndForm& f : forms) f.bytes.append(line);
    if (end == std::string_view::npos) break;
    forms[0].bytes.append("\r\n");
    forms[1].bytes.append("\n");
    forms[2].bytes.append("\r");
    forms[3].bytes.append(kTurns[turn++ % 3]);
    from = end + 2;
  }
  return forms;
}

}  // namespace velk::testing
