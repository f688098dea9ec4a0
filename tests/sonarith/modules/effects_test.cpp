// The effect modules FSHIFT, CLASSIFY, VBASS, REVERB and PITCH: defaults,
// parameter lines, device texts, read-back and refusals.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "sonarith/errcode.h"
#include "sonarith/modules/am_surround.h"

namespace {

using modtest::DeviceText;

// Each row holds the expected line and text both for the defaults and for the record its own line
// gives. One pass therefore checks the default writer, the line reader and both writers.
struct Member {
    const char* type;
    const char* name;
    // The number of bytes compared by snapshot; each type has its own record struct.
    size_t size;
    const char* defaultLine;  // op 7 after op 3
    const char* defaultText;  // op 8 after op 3
    const char* line;         // a parameter line of the node
    const char* written;      // op 7 of the record that line gives
    const char* text;         // op 8 of that record
};

// The rows spell the switch as "on", "Off" and "1". The second FSHIFT row shows that a numeric "1"
// reads as off and is written back as OFF, while "on" and "Off" are written back as ON and OFF.
const Member kMembers[] = {
    {"FSHIFT", "fs", sizeof(tFshiftParam), "fs OFF 5", "0,5.0", "fs on 12.5", "fs ON 12.5", "1,12.5"},
    {"FSHIFT", "fs2", sizeof(tFshiftParam), "fs2 OFF 5", "0,5.0", "fs2 1 -0.5", "fs2 OFF -0.5", "0,-0.5"},
    {"CLASSIFY", "cls", sizeof(tClassifyParam), "cls ON 2 1 0.1", "1,2,1,0.100", "cls OFF 4 7 0.25",
     "cls OFF 4 7 0.25", "0,4,7,0.250"},
    {"VBASS", "vb", sizeof(tVbassParam), "vb OFF 180 400 0 0", "0,180.0,400.0,0.0,0", "vb ON 60.5 250 -3 2",
     "vb ON 60.5 250 -3 2", "1,60.5,250.0,-3.0,2"},
    {"REVERB", "rv", sizeof(tReverbParam), "rv ON 2 75 10 50 50 100 100 -1 -1 100 0",
     "1,2,75,10,50,50,100,100,-1,-1,100,0", "rv Off 4 1 2 3 4 5 6 7 8 9 -10",
     "rv OFF 4 1 2 3 4 5 6 7 8 9 -10", "0,4,1,2,3,4,5,6,7,8,9,-10"},
    {"PITCH", "pt", sizeof(tPitchParam), "pt ON 0 0", "1,0,0.00", "pt ON -3 1.25", "pt ON -3 1.25",
     "1,-3,1.25"},
};

class Effects : public modtest::ModuleTest {
protected:
    // Copies the first size bytes of the node's record for byte-for-byte comparison; the node must
    // own a record of at least that size.
    static std::vector<char> snapshot(tFlowNode* node, size_t size) {
        const char* p = static_cast<const char*>(node->module.param);
        return std::vector<char>(p, p + size);
    }
    std::string lastPayload() {
        auto payloads = setPayloads();
        return payloads.empty() ? "<none>" : payloads.back();
    }
};

// Defaults written and sent; a line read, written back and sent; its text set
// on a second node and read back from the device into a third.
TEST_F(Effects, LineTextAndReadBackRoundTrip) {
    // Every node name differs across rows, so nodes from earlier rows stay in the flow without
    // clashing.
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.line);
        tFlowNode* node = add(m.type, m.name);
        ASSERT_NE(node, nullptr);
        // The line written right after creation must already show the defaults.
        EXPECT_EQ(paramLines(node), std::string(m.defaultLine) + "\n");
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(lastPayload(), std::string(m.name) + ",0," + m.defaultText);

        // If loadParams fails, the log is printed to show why the line was refused.
        ASSERT_EQ(loadParams(std::string(m.line) + "\n"), 0) << log();
        EXPECT_EQ(paramLines(node), std::string(m.written) + "\n");
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        // sets() records address, argtype and text; a sync is expected to send exactly one set, to
        // the node name with argtype 0.
        EXPECT_EQ(sets(), (std::vector<DeviceText>{{m.name, 0, m.text}}));

