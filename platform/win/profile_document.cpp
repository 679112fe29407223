/*
 * Splits INI text into a list of lines, reads and edits keys and sections on that list, and joins
 * it back into bytes. No parsed structure is kept: a call first finds the line ranges of a section
 * from its headers, then parses the lines inside them afresh. Ranges are plain indices into the
 * list, so they hold only until lines are inserted or erased before or within them. Names compare
 * without regard to ASCII case. Across same-named sections a lookup takes the first match, while
 * removals take them all.
 */
#include "profile_document.h"

#include <algorithm>

namespace win::detail {
namespace {

bool isBlank(char c)
{
    // '\n' is left out because parse splits on it; a '\r' that remains in a line counts as blank.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only ASCII letters fold: the bytes are Windows-1252, not the C locale's.
char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    // The size check comes first because std::equal reads as many bytes from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

std::optional<std::string_view> headerName(std::string_view line)
{
    const auto text = trim(line);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    // The last bracket ends the name and text behind it is ignored: "[a]b] ; x" gives "a]b". As
    // the text begins with '[', close is at least 1 and close - 1 cannot wrap; "[]" gives an empty
    // name.
    const auto close = text.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(text.substr(1, close - 1));
}

// Both views point into the parsed line, so an entry is valid only while that line is unchanged.
struct Entry {
    std::string_view key;
    std::optional<std::string_view> value;  // none for a line without '='
};

std::optional<Entry> entryOf(std::string_view line)
{
    const auto text = trim(line);
    // The header test comes before the search for '=', so "[a=b]" is a header and not a key.
    if (text.empty() || text.front() == ';' || headerName(text))
        return std::nullopt;
    // The first '=' splits the line, so "path = a=b" gives the key "path" and the value "a=b".
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return Entry{text, std::nullopt};
    return Entry{trim(text.substr(0, equals)), trim(text.substr(equals + 1))};
}

std::string headerLine(std::string_view section)
{
    return std::string("[").append(section).append("]");
}

std::string entryLine(std::string_view key, std::string_view value)
{
    return std::string(key) + "=" + std::string(value);
}

template <typename Container>
void eraseIndices(Container& lines, std::vector<size_t> indices)
{
    // Sorted from highest to lowest, so an erasure moves only lines whose turn has passed. The
    // indices must be distinct, or a repeated one would erase the line that moved into the gap.
    std::sort(indices.rbegin(), indices.rend());
    for (size_t index : indices)
        lines.erase(lines.begin() + std::ptrdiff_t(index));
}

}  // namespace

ProfileDocument ProfileDocument::parse(std::string_view bytes)
{
    ProfileDocument document;
    while (!bytes.empty()) {
        // Without a last '\n', end is npos and substr takes the rest. A closing '\n' adds no empty
        // line, so "a\r\nb" and "a\r\nb\r\n" both give two lines.
        const auto end = bytes.find('\n');
        auto line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        document.lines_.emplace_back(line);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return document;
}

std::string ProfileDocument::serialize() const
{
    std::string bytes;
    for (const auto& line : lines_)
        bytes.append(line).append("\r\n");
    return bytes;
}

std::vector<ProfileDocument::Range> ProfileDocument::sectionRanges(std::string_view section) const
{
    std::vector<Range> ranges;
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const auto name = headerName(lines_[i]);
        if (!name)
            continue;
        // Any header closes the open range, even one of the same name, so duplicates get ranges of
        // their own. The lines [A], x=1, [B], [a] give 0 to 2 and 3 to 4 for section "a"; the last
        // end is the line count because no header follows.
        if (inside)
            ranges.back().end = i;
        inside = equalNoCase(*name, section);
        if (inside)
            ranges.push_back({i, lines_.size()});
    }
    return ranges;
}

size_t ProfileDocument::insertionPoint(const Range& range) const
{
    size_t point = range.end;
    // Steps back over blank lines at the end, so a new entry joins the section's text and not the
    // gap before the next header. For [A], x=1, an empty line and [B], the range end 3 becomes 2.
    // The header bounds the walk, so an all-blank section gives the line after it.
    while (point > range.header + 1 && trim(lines_[point - 1]).empty())
        --point;
    return point;
}

std::optional<std::string> ProfileDocument::value(std::string_view section, std::string_view key) const
{
    for (const auto& range : sectionRanges(section)) {
        for (size_t i = range.header + 1; i < range.end; ++i) {
            const auto entry = entryOf(lines_[i]);
            if (entry && equalNoCase(entry->key, key))
                return std::string(entry->value.value_or(std::string_view()));
        }
    }
    return std::nullopt;
}

bool ProfileDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto ranges = sectionRanges(section);
    if (ranges.empty()) {
        lines_.push_back(headerLine(section));
        lines_.push_back(entryLine(key, value));
        return true;
    }
    for (const auto& range : ranges) {
        for (size_t i = range.header + 1; i < range.end; ++i) {
            const auto entry = entryOf(lines_[i]);
            if (!entry || !equalNoCase(entry->key, key))
                continue;
            // Stored values are read without outer blanks, so the new one is trimmed to compare: "
            // 1 " against "x=1" is no change. A key without '=' is rewritten even for an empty
            // value.
            if (entry->value && *entry->value == trim(value))
                return false;
            lines_[i] = entryLine(entry->key, value);  // the stored spelling of the key stays
            // Stops at the first match, the same line that value() reads; later duplicates stay as
            // they are.
            return true;
        }
    }
    lines_.insert(lines_.begin() + std::ptrdiff_t(insertionPoint(ranges.front())), entryLine(key, value));
    return true;
}

bool ProfileDocument::removeKey(std::string_view section, std::string_view key)
{
    // Indices are gathered first and erased together, since erasing during the walk would shift
    // the ranges still to come.
    std::vector<size_t> doomed;
    for (const auto& range : sectionRanges(section)) {
        for (size_t i = range.header + 1; i < range.end; ++i) {
            const auto entry = entryOf(lines_[i]);
            if (entry && equalNoCase(entry->key, key))
                doomed.push_back(i);
        }
    }
    eraseIndices(lines_, doomed);
    return !doomed.empty();
}

bool ProfileDocument::removeSection(std::string_view section)
{
    std::vector<size_t> doomed;
    for (const auto& range : sectionRanges(section))
        for (size_t i = range.header; i < range.end; ++i)
            doomed.push_back(i);
    eraseIndices(lines_, doomed);
    return !doomed.empty();
}

void ProfileDocument::replaceSection(std::string_view section, const std::vector<std::string>& lines)
{
    const auto ranges = sectionRanges(section);
    if (ranges.empty()) {
        lines_.push_back(headerLine(section));
        lines_.insert(lines_.end(), lines.begin(), lines.end());
        return;
    }
    // Later duplicates go first so that the first range's indices stay valid.
    std::vector<size_t> doomed;
    for (auto range = ranges.begin() + 1; range != ranges.end(); ++range)
        for (size_t i = range->header; i < range->end; ++i)
            doomed.push_back(i);
    eraseIndices(lines_, doomed);

    const auto& first = ranges.front();
    // Iterators are taken only after the erasures above, which would have invalidated them.
    const auto begin = lines_.begin() + std::ptrdiff_t(first.header + 1);
    // The header and the blank lines that close the section stay; comments and entries between
    // them are replaced.
    const auto end = lines_.begin() + std::ptrdiff_t(insertionPoint(first));
    lines_.insert(lines_.erase(begin, end), lines.begin(), lines.end());
}

std::vector<std::string> ProfileDocument::sectionLines(std::string_view section) const
{
    std::vector<std::string> result;
    for (const auto& range : sectionRanges(section)) {
        for (size_t i = range.header + 1; i < range.end; ++i) {
            const auto entry = entryOf(lines_[i]);
            if (!entry)
                continue;
            // Rebuilt from the parsed parts, so " x = 1 " comes out as "x=1".
            result.push_back(entry->value ? entryLine(entry->key, *entry->value) : std::string(entry->key));
        }
    }
    return result;
}

std::vector<std::string> ProfileDocument::sectionNames() const
{
    std::vector<std::string> names;
    for (const auto& line : lines_) {
        const auto name = headerName(line);
        if (!name)
            continue;
        // Names that differ only in ASCII case count once, in the spelling and place of the first.
        const bool known =
            std::any_of(names.begin(), names.end(), [&](const std::string& seen) { return equalNoCase(seen, *name); });
        if (!known)
            names.emplace_back(*name);
    }
    return names;
}

}  // namespace win::detail
