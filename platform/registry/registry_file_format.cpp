/*
 * Turns a key tree into text and back. Encoding walks the tree depth first and prints a key's
 * line, its values and then its subkeys. Decoding goes line by line: a fresh cursor consumes the
 * line from the left, and a reader that fails stores the reason, which is reported with the line
 * number. A key line selects the node that the following value lines add to, so the order of lines
 * carries meaning. Both directions use the same table of text types, so a type written by name is
 * read back as the same number.
 */
#include "registry_file_format.h"

#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace reg::detail {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

struct TextKind {
    std::uint32_t type;
    std::string_view name;
};
constexpr TextKind kTextKinds[] = {{REG_SZ, "sz"}, {REG_EXPAND_SZ, "expand_sz"}, {REG_MULTI_SZ, "multi_sz"}};

void appendHexByte(std::string& out, unsigned char byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

void appendQuoted(std::string& out, std::string_view bytes)
{
    out += '"';
    for (const unsigned char byte : bytes) {
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            // A newline becomes \x0a, so no name or string can break the rule of one entry per
            // line on which the decoder splits the text.
            out += "\\x";
            appendHexByte(out, byte);
        } else {
            out += char(byte);
        }
    }
    out += '"';
}

// Little-endian data shown as a number, most significant digit first.
void appendNumber(std::string& out, std::string_view littleEndian)
{
    // The bytes 20 03 00 00 come out as 00000320.
    for (auto byte = littleEndian.rbegin(); byte != littleEndian.rend(); ++byte)
        appendHexByte(out, static_cast<unsigned char>(*byte));
}

void appendData(std::string& out, const Value& value)
{
    const std::string_view data = value.data;
    for (const auto& kind : kTextKinds) {
        // The named form drops the last byte and the reader adds a zero back, so it fits only data
        // that ends in zero. A REG_SZ holding just "ab" is written as hex(1):6162 instead.
        if (kind.type == value.type && !data.empty() && data.back() == '\0') {
            out += kind.name;
            out += ':';
            appendQuoted(out, data.substr(0, data.size() - 1));
            return;
        }
    }
    // The reader insists on 8 digits for dword and 16 for qword, so a REG_DWORD of 3 bytes must
    // take the hex form below.
    if (value.type == REG_DWORD && data.size() == 4) {
        out += "dword:";
        appendNumber(out, data);
    } else if (value.type == REG_QWORD && data.size() == 8) {
        out += "qword:";
        appendNumber(out, data);
    } else {
        out += "hex(" + std::to_string(value.type) + "):";
        for (const unsigned char byte : data)
            appendHexByte(out, byte);
    }
}

void appendKey(std::string& out, const KeyNode& node, const std::string& path)
{
    // The root has the empty path and gets its line, [""], only when it holds values. Other keys
    // are written even without values, or an empty key would vanish on the next load.
    if (!path.empty() || !node.values.empty()) {
        out += "\n[";
        appendQuoted(out, path);
        out += "]\n";
        for (const auto& entry : node.values) {
            appendQuoted(out, entry.name);
            out += '=';
            appendData(out, entry.value);
            out += '\n';
        }
    }
    // The folded map key decides only the order of the children; the path is built from the
    // spelling kept in each child.
    for (const auto& [folded, child] : node.subkeys)
        appendKey(out, *child, path.empty() ? child->name : path + '\\' + child->name);
}

// Returns -1 for anything but a hex digit, which callers must rule out before shifting the result.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads one line from left to right; every reader returns false (leaving the
// reason in the cursor) when the text does not match.
class LineCursor {
public:
    // Keeps a view, so the line must outlive the cursor and the words taken from it.
    explicit LineCursor(std::string_view line) : rest_(line) { }

    const std::string& reason() const { return reason_; }

    bool fail(std::string reason)
    {
        reason_ = std::move(reason);
        return false;
    }

    bool literal(std::string_view expected, std::string_view what)
    {
        if (!rest_.starts_with(expected))
            return fail("expected " + std::string(what));
        rest_.remove_prefix(expected.size());
        return true;
    }

    bool end() { return rest_.empty() || fail("unexpected text after the end of the entry"); }

    // Consumes both quotes and undoes the escapes. On failure out may hold the part read so far.
    bool quoted(std::string& out)
    {
        if (!literal("\"", "a quoted text"))
            return false;
        out.clear();
        while (!rest_.empty()) {
            const char c = take();
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
            } else if (!escape(out)) {
                return false;
            }
        }
        return fail("quoted text without its closing quote");
    }

    bool word(std::string_view& out)
    {
        // Stops before the ':' or '(' and leaves it to the caller: "hex(3):ff" gives "hex" and
        // leaves "(3):ff". With neither present the whole rest is taken.
        const auto length = rest_.find_first_of(":(");
        out = rest_.substr(0, length);
        rest_.remove_prefix(out.size());
        return !out.empty() || fail("expected a value type");
    }

    bool decimal(std::uint32_t& out)
    {
        const auto [next, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), out);
        // from_chars reports an error for a missing number and for one that does not fit 32 bits;
        // it stops at the first non-digit, here normally the ')'.
        if (error != std::errc() || next == rest_.data())
            return fail("expected a type number");
        rest_.remove_prefix(std::size_t(next - rest_.data()));
        return true;
    }

    // The rest of the line as pairs of hex digits.
    bool hexBytes(std::string& out)
    {
        // An even length keeps rest_[i + 1] in range below. An empty rest is valid and gives empty
        // data, as in "hex(3):".
        if (rest_.size() % 2 != 0)
            return fail("odd number of hex digits");
        out.clear();
        for (std::size_t i = 0; i < rest_.size(); i += 2) {
            const int high = hexValue(rest_[i]);
            const int low = hexValue(rest_[i + 1]);
            if (high < 0 || low < 0)
                return fail("bad hex digit");
            out += char(high << 4 | low);
        }
        rest_ = {};
        return true;
    }

    // Exactly 2 * size hex digits, most significant first, stored little-endian.
    bool number(std::size_t size, std::string& out)
    {
        // Measures the whole rest of the line, so trailing text is refused here as well and the
        // caller need not call end().
        if (rest_.size() != 2 * size)
            return fail("expected " + std::to_string(2 * size) + " hex digits");
        std::string bigEndian;
        if (!hexBytes(bigEndian))
            return false;
        // "00000320" is read as 00 00 03 20 and reversed to 20 03 00 00.
        out.assign(bigEndian.rbegin(), bigEndian.rend());
        return true;
    }

