// The product API opened on a model whose transport is the simulated
// car-audio processor, and marked connected without the read-back.
#ifndef TESTS_SONARITH_PRODUCT_CAR_AUDIO_TDSP_FIXTURE_H
#define TESTS_SONARITH_PRODUCT_CAR_AUDIO_TDSP_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/flow_runtime.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/internal/tdsp_test_seam.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "support/reply_timeout.h"

class TdspFixture : public ::testing::Test {
protected:
    void SetUp() override { openModel("QVB540"); }

    void TearDown() override { closeModel(); }

    void openModel(const std::string& model, bool connected = true,
                   int timeoutMs = testsupport::kReplyTimeoutMs) {
        closeModel();
        car = std::make_unique<sim::CarAudio>(model);
        tRuntimeCfg cfg{&sim::CarAudio::send, car.get(), timeoutMs};
        ASSERT_EQ(tdsp_open(model.c_str(), 3, &cfg), 0);
        rvk_log_set_level(1);  // the traces of every call drown the test output
        car->processor().setDeliver([](const uint8_t* d, int n) { tdsp_com_send_data(d, n); });
        tdsp_test_set_connected(connected ? 1 : 0);
        tdsp_set_settle_ms(1);  // the processor here needs no time to settle
    }

    void closeModel() {
        if (!car)
            return;
        car->processor().waitIdle();
        tdsp_test_set_connected(0);
        car->processor().setDeliver(nullptr);
        tdsp_close();
        tdsp_set_settle_ms(0);
        car.reset();
        graph.reset();
    }

    void setConnected(bool connected) { tdsp_test_set_connected(connected ? 1 : 0); }

    // The open model's link, for a shorter reply timeout where none comes.
    static tMsgCom* link() { return flow_runtime_get_comIns(tdsp_state.flow); }

    // Node parameters answered from a graph of the open model's own, so that a
    // whole read-back can run.
    void attachGraph() {
        graph = std::make_unique<sim::DeviceGraph>();
        ASSERT_EQ(graph->load(tdsp_state.product->flow_str, tdsp_state.product->param_str), 0);
        car->processor().setAefHandler(graph->handler());
    }

    std::unique_ptr<sim::CarAudio> car;
    std::unique_ptr<sim::DeviceGraph> graph;
};

// The same with the model's graph answering node parameters from the start
// and after every reopen.
class TdspGraphFixture : public TdspFixture {
protected:
    void SetUp() override {
        TdspFixture::SetUp();
        attachGraph();
    }

    void reopen(const std::string& model, bool connected = true) {
        openModel(model, connected);
        attachGraph();
    }
};

#endif
