#pragma once

#include "bus_fixture.h"
#include "dictora/viewer_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dictora::test {

// A test suite over one node of our own, started once for the whole suite:
// its SetUpTestSuite calls startNode.
class NodeSuite : public ::testing::Test {
protected:
    static void startNode(int node, const std::vector<std::string>& options = {});
    static void TearDownTestSuite();

    static int nodeNumber_;
    static std::unique_ptr<NodeProcess> node_;
};

// The same, with an engine on net 42 and the node for each test.
class EngineOnNode : public NodeSuite {
protected:
    void SetUp() override;

    ViewerEngine engine;
};

}  // namespace dictora::test
