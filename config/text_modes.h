// The text modes the screen can be set to, as VELK.CFG's RESOLOUTION and
// the command line's /LOWRES and /HIGHRES choose them.
#pragma once

namespace velk {

constexpr int kModeColor80 = 3;    // 80 x 25 colour text
constexpr int kModeHighRes = 259;  // 80 x 50 (or 43) colour text
constexpr int kModeAuto = 0x7FFF;  // the terminal's own size, at least 80 x 24

}  // namespace velk
