// Fuzzes the text lister: any bytes as the message file it shows, the line
// and the search term it starts at, and the keys the user presses (scrolls,
// sideways shifts, searches with typed terms, the key help, the terminal
// resized).  After Esc the lister must have held the file's lines by the
// line reader's rule (at most 2000), its view inside the text, the file
// untouched (but for the umlauts its conversion, K, changes), its lines'
// heap given back, every window it opened closed and, when the terminal
// kept its size, the screen as it was before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_world.h"
#include "lister/lister.h"
#include "lister/umlauts.h"
#include "terminal/keys.h"
#include "text/line_reader.h"

namespace {

using velk::fuzz::Installation;

// Input layout: [key count][term length (low 3 bits), flags][start offset,
// 2 bytes LE] keys term file bytes.
constexpr uint8_t kSmallHeap = 0x08;  // the heap runs short while the lines load

const std::vector<int> kListerKeys = {
    velk::key::kDown, velk::key::kUp,   velk::key::kPgDn, velk::key::kPgUp,
    velk::key::kHome, velk::key::kEnd,  velk::key::kRight, velk::key::kLeft,
    velk::key::kF1,   'F',              'f',               'S',
    'K',              velk::key::kEnter, velk::key::kEsc, velk::key::kBackspace,
    'a',              'Z',              ' ',               '\x84',
    '#',              velk::fuzz::kResizeSmall, velk::fuzz::kResizeLarge, velk::fuzz::kResizeHuge,
    velk::fuzz::kResizeTiny, velk::key::kDown, velk::key::kDown, velk::key::kPgDn,
};

// The lines the line reader's rule gives the bytes, counted up to limit;
// an empty file shows one empty line.
int LinesOf(std::string_view bytes, int limit) {
  velk::MemorySource src(bytes);
  velk::LineReader reader(src);
  velk::PString line;
  int n = 0;
  while (!reader.Eof() && n < limit) {
    reader.ReadTextLine(line);
    ++n;
  }
  return std::max(n, 1);
}

// Whether the byte is one of the seven umlaut codes of any character set.
bool IsUmlaut(char c) {
  for (const velk::CharacterSet& set : velk::CharacterSets()) {
    if (set.codes.view().find(c) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::string_view rest = velk::fuzz::Bytes(data + 4, size - 4);
  const std::vector<int> keys = velk::fuzz::TakeKeys(rest, data[0], kListerKeys);
  const size_t term_size = std::min<size_t>(data[1] & 0x07, rest.size());
  const std::string_view term = rest.substr(0, term_size);
  rest.remove_prefix(term_size);
  const std::string_view file = rest;
  const bool small_heap = (data[1] & kSmallHeap) != 0;
  const bool resized = std::any_of(keys.begin(), keys.end(), [](int k) { return k < 0; });

  Installation inst(keys, true, small_heap ? 20000 + int64_t{data[3]} * 97 : int64_t{1} << 30);
  const std::string rel = std::string(velk::fuzz::kMailDir) + "/ALLE/ALLE.001";
  inst.box.File(rel, file);
  if (!inst.ReadConfiguration()) return 0;
  inst.config.settings.Quit = false;  // a terminal: the notices wait for a key

  const int64_t free_before = inst.heap.FreeBytes();
  const size_t depth_before = inst.ui.windows.Depth();
  const std::vector<velk::Cell> screen_before = inst.ui.screen.Cells();
  velk::ListerStart start;
  start.offset = data[2] | int64_t{data[3]} << 8;
  start.term = velk::PString(term);
  int count = 0, top = 0, column = 0, max_top = 0;
  const velk::fuzz::RunEnd end = velk::fuzz::Run([&] {
    velk::Lister lister(inst.ui, inst.fs);
    lister.RunLister(velk::PString(velk::fuzz::kGenPath) + "ALLE\\ALLE.001", start);
    count = lister.count();
    top = lister.top();
    column = lister.column();
    max_top = lister.MaxTop();
  });
  FUZZ_CHECK(!end.ended);  // the file is there and readable: nothing ends the program
  velk::fuzz::CheckNothingOutside(inst.box);
  // Written only by the umlaut conversion (K): the length and every byte
  // that is no umlaut of one of the sets stay.
  const std::string after = inst.box.Read(rel);
  if (std::find(keys.begin(), keys.end(), 'K') == keys.end()) {
    FUZZ_CHECK(after == file);
  } else {
    FUZZ_CHECK(after.size() == file.size());
    for (size_t i = 0; i < file.size(); ++i) {
      if (after[i] != file[i]) FUZZ_CHECK(IsUmlaut(after[i]) && IsUmlaut(file[i]));
    }
  }
  FUZZ_CHECK(inst.heap.FreeBytes() == free_before);
  FUZZ_CHECK(inst.ui.windows.Depth() == depth_before);
  if (!resized) FUZZ_CHECK(inst.ui.screen.Cells() == screen_before);

  FUZZ_CHECK(count >= 0 && count <= velk::kListerMaxLines);
  if (!small_heap) FUZZ_CHECK(count == LinesOf(file, velk::kListerMaxLines));
  if (small_heap) FUZZ_CHECK(count <= LinesOf(file, velk::kListerMaxLines));
  FUZZ_CHECK(top >= 0 && top <= std::max(max_top, 0));
  FUZZ_CHECK(column >= 1 && column <= velk::kListerMaxColumn);
  return 0;
}
