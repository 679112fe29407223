#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Project files written the way the plotter writes them, for tests.
struct RowSpec {
    std::string name = "curve";
    std::string id = "0x123";
    bool id29 = false;
    int pos = 1;
    int dataType = 3;
    std::string mask;
    int byteOrder = 0;
    std::string scale = "1";
    std::string offset = "0";
    std::string unit;
    std::string net = "42: x";
    std::string baud = "2";
    std::string baudName;
};

std::filesystem::path writeProject(const std::filesystem::path& folder, const std::vector<RowSpec>& rows);
