/*
 * Reads identifier texts from a separated text file and answers lookups from two stores: an array
 * indexed directly for identifiers up to 2047, and a hash table for 29-bit ones. Load clears the
 * old contents, then takes lines through readLine, splitFields and flagIsSet to store, which files
 * the text. Lookup reaches the same stores through find and returns pointers into them, so texts
 * handed out earlier do not outlive a Clear, a new Load or the map.
 */
#include "processing/id_description_map.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace processing {

namespace {

constexpr std::size_t kLineLimit = 4998;
constexpr std::uint32_t kLargestId = 0x1FFFFFFF;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// An empty or blank field, "0" and "false" in any letter case mean not set; "1", "true" or even
// "no" count as set.
bool flagIsSet(const std::string& field)
{
    const bool blank = std::all_of(field.begin(), field.end(), [](char c) { return c == ' '; });
    if (blank)
        return false;
    const std::string lower = lowerCase(field);
    return lower != "0" && lower != "false";
}

std::vector<std::string> splitFields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Stops after three separators so that the description keeps later ones: with ';', "5;0;0;a;b"
    // gives "5", "0", "0" and "a;b".
    while (fields.size() < 3) {
        const std::size_t end = line.find(separator, start);
        if (end == std::string::npos)
            break;
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// One line of at most kLineLimit characters, without its line end.
bool readLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n')
            break;
        // Characters past the limit are still read but dropped, so that the next call starts at
        // the next line.
        if (line.size() < kLineLimit)
            line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A blank line returns true, and a last line without a line end is still delivered.
    return c != EOF || !line.empty();
}

}  // namespace

CIdDescriptionMap::CIdDescriptionMap() = default;

CIdDescriptionMap::~CIdDescriptionMap()
{
    Clear();
}

void CIdDescriptionMap::releaseTexts(void* texts)
{
    // The table holds untyped pointers; this matches the new Texts in store.
    delete static_cast<Texts*>(texts);
}

void CIdDescriptionMap::Clear()
{
    standard_.fill(Texts{});
    if (hash_)
        DestroyIdHashTable(std::move(hash_), releaseTexts);
    loaded_ = false;
    hashUsed_ = false;
}

bool CIdDescriptionMap::Load(const std::string& path, char separator)
{
    Clear();
    if (path.empty()) {
        path_ = "<none>";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        path_ = "<error open file> " + path;
        return false;
    }
    path_ = path;
    std::string line;
    readLine(file, line);  // the title line
    while (readLine(file, line)) {
        const std::vector<std::string> fields = splitFields(line, separator);
        if (fields.size() < 4 || fields[3].empty())
            continue;
        char* end = nullptr;
        // Base 0 takes decimal, 0x hexadecimal and octal with a leading zero: "0x10" is 16, "010"
        // is 8.
        const long long id = std::strtoll(fields[0].c_str(), &end, 0);
        if (end == fields[0].c_str() || id < 0 || id > kLargestId)
            continue;
        loaded_ |= store(static_cast<std::uint32_t>(id), flagIsSet(fields[1]), flagIsSet(fields[2]), fields[3]);
    }
    std::fclose(file);
    return loaded_;
}

bool CIdDescriptionMap::store(std::uint32_t id, bool ext29, bool remote, const std::string& description)
{
    Texts* texts = nullptr;
    // The array ends at 2047, so larger identifiers go to the table even without the 29-bit flag;
    // find looks there only when ext29 is true.
    if (id > 2047 || ext29) {
        if (!hash_)
            hash_ = CreateIdHashTable(0, kIdHashUnlimited);
        if (!hash_)
            return false;
        texts = static_cast<Texts*>(FindOrCreateIdHashEntry(
            *hash_, id, [](void*) -> void* { return new Texts; }, nullptr));
        if (!texts)
            return false;
        hashUsed_ = true;
    } else {
        texts = &standard_[id];
    }
    std::string& text = remote ? texts->remote : texts->data;
    bool& present = remote ? texts->hasRemote : texts->hasData;
    if (present)
        return false;  // the first description of an identifier wins
    text = description;
    present = true;
    return true;
}

const CIdDescriptionMap::Texts* CIdDescriptionMap::find(std::uint32_t id, bool ext29) const
{
    if (ext29)
        return hash_ ? static_cast<const Texts*>(FindIdHashEntry(*hash_, id)) : nullptr;
    return id <= 2047 ? &standard_[id] : nullptr;
}

const char* CIdDescriptionMap::Lookup(std::uint32_t id, bool ext29, bool remote, bool event) const
{
    if (event)
        return (id & kLargestId) > 3 ? "<Event Message>" : "<VYLAN Event>";
    if (!loaded_)
        return "";
    const Texts* texts = find(id & kLargestId, ext29);
    if (!texts)
        return "";
    // A remote frame without its own text falls through to the data text, but not the reverse.
    if (remote && texts->hasRemote)
        return texts->remote.c_str();
    return texts->hasData ? texts->data.c_str() : "";
}

}  // namespace processing
