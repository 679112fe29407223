#pragma once

#include "registry/registry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// Every test starts from empty registry files of its own test process.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(reg::registryFile(reg::Root::Machine));
        std::filesystem::remove(reg::registryFile(reg::Root::CurrentUser));
    }

    static std::string readBytes(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static void writeBytes(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Puts an identical copy of the file in its place, so that the next
    // access parses it again instead of using what this process remembers.
    static void replaceWithCopy(const std::filesystem::path& file)
    {
        const auto copy = file.string() + ".copy";
        writeBytes(copy, readBytes(file));
        std::filesystem::rename(copy, file);
    }

    static reg::Key createKey(reg::Root root, std::string_view path)
    {
        auto key = reg::Key::create(root, path);
        EXPECT_TRUE(key.ok()) << key.message;
        return key.value;
    }
};
