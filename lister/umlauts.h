// Umlaut conversion: rewrites a file in place from one of four character
// sets into another, byte by byte, for the seven characters
// ä ö ü Ä Ö Ü ß.  Every other byte, and the file's length, stay.
//
// The sets, in the order of the dialog's lists (hot keys "I78S"):
//   1 "IBM"        code page 437           84 94 81 8E 99 9A E1
//   2 "7 Bit"      German 7-bit { | } [ \ ] ~   7B 7C 7D 5B 5C 5D 7E
//   3 "ISO 8 Bit"  ISO 8859-1              E4 F6 FC C4 D6 DC DF
//   4 "Atari ST"   as IBM but ß            84 94 81 8E 99 9A 9E
//
// The file is converted in blocks of 2048 bytes: each block is read, its
// bytes translated, and written back over itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/pstring.h"
#include "ui/ui_kit.h"

namespace velk {

/// Bytes read and written back per step.
inline constexpr size_t kUmlautBlockBytes = 2048;
inline constexpr int kCharacterSetCount = 4;
/// Hot keys of the character set lists, item 1 first.
inline constexpr std::string_view kCharacterSetHotKeys = "I78S";

struct CharacterSet {
  PString name;   // 40
  char hot_key;
  PString codes;  // exactly seven: the codes of ä ö ü Ä Ö Ü ß
};

/// The four sets, entry 1 at index 0.
const std::array<CharacterSet, kCharacterSetCount>& CharacterSets();

/// Translates n bytes in place from set `source` to set `target` (1-based
/// set numbers): for each byte, for the seven characters in order, a byte
/// whose current value is the source set's code becomes the target set's.
void TranslateUmlauts(uint8_t* bytes, size_t n, int source, int target);

/// Converts the file in place, block by block; gives the sizes of the
/// blocks read (the last pass, which reads nothing, is not listed).  A file
/// that cannot be opened for reading and writing, or a read or write
/// error, ends the program with a run-time error.
std::vector<size_t> ConvertFileUmlauts(const FileSystem& fs, std::string_view path, int source,
                                       int target);

/// The conversion dialog for the file path: source set, target set, the
/// question "Start Konvertierung?", and the conversion on "Ja".  The screen
/// is as it was afterwards.
void ConvertUmlauts(UiKit& ui, const FileSystem& fs, const PString& path);

}  // namespace velk
