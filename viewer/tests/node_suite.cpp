/*
 * Keeps one node process running for a whole test suite: startNode sets up the bus first, each
 * test then points its own engine at the node, and the teardown ends it.
 */
#include "node_suite.h"

namespace dictora::test {

int NodeSuite::nodeNumber_ = -1;
std::unique_ptr<NodeProcess> NodeSuite::node_;

void NodeSuite::startNode(int node, const std::vector<std::string>& options)
{
    setUpBus();
    nodeNumber_ = node;
    node_ = std::make_unique<NodeProcess>(node, options);
}

void NodeSuite::TearDownTestSuite()
{
    node_.reset();
    nodeNumber_ = -1;
}

void EngineOnNode::SetUp()
{
    engine.setNet(kNet);
    engine.setNode(nodeNumber_);
    ASSERT_TRUE(engine.ShowBitrate().known);
}

}  // namespace dictora::test
