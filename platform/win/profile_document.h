#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::detail {

// The lines of one INI file, edited in place so that everything a caller
// does not touch (comments, blank lines, other sections, odd lines) is
// written back byte for byte. Same-named sections act as one section.
class ProfileDocument {
public:
    static ProfileDocument parse(std::string_view bytes);
    std::string serialize() const;  // CR LF after every line

    // The raw value text (blanks around it dropped), if the key exists.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Each return whether the document changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);
    void replaceSection(std::string_view section, const std::vector<std::string>& lines);

    std::vector<std::string> sectionLines(std::string_view section) const;
    std::vector<std::string> sectionNames() const;

private:
    struct Range {
        size_t header;  // index of the "[name]" line
        size_t end;  // one past the section's last line
    };
    std::vector<Range> sectionRanges(std::string_view section) const;
    size_t insertionPoint(const Range& range) const;

    std::vector<std::string> lines_;
};

}  // namespace win::detail