        std::string second = std::string(m.name) + "_b";
        tFlowNode* copy = add(m.type, second.c_str());
        ASSERT_EQ(set(copy, 0, m.text), 0);
        tFlowNode* back = add(m.type, (std::string(m.name) + "_c").c_str());
        // The fake device answers argtype 0 queries with the row's text, answers other argtypes
        // with an empty reply, and returns 0.
        setAnswer([&](const std::string&, int argtype, const std::string&, std::string& reply) {
            reply = argtype == 0 ? m.text : "";
            return 0;
        });
        clearTexts();
        ASSERT_EQ(syncup(back, "CPU_0:fx"), 0);
        EXPECT_EQ(queries(), (std::vector<DeviceText>{{"CPU_0:fx", 0, ""}}));
        EXPECT_EQ(snapshot(copy, m.size), snapshot(node, m.size));
        // The text-set copy and the read-back node must both match the line-loaded record byte for
        // byte.
        EXPECT_EQ(snapshot(back, m.size), snapshot(node, m.size));
        clearTexts();
        // Syncing the read-back node under the original name must send the row's text unchanged.
        ASSERT_EQ(sync(back, m.name), 0);
        EXPECT_EQ(sets(), (std::vector<DeviceText>{{m.name, 0, m.text}}));
    }
}

