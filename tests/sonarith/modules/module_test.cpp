#include "sonarith/modules/module.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "../failing_new.h"
#include "module_fixture.h"
#include "sonarith/errcode.h"

namespace {

using modtest::ModuleTest;

class Module : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        gain = add("GAIN", "Out1_Gain");
        ASSERT_NE(gain, nullptr);
        clearLog();
    }
    tFlowNode* gain = nullptr;
};

// Every set text goes through am_send_param_text: 255 bytes go out whole, 256
// are refused whole, since a cut text would write wrong values.
TEST_F(Module, SetTextOfOneTextLengthOrMoreIsRefusedWhole) {
    tAefReq req;
    ASSERT_EQ(flow_node_prepare_req(gain, &req), 0);
    const std::string fits(255, '7');
    const std::string tooLong(256, '7');
    clearTraffic();
    EXPECT_EQ(am_send_param_text(&req, 0, fits.c_str()), 0);
    EXPECT_EQ(am_send_param_text(&req, 0, tooLong.c_str()), ERR_FORMAT);
    EXPECT_EQ(sent(), std::vector<std::string>{"Out1_Gain,0," + fits});
    EXPECT_TRUE(logged("does not fit one text"));
}

// An operation that builds a text ends at the C boundary when the text cannot
// grow: -1, no exception, and the text written so far is kept.
TEST_F(Module, FailedTextAllocationInAnOperationGivesMinusOne) {
    char* text = static_cast<char*>(std::calloc(1, 8));
    tTextSink sink{&text, 8};
    int result = 0;
    {
        testnew::FailNewAfter fail(0);
        EXPECT_NO_THROW(result = am_call(&gain->module, AM_OP_GEN_PARAMSTR, &sink));
    }
    EXPECT_EQ(result, ERR_FAIL);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(logged("out of memory"));
    EXPECT_EQ(am_call(&gain->module, AM_OP_GEN_PARAMSTR, &sink), 0) << "and works again after";
    std::free(text);
}

}  // namespace
