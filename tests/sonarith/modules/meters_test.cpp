// RMS-LEVEL and PEAK-LEVEL: settings in lines and texts of argument type 0,
// the reading only through a text of argument type 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_fixture.h"
#include "sonarith/errcode.h"
#include "sonarith/modules/am_mix_dyn.h"

namespace {

using modtest::DeviceText;

class Meters : public modtest::ModuleTest {
protected:
    // Both accessors cast the live record of the node's module directly.
    tLevelParam* peak(tFlowNode* node) { return static_cast<tLevelParam*>(node->module.param); }
    tRmsLevelParam* rms(tFlowNode* node) { return static_cast<tRmsLevelParam*>(node->module.param); }
};

TEST_F(Meters, DefaultsAreSentWithFourDecimals) {
    tFlowNode* level = add("PEAK-LEVEL", "level_aux");
    tFlowNode* out = add("RMS-LEVEL", "out_rms");
    ASSERT_EQ(sync(level), 0);
    // Passing the name "CPU_0:out_rms" puts that prefixed name in the payload.
    ASSERT_EQ(sync(out, "CPU_0:out_rms"), 0);
    // Settings are sent with four decimals, while lines use the shortest form.
    EXPECT_EQ(setPayloads(),
              (std::vector<std::string>{"level_aux,0,1,0.0050,0.0500", "CPU_0:out_rms,0,1,0.0500"}));
    EXPECT_EQ(paramLines(level), "level_aux ON 0.005 0.05\n");
    EXPECT_EQ(paramLines(out), "out_rms ON 0.05\n");
}

// Lines of the product graphs through every road a record takes.
TEST_F(Meters, LinesTextsAndReadBack) {
    struct Case {
        const char* type;
        const char* name;
        const char* line;
        const char* text;  // op 8 text of the line's record
        float p1, p2;      // p2 only for PEAK-LEVEL
        int enable;
    };
    const Case cases[] = {
        {"PEAK-LEVEL", "level_aux", "level_aux ON 0.0005 0.1", "1,0.0005,0.1000", 0.0005f, 0.1f, 1},
        {"PEAK-LEVEL", "level_analog", "level_analog ON 0.005 0.1", "1,0.0050,0.1000", 0.005f, 0.1f, 1},
        {"PEAK-LEVEL", "level_bt", "level_bt OFF 0.25 2", "0,0.2500,2.0000", 0.25f, 2.0f, 0},
        {"RMS-LEVEL", "out_rms", "out_rms ON 0.05", "1,0.0500", 0.05f, 0, 1},
        {"RMS-LEVEL", "rms_b", "rms_b OFF 1.5", "0,1.5000", 1.5f, 0, 0},
    };
    // For each case, one node loads the line, a second node gets the text, and a third node reads
    // the text back; all three must hold the same settings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bool isPeak = std::string(c.type) == "PEAK-LEVEL";
        auto check = [&](tFlowNode* node) {
            if (isPeak) {
                EXPECT_EQ(peak(node)->enable, c.enable);
                EXPECT_FLOAT_EQ(peak(node)->p1, c.p1);
                EXPECT_FLOAT_EQ(peak(node)->p2, c.p2);
            } else {
                EXPECT_EQ(rms(node)->enable, c.enable);
                EXPECT_FLOAT_EQ(rms(node)->p1, c.p1);
            }
        };
        tFlowNode* node = add(c.type, c.name);
        ASSERT_EQ(loadParams(std::string(c.line) + "\n"), 0);
        check(node);
        EXPECT_EQ(paramLines(node), std::string(c.line) + "\n");
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(setPayloads(), std::vector<std::string>{std::string(c.name) + ",0," + c.text});

        tFlowNode* copy = add(c.type, (std::string(c.name) + "_copy").c_str());
        ASSERT_EQ(set(copy, 0, c.text), 0);
        check(copy);

        tFlowNode* back = add(c.type, (std::string(c.name) + "_back").c_str());
        // Any argument type other than 0 would get "-1.0", so an unchanged record shows that only
        // type 0 was queried.
        setAnswer([&](const std::string&, int argtype, const std::string&, std::string& reply) {
            reply = argtype == 0 ? c.text : "-1.0";
            return 0;
        });
        clearTexts();
        ASSERT_EQ(syncup(back), 0);
        EXPECT_EQ(queries(), (std::vector<DeviceText>{{back->name, 0, ""}}))
            << "the reading is never asked for";
        check(back);
    }
}

