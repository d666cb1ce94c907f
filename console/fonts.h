#pragma once

namespace kvt {

// Maps the console's Song face ("宋体"/SimSun) to an installed Simplified Chinese Song face where
// SimSun itself is missing; without it fontconfig picks Japanese glyph forms for Han characters.
void InstallFontSubstitutes();

}  // namespace kvt
