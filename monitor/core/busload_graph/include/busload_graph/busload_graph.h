#pragma once

#include "busload_graph/sample_sink.h"
#include "widgets/graph_ctrl.h"

#include <array>
#include <cstdint>
#include <mutex>

class CGraphOptionsDlg;

// The main window's strip chart of bus load and frame rates. The statistics
// engine adds samples from its poll thread into a ring; the GUI thread
// takes them out by a queued call and draws them.
class CBusLoadGraph : public CGraphCtrl, public GraphSampleSink {
    Q_OBJECT

public:
    static constexpr int kRingSize = 256;

    explicit CBusLoadGraph(QWidget* parent = nullptr);
    ~CBusLoadGraph() override;

    // Any thread.
    void AddSample(const GraphSampleInput& input) override;
    // Per curve 0 hidden, 1 a line, 2 bars.
    void SetCurveModes(std::int32_t m0, std::int32_t m1, std::int32_t m2, std::int32_t m3);
    // Drops the queued samples and those drawn.
    void Empty();
    // The options popup at a position of the chart, told the frame rate
    // that makes 100 per cent.
    void ShowOptions(const QPoint& position);
    // Samples queued for the GUI thread.
    int Pending();

private:
    void takeSamples();

    std::mutex lock_;
    std::array<std::array<std::int32_t, 4>, kRingSize> ring_{};
    std::uint8_t write_ = 0;
    std::uint8_t read_ = 0;
    std::int32_t countdown_ = 0;
    std::int32_t maxFps_ = 0;
    CGraphOptionsDlg* options_ = nullptr;
};