TEST_F(Meters, TheReadingComesOnlyFromTypeOneAndALoadClearsIt) {
    tFlowNode* level = add("PEAK-LEVEL", "level_outall");
    tFlowNode* out = add("RMS-LEVEL", "out_rms");
    // A type-1 text sets only the reading; PEAK-LEVEL's p2 keeps its 0.05 default.
    ASSERT_EQ(set(level, 1, "-42.5"), 0);
    ASSERT_EQ(set(out, 1, "-42.5"), 0);
    EXPECT_FLOAT_EQ(peak(level)->reading, -42.5f);
    EXPECT_FLOAT_EQ(peak(level)->p2, 0.05f);
    EXPECT_FLOAT_EQ(rms(out)->reading, -42.5f);
    // Neither the lines nor the payload carry the reading.
    EXPECT_EQ(paramLines(level), "level_outall ON 0.005 0.05\n");
    EXPECT_EQ(paramLines(out), "out_rms ON 0.05\n");
    ASSERT_EQ(sync(level), 0);
    EXPECT_EQ(setPayloads().back(), "level_outall,0,1,0.0050,0.0500");

    // Loading a parameter string resets every reading to 0.
    ASSERT_EQ(loadParams("level_outall ON 0.005 0.05\nout_rms ON 0.05\n"), 0);
    EXPECT_EQ(peak(level)->reading, 0.0f);
    EXPECT_EQ(rms(out)->reading, 0.0f);
}

TEST_F(Meters, RefusedTextsAndLines) {
    struct Text {
        const char* type;
        int argtype;
        const char* text;
    };
    const Text texts[] = {
        {"PEAK-LEVEL", 0, "1,0.0050"}, {"PEAK-LEVEL", 0, "ON,0.0050,0.0500"},
        {"PEAK-LEVEL", 1, "x"},        {"PEAK-LEVEL", 2, "1"},
        {"RMS-LEVEL", 0, "1"},         {"RMS-LEVEL", 1, ""},
        {"RMS-LEVEL", 0, "1;0.0500"},
    };
    int i = 0;
    for (const Text& t : texts) {
        SCOPED_TRACE(std::string(t.type) + " " + t.text);
        tFlowNode* node = add(t.type, ("t" + std::to_string(i++)).c_str());
        // Each node first gets a reading of -7.5, so an unchanged reading shows that a refused
        // text did not touch it.
        ASSERT_EQ(set(node, 1, "-7.5"), 0);
        std::string lines = paramLines(node);
        float reading = std::string(t.type) == "PEAK-LEVEL" ? peak(node)->reading : rms(node)->reading;
        EXPECT_EQ(set(node, t.argtype, t.text), ERR_FAIL);
        EXPECT_EQ(paramLines(node), lines);
        EXPECT_EQ(std::string(t.type) == "PEAK-LEVEL" ? peak(node)->reading : rms(node)->reading, reading);
    }
    // Argument type 2 has no row for this node type, and the log names it.
    EXPECT_NE(log().find("can not find api, or set fun is null, [classtype-argtype]:[12-2]"),
              std::string::npos);

    struct Line {
        const char* type;
        const char* line;
        const char* initName;
    };
    const Line lines[] = {
        {"PEAK-LEVEL", "m ON 0.005", "am_peaklevel_param_init"},
        {"PEAK-LEVEL", "m ON 0.005 0.05 1", "am_peaklevel_param_init"},
        {"RMS-LEVEL", "m ON", "am_rmslevel_param_init"},
        {"RMS-LEVEL", "m ON 0.05 0.1", "am_rmslevel_param_init"},
    };
    for (const Line& l : lines) {
        tFlowNode* node = add(l.type, "m");
        ASSERT_NE(node, nullptr);
        // PEAK-LEVEL accepts only four words and RMS-LEVEL only three.
        expectLineRefused(node, l.line, std::string("[") + l.initName + "] param num is not right\n\r\n\r");
        // Deleting the node lets the next case create a new node under the same name "m".
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

}  // namespace
