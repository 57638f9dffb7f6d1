// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brennik {

// The pieces of what a check of the control file tells about a line.

// Of the candidates, the one a word was most likely meant to be, without
// regard to case: the word itself, or one with a slip of typing (a letter
// missing, added, wrong, or two swapped) for every three letters at most.
// Nothing when none is that near.
std::optional<std::string_view> nearestWord(std::string_view word, std::span<const std::string_view> candidates);

// " (did you mean X?)" with the nearest candidate, or nothing.
std::string didYouMean(std::string_view word, std::span<const std::string_view> candidates);

// Text from the control file, in double quotes, each control byte as "?".
std::string quoted(std::string_view text);

// Code page 437 text as a bulletin shows it, in UTF-8, in double quotes.
std::string quotedAsShown(std::string_view cp437Text);

// A character as it was written in UTF-8, with its number: "€" (U+20AC);
// a control character, or one that turns or hides the text around it, by
// its number alone.
std::string characterName(char32_t character, std::string_view asWritten);

// "line 3", "lines 3 and 5", "lines 3, 5 and 7".
std::string lineList(std::span<const std::uint32_t> lines);

// A line that no keyword takes, by its first word: a keyword with nothing
// behind it, or a word that is no keyword, with the one it may have meant.
std::string unknownLineNote(std::string_view text, std::span<const std::string_view> keywords);

// A colour token read as the number given: what is wrong with it, when it is
// no number, or a number above the highest colour of its role.
std::optional<std::string> colourNote(std::string_view token, std::uint16_t number, unsigned highest, bool background);

// A number written in decimal or, after "0x", in hexadecimal, up to 255,
// and nothing else.
std::optional<unsigned> privilegeNumber(std::string_view token);

// Text read as UTF-8 that has something without a code page 437 form, or
// bytes that are not UTF-8: the first of them and how many more.
std::optional<std::string> unshownNote(std::string_view text);

// Text that is UTF-8 and more than ASCII: what a title in code page 437
// looks like when an editor of today wrote it.
bool looksLikeUtf8(std::string_view text);

}  // namespace brennik
