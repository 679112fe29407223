/*
 * Turns the file version fixed at build time into a major and minor pair, parsed once and then
 * handed out as a copy.
 */
#include "shell/program_version.h"

#include <algorithm>
#include <cstdio>

#ifndef LUMORA_FILE_VERSION
#error "LUMORA_FILE_VERSION must name the program's file version"
#endif

ProgramVersion ParseFileVersion(const std::string& fileVersion)
{
    std::string text;
    for (char c : fileVersion)
        if (c != ' ')
            text.push_back(c == ',' ? '.' : c);
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%1u.%1u.%1u.%1u", &a, &b, &c, &d) < 1)
        return {};
    return {a, b * 10 + c};
}

const char* FileVersionText()
{
    return LUMORA_FILE_VERSION;
}

ProgramVersion GetProgramVersion()
{
    static const ProgramVersion version = ParseFileVersion(FileVersionText());
    return version;
}