// Texts carry the row's fixed decimals; lines keep what "%g" shows.
TEST_F(Effects, TextsRoundToTheirRowsDecimals) {
    struct Case {
        const char* type;
        const char* line;
        const char* written;
        const char* text;
    };
    // Text decimals vary by type. PITCH 1.255 is sent as 1.25, CLASSIFY 0.1234 as 0.123, and VBASS
    // -0.06 as -0.1. FSHIFT 1234567 is written as 1.23457e+06 under "%g" but sent as 1234567.0.
    const Case cases[] = {
        {"PITCH", "n ON 2 1.255", "n ON 2 1.255", "n,0,1,2,1.25"},
        {"CLASSIFY", "n ON 2 1 0.1234", "n ON 2 1 0.1234", "n,0,1,2,1,0.123"},
        {"VBASS", "n OFF 80.26 120.04 -0.06 1", "n OFF 80.26 120.04 -0.06 1", "n,0,0,80.3,120.0,-0.1,1"},
        {"FSHIFT", "n ON 1234567", "n ON 1.23457e+06", "n,0,1,1234567.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tFlowNode* node = add(c.type, "n");
        ASSERT_EQ(loadParams(std::string(c.line) + "\n"), 0);
        EXPECT_EQ(paramLines(node), std::string(c.written) + "\n");
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(setPayloads(), std::vector<std::string>{c.text});
        // Every case names its node "n", so each node is deleted before the next case.
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

// Each field gets a distinct value, so a field read into the wrong slot would show.
TEST_F(Effects, FieldsLandInRecordOrder) {
    tFlowNode* vb = add("VBASS", "vb");
    ASSERT_EQ(set(vb, 0, "3,60.5,250.0,-3.0,2"), 0);
    auto* v = static_cast<tVbassParam*>(vb->module.param);
    EXPECT_EQ(v->enable, 3);  // kept as the device sent it
    EXPECT_FLOAT_EQ(v->p1, 60.5f);
    EXPECT_FLOAT_EQ(v->p2, 250.0f);
    EXPECT_FLOAT_EQ(v->p3, -3.0f);
    EXPECT_EQ(v->p4, 2);
    // The stored enable of 3 is still written as ON.
    EXPECT_EQ(paramLines(vb), "vb ON 60.5 250 -3 2\n");

    tFlowNode* rv = add("REVERB", "rv");
    // REVERB text order is enable, channels, then the p values. Here p[i] must equal 11 + i.
    ASSERT_EQ(set(rv, 0, "0,3,11,12,13,14,15,16,17,18,19,20"), 0);
    auto* r = static_cast<tReverbParam*>(rv->module.param);
    EXPECT_EQ(r->enable, 0);
    EXPECT_EQ(r->channels, 3);
    for (int i = 0; i < AM_REVERB_VALUES; ++i)
        EXPECT_EQ(r->p[i], 11 + i);

    tFlowNode* cls = add("CLASSIFY", "cls");
    ASSERT_EQ(set(cls, 0, "0,5,9,0.5"), 0);
    auto* c = static_cast<tClassifyParam*>(cls->module.param);
    EXPECT_EQ(c->channels, 5);
    EXPECT_EQ(c->p1, 9);
    EXPECT_FLOAT_EQ(c->p2, 0.5f);

    tFlowNode* pt = add("PITCH", "pt");
    ASSERT_EQ(set(pt, 0, "0,7,-2.5"), 0);
    auto* p = static_cast<tPitchParam*>(pt->module.param);
    EXPECT_EQ(p->p1, 7);
    EXPECT_FLOAT_EQ(p->p2, -2.5f);
}

// Every case must give ERR_FAIL and leave the written line unchanged. Only an argtype with no
// setter logs, and its message must end in " \n\n\r".
TEST_F(Effects, MalformedTextsLeaveTheRecord) {
    struct Case {
        const char* type;
        int argtype;
        const char* text;
        const char* log;  // empty: no message expected
    };
    const Case cases[] = {
        {"FSHIFT", 0, "1", ""},
        {"FSHIFT", 0, "1;12.5", ""},
        {"FSHIFT", 1, "1,12.5", "[classtype-argtype]:[28-1]"},
        {"CLASSIFY", 0, "1,4,7", ""},
        {"CLASSIFY", 0, "", ""},
        {"CLASSIFY", 1, "x", ""},
        {"CLASSIFY", 2, "1", "[classtype-argtype]:[29-2]"},
        {"VBASS", 0, "1,60.5,250.0,-3.0", ""},
        {"VBASS", 1, "1,60.5,250.0,-3.0,2", "[classtype-argtype]:[30-1]"},
        {"REVERB", 0, "1,2,75,10,50,50,100,100,-1,-1,100", ""},
        {"REVERB", 0, "1,2,75,10,50,50,100,100,-1,-1,100,x", ""},
        {"REVERB", 1, "1", "[classtype-argtype]:[31-1]"},
        {"PITCH", 0, "1,-3", ""},
        {"PITCH", 0, "on,-3,1.25", ""},
        {"PITCH", 1, "1,-3,1.25", "[classtype-argtype]:[33-1]"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.argtype) + " " + c.text);
        // Each case gets its own node name from the running index i.
        tFlowNode* node = add(c.type, ("n" + std::to_string(i++)).c_str());
        ASSERT_NE(node, nullptr);
        std::string before = paramLines(node);
        // reading is checked only for CLASSIFY nodes; cls stays null for every other type.
        auto* cls =
            std::string(c.type) == "CLASSIFY" ? static_cast<tClassifyParam*>(node->module.param) : nullptr;
        clearLog();
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(paramLines(node), before);
        if (cls) {
            // A failed CLASSIFY text, including the argtype 1 text "x", must leave reading at 0.
            EXPECT_EQ(cls->reading, 0);
        }
        if (*c.log) {
            EXPECT_NE(log().find(std::string("can not find api, or set fun is null, ") + c.log + " \n\n\r"),
                      std::string::npos)
                << log();
        } else {
            EXPECT_EQ(log(), "");
        }
    }
}

// Each line is one word short or one word long, e.g. REVERB takes eleven values after the switch
// and is tried with ten and with twelve.
TEST_F(Effects, WrongWordCountsAreRefusedOnTheConsole) {
    struct Case {
        const char* type;
        const char* line;
        const char* initName;
    };
    const Case cases[] = {
        {"FSHIFT", "x ON", "am_fshift_param_init"},
        {"FSHIFT", "x ON 5 1", "am_fshift_param_init"},
        {"CLASSIFY", "x ON 2 1", "am_classify_param_init"},
        {"VBASS", "x ON 180 400 0", "am_vbass_param_init"},
        {"REVERB", "x ON 2 75 10 50 50 100 100 -1 -1 100", "am_reverb_param_init"},
        {"REVERB", "x ON 2 75 10 50 50 100 100 -1 -1 100 0 0", "am_reverb_param_init"},
        {"PITCH", "x ON 0 0 0", "am_pitch_param_init"},
    };
    for (const Case& c : cases) {
        tFlowNode* node = add(c.type, "x");
        ASSERT_NE(node, nullptr);
        // Here the console message ends in a single "\n\r".
        const std::string message = std::string("[") + c.initName + "] param num is not right\n\r";
        expectLineRefused(node, c.line, message);
        // The message must not be followed by a second "\n\r".
        EXPECT_EQ(log().find(message + "\n\r"), std::string::npos) << c.line << "\n" << log();
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

// An argtype 1 text on CLASSIFY sets only reading. enable and channels keep their defaults of 1
// and 2, the line is unchanged, and sync sends the default text without reading.
TEST_F(Effects, ClassifyReadingIsSetOnlyByItsOwnText) {
    tFlowNode* node = add("CLASSIFY", "cls");
    auto* p = static_cast<tClassifyParam*>(node->module.param);
    std::string lines = paramLines(node);
    ASSERT_EQ(set(node, 1, "42"), 0);
    EXPECT_EQ(p->reading, 42);
    EXPECT_EQ(p->enable, 1);
    EXPECT_EQ(p->channels, 2);
    EXPECT_EQ(paramLines(node), lines);
    clearTexts();
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(sets(), (std::vector<DeviceText>{{"cls", 0, "1,2,1,0.100"}}));
    // A type-0 text leaves it; copy carries it; defaults clear it.
    ASSERT_EQ(set(node, 0, "0,3,1,0.2"), 0);
    EXPECT_EQ(p->reading, 42);
    tFlowNode* copy = add("CLASSIFY", "cls_b");
    ASSERT_EQ(op(copy, AM_OP_COPY, p), 0);
    EXPECT_EQ(static_cast<tClassifyParam*>(copy->module.param)->reading, 42);
    ASSERT_EQ(op(node, AM_OP_SET_DEFAULT), 0);
    EXPECT_EQ(p->reading, 0);
}

// CLASSIFY starts with 2 inputs and 1 output, REVERB with 2 and 2. A loaded channel count sets
// in_channels, and for REVERB out_channels too.
TEST_F(Effects, NodeChannelsFollowTheRecordWithinTheNodeLimits) {
    tFlowNode* cls = add("CLASSIFY", "cls");
    tFlowNode* rv = add("REVERB", "rv");
    EXPECT_EQ(cls->in_channels, 2);
    EXPECT_EQ(cls->out_channels, 1);
    EXPECT_EQ(rv->in_channels, 2);
    EXPECT_EQ(rv->out_channels, 2);

    ASSERT_EQ(loadParams("cls ON 4 1 0.1\nrv ON 6 75 10 50 50 100 100 -1 -1 100 0\n"), 0) << log();
    EXPECT_EQ(cls->in_channels, 4);
    EXPECT_EQ(cls->out_channels, 1);
    EXPECT_EQ(rv->in_channels, 6);
    EXPECT_EQ(rv->out_channels, 6);

    struct Case {
        const char* what;
        tFlowNode* node;
        int argtype;
        const char* text;  // null: the line is applied instead
        const char* line;
        int channels;
    };
    // Channel counts are bounded in the record itself, whether they come from a text or from a
    // line. Anything above FLOW_MAX_INBUS becomes FLOW_MAX_INBUS, negatives become 0, and 16 is
    // kept as 16.
    const Case cases[] = {
        {"text above", cls, 0, "1,99,1,0.1", nullptr, FLOW_MAX_INBUS},
        {"text below", cls, 0, "1,-2,1,0.1", nullptr, 0},
        {"text above", rv, 0, "1,17,75,10,50,50,100,100,-1,-1,100,0", nullptr, FLOW_MAX_INBUS},
        {"line above", rv, 0, nullptr, "rv ON 1000 75 10 50 50 100 100 -1 -1 100 0", FLOW_MAX_INBUS},
        {"line below", cls, 0, nullptr, "cls ON -7 1 0.1", 0},
        {"text at the limit", rv, 0, "1,16,75,10,50,50,100,100,-1,-1,100,0", nullptr, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text)
            ASSERT_EQ(set(c.node, c.argtype, c.text), 0);
        else
            ASSERT_EQ(loadParams(std::string(c.line) + "\n"), 0);
        // Reads the second int of the record, which is the channels field after enable in both
        // record types.
        EXPECT_EQ(static_cast<int*>(c.node->module.param)[1], c.channels);
    }
}

// The bare instance shares the node's operations but has no record. Each call that needs a record
// returns ERR_FAIL, while destroy and op 10 return 0.
TEST_F(Effects, InstanceWithoutRecordOrNode) {
    for (const char* type : {"FSHIFT", "CLASSIFY", "VBASS", "REVERB", "PITCH"}) {
        SCOPED_TRACE(type);
        tFlowNode* node = add(type, "n");
        tModuleInst bare = {};
        bare.node = node;
        bare.operations = node->module.operations;
        char* text = static_cast<char*>(std::calloc(1, 16));
        tTextSink sink{&text, 16};
        // An argtype 0 text that cannot be applied, because bare has no record.
        tParamText set{0, "1,2"};
        tAefReq req = request(node);
        // A line of the wrong word count: refused unheard without a record,
        // told on the console with one.
        char name[] = "n";
        // A single word, the node name, is a wrong word count for every type tested.
        tParamWords words = {};
        words.argc = 1;
        words.argv[0] = name;
        clearLog();
        EXPECT_EQ(am_call(&bare, AM_OP_PARAM_INIT, &words), ERR_FAIL);
        EXPECT_EQ(log(), "");
        EXPECT_EQ(am_call(&bare, AM_OP_SET_DEFAULT, nullptr), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_SET_PARAM, &set), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_GEN_FLOWSTR, &sink), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_GEN_PARAMSTR, &sink), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(am_call(&bare, AM_OP_DESTROY, nullptr), 0);
        EXPECT_EQ(am_call(&bare, 10, nullptr), 0);
        // A record without its node writes no parameter line.
        tModuleInst orphan = {};
        orphan.operations = node->module.operations;
        ASSERT_EQ(am_call(&orphan, AM_OP_CREATE, nullptr), 0);
        // Builds the expected init name by lower-casing the whole string, e.g.
        // "am_vbass_param_init" for VBASS.
        std::string initName = "am_" + std::string(type) + "_param_init";
        for (char& c : initName)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        clearLog();
        EXPECT_EQ(am_call(&orphan, AM_OP_PARAM_INIT, &words), ERR_FAIL);
        // With a record, the same refusal logs its message ending in one "\n\r".
        EXPECT_EQ(log(), "[" + initName + "] param num is not right\n\r");
        EXPECT_EQ(am_call(&orphan, AM_OP_GEN_PARAMSTR, &sink), ERR_FAIL);
        EXPECT_EQ(am_call(&orphan, AM_OP_DESTROY, nullptr), 0);
        // Neither generation call wrote into the buffer, so it is still the zero-filled one.
        EXPECT_STREQ(text, "");
        std::free(text);
        // Nothing in this pass reached the device.
        EXPECT_EQ(sets(), std::vector<DeviceText>{});
        // Each type reuses the name "n", so the node is deleted before the next pass.
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

// VBASS needs five values, so a three-value reply gives ERR_FAIL. A well-formed reply with a
// device result of 5 returns 5 unchanged. Neither changes the written line.
TEST_F(Effects, RefusedReadBackLeavesTheRecord) {
    tFlowNode* node = add("VBASS", "vb");
    std::string before = paramLines(node);
    setAnswer([](const std::string&, int, const std::string&, std::string& reply) {
        reply = "1,60.5,250.0";
        return 0;
    });
    EXPECT_EQ(syncup(node), ERR_FAIL);
    EXPECT_EQ(paramLines(node), before);
    setAnswer([](const std::string&, int, const std::string&, std::string& reply) {
        reply = "1,60.5,250.0,-3.0,2";
        return 5;
    });
    EXPECT_EQ(syncup(node), 5);
    EXPECT_EQ(paramLines(node), before);
}

}  // namespace
