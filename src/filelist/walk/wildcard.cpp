/*
 * Matches file names against "*" and "?" wildcards, without regard to case. Both texts are decoded
 * from UTF-8 to code points so "?" stands for one character. Letters are folded for comparison.
 * When the plain match fails, a pattern ending in ".*" is retried without it. A pattern ending in
 * "." is retried without the dot, but only for names that contain no dot.
 */
#include "filelist/walk/wildcard.h"

#include <string>

namespace brindlemark::filelist {
namespace {

// Decodes UTF-8 into code points; a stray byte stands for itself so nothing is lost.
std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Standard UTF-8 lead bytes: below 0x80 is one byte, 110xxxxx starts two, 1110xxxx three
        // and 11110xxx four. Anything else is a stray byte.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For "é" (C3 A9): C3 & 1F = 3, then (3 << 6)
        // | 0x29 = 0xE9.
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Case folding for the letters file names commonly use: ASCII, Latin-1, Greek and Cyrillic.
char32_t fold(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    // Each range is shifted onto its lowercase partners; for example É (0xC9) becomes é (0xE9).
    // The excluded points, such as the multiplication sign 0xD7, have no lowercase letter at that
    // offset.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Classic greedy matcher with one backtrack point for the last "*": linear in practice and
// never exponential, whatever the number of stars.
bool matchPlain(const std::u32string& pattern, const std::u32string& name) {
    std::size_t p = 0, n = 0;
    std::size_t starPattern = std::u32string::npos, starName = 0;
    // Matching "*.xls" against "a.xls": the star is recorded, "." fails against "a", and the star
    // then absorbs "a", after which ".xls" matches letter by letter.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == U'?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::u32string::npos) {
            // On a mismatch the last star takes one more character of the name, and matching
            // resumes just after that star.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern can match nothing, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesWildcard(std::string_view patternText, std::string_view nameText) {
    const std::u32string pattern = decode(patternText);
    const std::u32string name = decode(nameText);
    if (matchPlain(pattern, name)) return true;

    const bool endsWithDotStar =
        pattern.size() >= 2 && pattern[pattern.size() - 2] == U'.' && pattern.back() == U'*';
    // "*.*" plainly needs a dot, so for "README" it fails and is retried as "*", which matches.
    if (endsWithDotStar) return matchPlain(pattern.substr(0, pattern.size() - 2), name);

    const bool endsWithDot = !pattern.empty() && pattern.back() == U'.';
    // A pattern "name." matches "name" but not "name.txt", because the retry happens only when the
    // name has no dot.
    if (endsWithDot && name.find(U'.') == std::u32string::npos)
        return matchPlain(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

} // namespace brindlemark::filelist