private:
    char take()
    {
        const char c = rest_.front();
        rest_.remove_prefix(1);
        return c;
    }

    bool escape(std::string& out)
    {
        if (rest_.empty())
            return fail("quoted text without its closing quote");
        const char c = take();
        if (c == '"' || c == '\\') {
            out += c;
            return true;
        }
        // The length test comes before the digit tests so that a line ending in "\x4" is refused
        // without reading past its end.
        if (c != 'x' || rest_.size() < 2 || hexValue(rest_[0]) < 0 || hexValue(rest_[1]) < 0)
            return fail("bad escape in quoted text");
        out += char(hexValue(rest_[0]) << 4 | hexValue(rest_[1]));
        rest_.remove_prefix(2);
        return true;
    }

    std::string_view rest_;
    std::string reason_;
};

bool parseData(LineCursor& cursor, Value& value)
{
    std::string_view kind;
    if (!cursor.word(kind))
        return false;
    for (const auto& textKind : kTextKinds) {
        if (kind == textKind.name) {
            value.type = textKind.type;
            if (!cursor.literal(":", "':'") || !cursor.quoted(value.data))
                return false;
            // Restores the terminator the encoder left out, so sz:"" becomes one zero byte and not
            // empty data.
            value.data += '\0';
            return cursor.end();
        }
    }
    if (kind == "dword" || kind == "qword") {
        value.type = kind == "dword" ? REG_DWORD : REG_QWORD;
        return cursor.literal(":", "':'") && cursor.number(kind == "dword" ? 4 : 8, value.data);
    }
    if (kind == "hex")
        return cursor.literal("(", "'('") && cursor.decimal(value.type) && cursor.literal("):", "'):'") &&
               cursor.hexBytes(value.data);
    return cursor.fail("unknown value type '" + std::string(kind) + "'");
}

bool parseKeyLine(LineCursor& cursor, KeyNode& root, KeyNode*& current)
{
    std::string path;
    if (!cursor.literal("[", "'['") || !cursor.quoted(path) || !cursor.literal("]", "']'") || !cursor.end())
        return false;
    std::vector<std::string_view> components;
    if (!splitPath(path, components))
        return cursor.fail("key path with an empty name");
    // current moves only after the whole line has been accepted. The path "" has no components and
    // selects the root; missing parents are created on the way, and a repeated path leads back to
    // the existing node.
    current = &root;
    for (auto component : components)
        current = &current->ensureSubkey(component);
    return true;
}

// The folded value names seen so far in each key.
using SeenNames = std::unordered_map<const KeyNode*, std::unordered_set<std::string>>;

bool parseValueLine(LineCursor& cursor, KeyNode* current, SeenNames& seen)
{
    std::string name;
    Value value;
    if (!cursor.quoted(name) || !cursor.literal("=", "'='") || !parseData(cursor, value))
        return false;
    if (!current)
        return cursor.fail("value before the first key");
    // Nodes are owned through unique_ptr, so their addresses stay valid as map keys while the tree
    // grows. As the set belongs to the node, "Net" and "NET" clash even when the key's line
    // appears twice in the file.
    if (!seen[current].insert(foldCase(name)).second)
        return cursor.fail("second value with the name \"" + name + "\"");
    // The set has already ruled out a duplicate, so the value is appended without the scan
    // setValue would make.
    current->values.push_back({std::move(name), std::move(value)});
    return true;
}

}  // namespace

std::string encodeRegistry(const KeyNode& root)
{
    std::string out(kRegistryFileHeader);
    out += '\n';
    appendKey(out, root, {});
    return out;
}

bool decodeRegistry(std::string_view text, KeyNode& root, ParseFailure& failure)
{
    KeyNode* current = nullptr;
    SeenNames seen;
    for (std::size_t lineNumber = 1; !text.empty() || lineNumber == 1; ++lineNumber) {
        const auto lineEnd = text.find('\n');
        const auto line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);

        LineCursor cursor(line);
        bool parsed = true;
        if (lineNumber == 1)
            parsed = line == kRegistryFileHeader || cursor.fail("not a registry file: the first line is not \"" +
                                                                std::string(kRegistryFileHeader) + "\"");
        else if (line.starts_with('['))
            parsed = parseKeyLine(cursor, root, current);
        else if (!line.empty())
            parsed = parseValueLine(cursor, current, seen);
        // The root keeps what was added before the bad line, so the caller must discard it.
        if (!parsed) {
            failure = {lineNumber, cursor.reason()};
            return false;
        }
    }
    return true;
}

}  // namespace reg::detail
