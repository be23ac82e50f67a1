#include "filing/mail_cutter.h"

#include <algorithm>
#include <cstring>

namespace velk {

MailCutter::MailCutter(const Definitions& definitions, const Scanner& scanner)
    : definitions_(definitions), scanner_(scanner) {
  global_prompts_ = QuickPrompts(definitions_.PromptTable);
  headers_.reserve(definitions_.HeaderTable.size());
  header_prompts_.reserve(definitions_.HeaderTable.size());
  for (const HeaderDefinition& h : definitions_.HeaderTable) {
    QuickHeader q;
    q.h = &h;
    q.id = Quick(h.IdPattern, h.IdLine);
    ids_.Add(h.IdLine, scanner_.Expand(h.IdPattern.view()).view());
    for (const LinePattern& m : h.MatchLines) q.match.push_back(Quick(m.Pattern, m.Line));
    headers_.push_back(std::move(q));
    header_prompts_.push_back(QuickPrompts(h.Prompts));
  }
}

MailCutter::QuickPattern MailCutter::Quick(const PString& pattern, int line) const {
  return QuickPattern{&pattern, scanner_.Prefix(pattern.view()), line};
}

MailCutter::PromptTable MailCutter::QuickPrompts(const std::vector<PromptDefinition>& prompts) const {
  PromptTable out;
  out.prompts.reserve(prompts.size());
  for (const PromptDefinition& p : prompts) {
    out.prompts.push_back({Quick(p.Pattern), p.Mode});
    out.index.Add(scanner_.Expand(p.Pattern.view()).view());
  }
  return out;
}

bool MailCutter::Fits(const QuickPattern& q, const PString& text, PString* result) const {
  // Most lines fail on the first character: no call for the comparison.
  const size_t n = q.prefix.size();
  if (n != 0 && (text.size() < n || text[0] != q.prefix[0] ||
                 std::memcmp(text.data(), q.prefix.data(), n) != 0)) {
    return false;
  }
  // The match as a view into text: a PString only for the result asked for.
  const std::string_view r = scanner_.ScanView(text.view(), q.pattern->view());
  if (r.empty()) return false;
  if (result != nullptr) *result = r;
  return true;
}

bool MailCutter::Recognise(size_t k, const LineWindow& window, int64_t line, CutTrace* trace) const {
  const QuickHeader& q = headers_[k];
  if (!Fits(q.id, window.At(q.id.line), nullptr)) {
    if (trace != nullptr) trace->HeaderMissed(line, k, -1, window.At(q.id.line));
    return false;
  }
  for (size_t m = q.match.size(); m > 0; --m) {
    const QuickPattern& c = q.match[m - 1];
    if (!Fits(c, window.At(c.line), nullptr)) {
      if (trace != nullptr) trace->HeaderMissed(line, k, static_cast<int>(m - 1), window.At(c.line));
      return false;
    }
  }
  return true;
}

bool MailCutter::ApplyPrompts(PromptTable& table, int header, int64_t line, PString& line0, MailSink& sink,
                              CutTrace* trace) {
  const std::vector<QuickPrompt>& prompts = table.prompts;
  if (prompts.empty()) return false;
  // Only the index's candidates can fit; a trace hears of the others too.
  std::vector<uint32_t>& candidates = prompt_candidates_;
  table.index.Candidates(line0.view(), candidates);
  if (candidates.empty() && trace == nullptr) return false;
  bool ended_set_aside = false;
  PString result;
  size_t next = 0;  // the first candidate not yet passed
  for (size_t i = 0; i < prompts.size(); ++i) {
    const bool candidate = next < candidates.size() && candidates[next] == i;
    if (candidate) ++next;
    const QuickPrompt& p = prompts[i];
    if (!candidate || !Fits(p.p, line0, &result)) {
      if (trace != nullptr) trace->PromptMissed(line, header, i, line0);
      if (trace == nullptr && next == candidates.size()) break;
      continue;
    }
    if (trace != nullptr) trace->PromptFits(line, header, i, open_ != Open::kNone);
    if (open_ != Open::kNone) {
      ended_set_aside = open_ == Open::kSetAside;
      open_ = Open::kNone;
      sink.MailEnds(line, MailEnd::kPrompt);
    }
    if (p.mode == 1) {
      // The later prompts see the new line: their candidates are its own.
      line0 = result;
      table.index.Candidates(line0.view(), candidates);
      next = static_cast<size_t>(std::upper_bound(candidates.begin(), candidates.end(), i) - candidates.begin());
    }
    if (trace == nullptr && next == candidates.size()) break;
  }
  return ended_set_aside;
}

int64_t MailCutter::Cut(LineReader& reader, MailSink& sink, CutTrace* trace) {
  open_ = Open::kNone;
  current_header_ = -1;
  int index = 0;  // of line 0 in the open mail
  PString as_it_stood;  // line 0 before a prompt of mode 1 replaced it
  LineWindow window(reader);
  int64_t line_index = 0;  // of line 0 in the capture, from 0
  for (; window.Next(); ++line_index) {
    sink.LineBegins();
    const int64_t line = line_index + 1;
    const bool in_capture = line_index < window.LinesRead();
    PString& line0 = window.Current();
    if (open_ == Open::kSetAside) as_it_stood = line0;

    bool ended_set_aside = ApplyPrompts(global_prompts_, -1, line, line0, sink, trace);
    if (current_header_ >= 0) {
      ended_set_aside |= ApplyPrompts(header_prompts_[static_cast<size_t>(current_header_)], current_header_, line,
                                      line0, sink, trace);
    }

    // The first definition that fits wins; only the index's candidates can.
    // A trace hears of the others too, in table order.
    bool header = false;
    size_t k = 0;  // the definitions before k are tried or told of
    auto ruled_out_up_to = [&](size_t end) {
      for (; trace != nullptr && k < end; ++k) trace->HeaderMissed(line, k, -1, window.At(headers_[k].id.line));
      k = end;
    };
    for (uint32_t candidate : ids_.Candidates(window)) {
      ruled_out_up_to(candidate);
      ++k;
      if (!Recognise(candidate, window, line, trace)) continue;

      const size_t found = candidate;
      if (open_ != Open::kNone) {
        open_ = Open::kNone;
        sink.MailEnds(line, MailEnd::kNextMail);
      }
      const HeaderDefinition& h = *headers_[found].h;
      MailStart mail;
      mail.line = line;
      mail.header = found;
      mail.definition = &h;
      mail.board = scanner_.Scan(window.At(h.BoardLine).view(), h.BoardPattern.view());
      mail.title = scanner_.Scan(window.At(h.TitleLine).view(), h.TitlePattern.view());
      mail.call = scanner_.Scan(window.At(h.SenderLine).view(), h.SenderPattern.view());
      mail.date = scanner_.Scan(window.At(h.DateLine).view(), h.DatePattern.view());
      current_header_ = static_cast<int>(found);
      index = 0;
      open_ = sink.MailBegins(mail) == MailRoute::kSetAside ? Open::kSetAside : Open::kBoard;
      header = true;
      break;
    }
    if (!header) ruled_out_up_to(headers_.size());
    if (ended_set_aside && !header && in_capture) sink.SetAsidePromptLine(as_it_stood);

    if (open_ == Open::kBoard || (open_ == Open::kSetAside && in_capture)) {
      sink.MailLine(line0, index);
      ++index;
    }
  }
  if (open_ != Open::kNone) {
    open_ = Open::kNone;
    sink.MailEnds(line_index + 1, MailEnd::kEndOfFile);
  }
  return window.LinesRead();
}

}  // namespace velk
