#pragma once

#include <cstring>

namespace dbc_detail {

inline bool StartsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// A keyword line may be indented by any blanks and tabs.
inline char* SkipIndent(char* line)
{
    return line + std::strspn(line, " \t");
}
inline bool IsKeywordLine(char* line, const char* keyword)
{
    return StartsWith(SkipIndent(line), keyword);
}

// Splits a line in place, like strtok_r: runs of delimiters separate tokens
// and each token is terminated where its delimiter was. The delimiters may
// change from one token to the next.
class Tokenizer {
public:
    explicit Tokenizer(char* text) : next_(text) { }

    // The next token, or null when only delimiters are left.
    char* next(const char* delimiters)
    {
        char* start = next_ + std::strspn(next_, delimiters);
        if (*start == '\0') {
            next_ = start;
            return nullptr;
        }
        char* end = start + std::strcspn(start, delimiters);
        next_ = *end ? end + 1 : end;
        *end = '\0';
        return start;
    }

    // The text after the last token and its delimiter.
    char* rest() const { return next_; }

private:
    char* next_;
};

}  // namespace dbc_detail
