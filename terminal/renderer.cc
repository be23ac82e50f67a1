// The renderer: what differs between the screen and the terminal, as bytes.
#include "terminal/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/cp437.h"
#include "terminal/keys.h"

// terminfo.  term.h defines many lower-case macros (columns, lines, bell,
// clear_screen ...); nothing in this file is named like them.
#include <term.h>

namespace velk {
namespace {

// Stand-ins for the codes a terminal would take as controls, when glyphs
// cannot be written as Unicode: 0-31, then 127.
constexpr char kAsciiGlyphs[] = " oo*****" "*oooodd*" "><|!PS_|" "^v><L-^v" "^";
static_assert(sizeof kAsciiGlyphs == 34);

// Removes terminfo's padding delays ("$<5>", "$<2*/>"): VELK never
// needs padding, and a terminal would show them.
std::string StripPadding(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      size_t end = s.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// A capability with its parameters filled in.
std::string Param(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s == nullptr ? std::string() : StripPadding(s);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

int AnsiColor(int dos_color) {
  // DOS: black blue green cyan red magenta brown grey;
  // ANSI: black red green yellow blue magenta cyan white.
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[dos_color & 7];
}

TerminalCaps TerminalCaps::Xterm() {
  TerminalCaps c;
  c.smcup = "\x1b[?1049h";
  c.rmcup = "\x1b[?1049l";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?25h";
  c.clear = "\x1b[H\x1b[2J";
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.cuf = "\x1b[%p1%dC";
  c.cuu1 = "\x1b[A";
  c.csr = "\x1b[%i%p1%d;%p2%dr";
  c.ind = "\n";
  c.ri = "\x1bM";
  c.il1 = "\x1b[L";
  c.dl1 = "\x1b[M";
  c.ech = "\x1b[%p1%dX";
  c.el = "\x1b[K";
  c.sgr0 = "\x1b[m";
  c.rev = "\x1b[7m";
  c.smso = "\x1b[7m";
  c.bold = "\x1b[1m";
  c.smul = "\x1b[4m";
  c.bel = "\a";
  c.colors = 256;
  c.am = true;
  c.xenl = true;
  c.bce = true;
  c.kmous = true;
  return c;
}

bool LoadTerminalCaps(const std::string& term, int fd, TerminalCaps* caps, std::string* error) {
  int err = 0;
  if (setupterm(term.c_str(), fd, &err) != 0) {
    // No description of this terminal here: most terminals today speak
    // xterm's language.
    *caps = TerminalCaps::Xterm();
    return true;
  }
  auto str = [](const char* name) -> std::string {
    char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return StripPadding(s);
  };
  auto flag = [](const char* name) { return tigetflag(const_cast<char*>(name)) > 0; };
  TerminalCaps c;
  c.smcup = str("smcup");
  c.rmcup = str("rmcup");
  c.civis = str("civis");
  c.cnorm = str("cnorm");
  c.clear = str("clear");
  c.cup = str("cup");
  c.cuf = str("cuf");
  c.cuu1 = str("cuu1");
  c.csr = str("csr");
  c.ind = str("ind");
  c.ri = str("ri");
  c.il1 = str("il1");
  c.dl1 = str("dl1");
  c.ech = str("ech");
  c.el = str("el");
  c.sgr0 = str("sgr0");
  c.rev = str("rev");
  c.smso = str("smso");
  c.bold = str("bold");
  c.smul = str("smul");
  c.bel = str("bel");
  c.colors = std::max(0, tigetnum(const_cast<char*>("colors")));
  c.am = flag("am");
  c.xenl = flag("xenl");
  c.bce = flag("bce");
  c.kmous = !str("kmous").empty();
  c.bright_via_bold = term.rfind("linux", 0) == 0;
  static constexpr struct {
    const char* name;
    int key;
  } kKeys[] = {
      {"kcuu1", key::kUp},     {"kcud1", key::kDown},   {"kcub1", key::kLeft}, {"kcuf1", key::kRight},
      {"khome", key::kHome},   {"kend", key::kEnd},     {"kich1", key::kInsert}, {"kdch1", key::kDelete},
      {"kpp", key::kPgUp},     {"knp", key::kPgDn},     {"kf1", key::kF1},     {"kf2", key::kF2},
      {"kf3", key::kF3},       {"kf4", key::kF4},       {"kf5", key::kF5},     {"kf6", key::kF6},
      {"kf7", key::kF7},       {"kf8", key::kF8},       {"kf9", key::kF9},     {"kf10", key::kF10},
      {"kcbt", key::kShiftTab},
  };
  for (const auto& k : kKeys) {
    std::string s = str(k.name);
    if (!s.empty()) c.keys.emplace_back(s, k.key);
  }
  del_curterm(cur_term);
  if (c.cup.empty()) {
    if (error != nullptr) {
      *error = "VELK braucht ein Terminal, das den Cursor setzen kann (TERM=" + term + ").";
    }
    return false;
  }
  if (c.sgr0.empty()) c.sgr0 = "\x1b[m";
  if (c.bel.empty()) c.bel = "\a";
  *caps = std::move(c);
  return true;
}

Renderer::Renderer(TerminalCaps caps, Sink sink, bool utf8)
    : caps_(std::move(caps)), sink_(std::move(sink)), utf8_(utf8), mono_(caps_.colors < 8),
      styles_(PlainMonoStyles()) {
  // Without colours an erase would fill in whatever the terminal takes for
  // the style's background: blanks are written.
  if (mono_) caps_.bce = false;
  for (int c = 0; c < 256; ++c) {
    std::string& g = glyphs_[c];
    if (c == 0) {
      g = " ";
    } else if (utf8_) {
      AppendUtf8(g, Cp437ToUnicode(static_cast<uint8_t>(c)));
    } else if (c < 32) {
      g = std::string(1, kAsciiGlyphs[c]);
    } else if (c == 127) {
      g = std::string(1, kAsciiGlyphs[32]);
    } else {
      g = std::string(1, static_cast<char>(c));
    }
  }
  SetTerminalSize(80, 25);
}

void Renderer::SetTerminalSize(int cols, int rows) {
  term_cols_ = std::max(0, cols);
  term_rows_ = std::max(0, rows);
  Invalidate();
}

void Renderer::Invalidate() {
  shown_.assign(static_cast<size_t>(term_cols_) * static_cast<size_t>(term_rows_), kUnknown);
  target_.assign(shown_.size(), kNotOurs);
  need_clear_ = true;
  cur_row_ = cur_col_ = -1;
  cur_attr_ = -1;
  cursor_shown_ = -1;
}

std::string Renderer::EnterSequence() {
  Invalidate();
  return caps_.smcup;
}

std::string Renderer::WholeRegion() const { return Param(caps_.csr, 0, std::max(term_rows_ - 1, 0)); }

std::string Renderer::LeaveBytes(bool whole_region) const {
  std::string s;
  if (whole_region || region_top_ >= 0) s = WholeRegion();
  s += caps_.sgr0;
  s += caps_.cnorm;
  if (!caps_.rmcup.empty()) {
    s += caps_.rmcup;
  } else {
    // No second screen to go back to: leave a clean one.
    s += caps_.clear;
  }
  return s;
}

std::string Renderer::LeaveSequence() {
  std::string s = LeaveBytes(false);
  region_top_ = region_bottom_ = -1;
  Invalidate();
  return s;
}

void Renderer::SetMonoStyles(const MonoStyles& styles) {
  styles_ = styles;
  Invalidate();
}

std::string Renderer::AttrString(int from, int to) const {
  if (mono_) {
    const MonoStyle& style = styles_[static_cast<size_t>(to & 255)];
    if (from >= 0 && styles_[static_cast<size_t>(from & 255)] == style) return {};
    std::string s = caps_.sgr0;
    if (style.reverse) s += caps_.rev.empty() ? caps_.smso : caps_.rev;
    if (style.bold) s += caps_.bold;
    if (style.underline) s += caps_.smul;
    return s;
  }
  const int fg = to & 15;
  const int bg = (to >> 4) & 15;
  const bool fresh = from < 0;
  const int old_fg = fresh ? -1 : (from & 15);
  const int old_bg = fresh ? -1 : ((from >> 4) & 15);
  std::string p;
  auto add = [&p](int n) {
    if (!p.empty()) p.push_back(';');
    p += std::to_string(n);
  };
  if (fresh) add(0);
  if (fg != old_fg) {
    if (caps_.bright_via_bold) {
      const bool bright = fg >= 8;
      const bool was_bright = old_fg >= 8;
      if (fresh) {
        if (bright) add(1);
      } else if (bright != was_bright) {
        add(bright ? 1 : 22);
      }
      add(30 + AnsiColor(fg));
    } else {
      add((fg >= 8 ? 90 : 30) + AnsiColor(fg));
    }
  }
  if (bg != old_bg) {
    if (caps_.bright_via_bold) {
      // The Linux console takes 100-107 as 40-47; its blink attribute is
      // the background's bright bit, shown as a bright background.
      const bool bright = bg >= 8;
      const bool was_bright = old_bg >= 8;
      if (fresh) {
        if (bright) add(5);
      } else if (bright != was_bright) {
        add(bright ? 5 : 25);
      }
      add(40 + AnsiColor(bg));
    } else {
      add((bg >= 8 ? 100 : 40) + AnsiColor(bg));
    }
  }
  return "\x1b[" + p + "m";
}

void Renderer::SetAttr(int attr) {
  if (attr == cur_attr_) return;
  out_ += AttrString(cur_attr_, attr);
  cur_attr_ = attr;
}

std::string Renderer::MoveString(int row, int col) const {
  std::string best = Param(caps_.cup, row, col);
  auto consider = [&best](std::string s) {
    if (!s.empty() && s.size() < best.size()) best = std::move(s);
  };
  if (cur_row_ >= 0 && cur_col_ >= 0) {
    if (row == cur_row_) {
      if (col == 0) consider("\r");
      if (col > cur_col_) consider(Param(caps_.cuf, col - cur_col_));
    } else if (row == cur_row_ + 1 && cur_row_ != region_bottom_) {
      // Within the screen a line feed never scrolls, but at the last row
      // of a scroll region.
      if (col == 0) consider("\r\n");
      if (col > 0 && !caps_.cuf.empty()) consider("\r\n" + Param(caps_.cuf, col));
    } else if (row == cur_row_ - 1 && !caps_.cuu1.empty()) {
      if (col == 0) consider("\r" + caps_.cuu1);
      if (col > 0 && !caps_.cuf.empty()) consider("\r" + caps_.cuu1 + Param(caps_.cuf, col));
    }
  }
  return best;
}

void Renderer::MoveTo(int row, int col) {
  if (row == cur_row_ && col == cur_col_) return;
  out_ += MoveString(row, col);
  cur_row_ = row;
  cur_col_ = col;
}

void Renderer::PutCell(int row, int col, int32_t value) {
  SetAttr(value >> 8);
  out_ += glyphs_[value & 255];
  Shown(row, col) = value;
  cur_col_ = col + 1;
  cur_row_ = row;
  if (cur_col_ >= term_cols_) {
    // At the right margin the terminal's cursor is in a state of its own.
    // A terminal that wraps only with the next character (xenl) still
    // knows its row, and a carriage return leaves that state: keep the
    // row, with the column just past the margin, so that the next row is
    // reached with CR LF.  Elsewhere the position is unknown.
    if (!(caps_.am && caps_.xenl)) cur_row_ = cur_col_ = -1;
  }
}

void Renderer::ShiftRows(int top, int bottom, int n, bool up, int32_t fill) {
  const size_t w = static_cast<size_t>(term_cols_);
  auto row_at = [this, w](int r) { return shown_.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(r) * w); };
  if (up) {
    for (int r = top; r + n <= bottom; ++r) std::copy(row_at(r + n), row_at(r + n) + static_cast<std::ptrdiff_t>(w), row_at(r));
    for (int r = bottom - n + 1; r <= bottom; ++r) std::fill(row_at(r), row_at(r) + static_cast<std::ptrdiff_t>(w), fill);
  } else {
    for (int r = bottom; r - n >= top; --r) std::copy(row_at(r - n), row_at(r - n) + static_cast<std::ptrdiff_t>(w), row_at(r));
    for (int r = top; r < top + n; ++r) std::fill(row_at(r), row_at(r) + static_cast<std::ptrdiff_t>(w), fill);
  }
}

void Renderer::ApplyMoves(const Screen& screen, const std::vector<RowMove>& moves, int vis_rows,
                          std::vector<int>& fresh_rows) {
  size_t i = 0;
  while (i < moves.size()) {
    const RowMove& m = moves[i];
    int n = 1;
    while (i + static_cast<size_t>(n) < moves.size()) {
      const RowMove& o = moves[i + static_cast<size_t>(n)];
      if (o.top != m.top || o.bottom != m.bottom || o.left != m.left || o.right != m.right || o.up != m.up) break;
      ++n;
    }
    i += static_cast<size_t>(n);
    // Only regions of whole rows can be moved by the terminal.
    if (m.left != 0 || m.right != screen.Columns() - 1) continue;
    const int top = m.top;
    const int bottom = std::min(m.bottom, vis_rows - 1);
    if (top < 0 || top >= bottom) continue;
    if (n >= bottom - top + 1) continue;  // nothing of the region survives
    const bool scroll_region = !caps_.csr.empty() && !(m.up ? caps_.ind : caps_.ri).empty();
    const bool line_ops = !caps_.il1.empty() && !caps_.dl1.empty();
    if (!scroll_region && !line_ops) continue;
    // New lines are blank in the current background when the terminal
    // erases so (bce): then take the screen's own colour for them, unless
    // the terminal is wider than the screen and would show that colour
    // beyond it.
    int32_t fill = kUnknown;
    if (caps_.bce) {
      if (term_cols_ == screen.Columns()) {
        const int attr = screen.At(m.left, m.up ? bottom : top).attr;
        SetAttr(attr);
        fill = ' ' | (attr << 8);
      } else {
        out_ += caps_.sgr0;
        cur_attr_ = -1;
      }
    }
    if (scroll_region) {
      if (region_top_ != top || region_bottom_ != bottom) {
        out_ += Param(caps_.csr, top, bottom);
        region_top_ = top;
        region_bottom_ = bottom;
      }
      // Where the scroll leaves the cursor: the region's row it scrolled
      // at, column 0 (ind and ri do not move it).
      const int at = m.up ? bottom : top;
      out_ += Param(caps_.cup, at, 0);
      out_ += Repeat(m.up ? caps_.ind : caps_.ri, n);
      ShiftRows(top, bottom, n, m.up, fill);
      cur_row_ = at;
      cur_col_ = 0;
      fresh_rows.clear();  // the last scroll's rows: the cursor is among them
      for (int r = m.up ? bottom - n + 1 : top; r <= (m.up ? bottom : top + n - 1); ++r) fresh_rows.push_back(r);
      continue;
    } else if (m.up) {
      out_ += Param(caps_.cup, top, 0) + Repeat(caps_.dl1, n);
      out_ += Param(caps_.cup, bottom - n + 1, 0) + Repeat(caps_.il1, n);
    } else {
      out_ += Param(caps_.cup, bottom - n + 1, 0) + Repeat(caps_.dl1, n);
      out_ += Param(caps_.cup, top, 0) + Repeat(caps_.il1, n);
    }
    cur_row_ = cur_col_ = -1;
    ShiftRows(top, bottom, n, m.up, fill);
  }
}

// Blank runs at least this long are erased instead of written: inside a
// row (ECH, and a cursor move after it) and at the row's end (EL).
constexpr int kEraseRun = 10;
constexpr int kEraseToEndRun = 4;

size_t Renderer::Render(const Screen& screen, const std::vector<RowMove>& moves) {
  out_.clear();
  if (screen.Columns() != screen_cols_ || screen.Rows() != screen_rows_) {
    screen_cols_ = screen.Columns();
    screen_rows_ = screen.Rows();
    Invalidate();
  }
  if (term_cols_ <= 0 || term_rows_ <= 0) return 0;
  const bool too_small = term_cols_ < screen_cols_ || term_rows_ < screen_rows_;
  const int vis_rows = std::min(screen_rows_, term_rows_ - (too_small ? 1 : 0));
  const int vis_cols = std::min(screen_cols_, term_cols_);

  std::vector<int> fresh_rows;  // rows a scroll brought into view, drawn first
  if (need_clear_) {
    if (region_top_ >= 0) out_ += WholeRegion();
    region_top_ = region_bottom_ = -1;
    out_ += caps_.sgr0;
    out_ += caps_.clear;
    std::fill(shown_.begin(), shown_.end(), kUnknown);
    cur_row_ = cur_col_ = caps_.clear.empty() ? -1 : 0;
    cur_attr_ = -1;
    need_clear_ = false;
  } else if (!moves.empty()) {
    ApplyMoves(screen, moves, vis_rows, fresh_rows);
  }

  // What the terminal should show.
  std::fill(target_.begin(), target_.end(), kNotOurs);
  auto target = [this](int r, int c) -> int32_t& { return target_[static_cast<size_t>(r * term_cols_ + c)]; };
  for (int r = 0; r < vis_rows; ++r) {
    for (int c = 0; c < vis_cols; ++c) {
      const Cell& cell = screen.At(c, r);
      target(r, c) = static_cast<int32_t>(cell.ch) | (static_cast<int32_t>(cell.attr) << 8);
    }
  }
  if (too_small) {
    char notice[120];
    std::snprintf(notice, sizeof notice, " Terminal zu klein: VELK braucht %d x %d Zeichen, hier %d x %d ",
                  screen_cols_, screen_rows_, term_cols_, term_rows_);
    const int r = term_rows_ - 1;
    const std::string_view text(notice);
    for (int c = 0; c < term_cols_; ++c) {
      const uint8_t ch = static_cast<size_t>(c) < text.size() ? static_cast<uint8_t>(text[static_cast<size_t>(c)]) : ' ';
      target(r, c) = ch | (0x70 << 8);
    }
  }
  if (caps_.am && !caps_.xenl) {
    // Writing the last cell would scroll such a terminal.
    target(term_rows_ - 1, term_cols_ - 1) = kNotOurs;
  }

  const int cursor_row = screen.CursorRow();
  const int cursor_col = screen.CursorColumn();
  const bool want_cursor = screen.CursorVisible() && cursor_row >= 0 && cursor_col >= 0 &&
                           cursor_row < vis_rows && cursor_col < vis_cols;
  if (!want_cursor && cursor_shown_ != 0 && !caps_.civis.empty()) {
    out_ += caps_.civis;
    cursor_shown_ = 0;
  }

  // The rows that came into view first (the cursor is there), then the rows
  // on either side of them (where a list's cursor row went), then the
  // others from the top.
  std::vector<int> order = fresh_rows;
  if (!fresh_rows.empty()) {
    const auto [low, high] = std::minmax_element(fresh_rows.begin(), fresh_rows.end());
    for (int r : {*low - 1, *high + 1}) {
      if (r >= 0 && r < term_rows_) order.push_back(r);
    }
  }
  for (int r = 0; r < term_rows_; ++r) {
    if (std::find(order.begin(), order.end(), r) == order.end()) order.push_back(r);
  }
  for (const int r : order) {
    for (int c = 0; c < term_cols_; ++c) {
      const int32_t want = target(r, c);
      if (want == kNotOurs || want == Shown(r, c)) continue;
      if (cur_row_ == r && cur_col_ >= 0 && cur_col_ < c) {
        // Rewriting the few unchanged cells in between may be cheaper than
        // moving over them.
        const size_t move_cost = MoveString(r, c).size();
        size_t cost = 0;
        int attr = cur_attr_;
        bool possible = true;
        for (int g = cur_col_; g < c && possible && cost <= move_cost; ++g) {
          const int32_t v = target(r, g);
          if (v < 0) {
            possible = false;
            break;
          }
          if ((v >> 8) != attr) {
            cost += AttrString(attr, v >> 8).size();
            attr = v >> 8;
          }
          cost += glyphs_[v & 255].size();
        }
        if (possible && cost <= move_cost) {
          for (int g = cur_col_; g < c; ++g) PutCell(r, g, target(r, g));
        }
      }
      // A run of blanks in one colour is erased rather than written, on
      // terminals that erase in the current background.
      if ((want & 255) == ' ' && caps_.bce && !caps_.ech.empty()) {
        int k = 1;
        while (c + k < term_cols_ && target(r, c + k) == want) ++k;
        const bool to_end = c + k == term_cols_ && !caps_.el.empty();
        if (k >= (to_end ? kEraseToEndRun : kEraseRun)) {
          MoveTo(r, c);
          SetAttr(want >> 8);
          if (to_end) {
            out_ += caps_.el;
          } else {
            out_ += Param(caps_.ech, k);
          }
          for (int g = c; g < c + k; ++g) Shown(r, g) = want;
          c += k - 1;  // the terminal's cursor stays at the run's start
          continue;
        }
      }
      MoveTo(r, c);
      PutCell(r, c, want);
    }
  }

  if (want_cursor) {
    MoveTo(cursor_row, cursor_col);
    if (cursor_shown_ != 1 && !caps_.cnorm.empty()) {
      out_ += caps_.cnorm;
      cursor_shown_ = 1;
    }
  }
  if (!out_.empty() && sink_) sink_(out_);
  return out_.size();
}

}  // namespace velk
