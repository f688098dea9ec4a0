// The dynamics family: defaults, parameter lines, device texts and read-back of
// NOISEGATE, SIL_CHECK, NLP, COMPR, COMPAND, AGC and LIMITER.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "sonarith/errcode.h"
#include "sonarith/modules/am_mix_dyn.h"

namespace {

using modtest::DeviceText;

// Each row drives one pass of the round-trip test. The node name is also the first word of the
// row's line and of every payload the test expects.
struct Member {
    const char* type;
    const char* name;
    const char* defaults;  // op 8 text of the defaults
    const char* line;      // a parameter line of the node
    const char* text;      // op 8 text of the record that line gives
    const char* initName;
    // Only this many bytes of each record are compared. NLP rows use tNlpParam; every other row
    // uses tDynParam.
    size_t size;
    // Stays null when the line should be written back word for word. The last LIMITER row sets it
    // because its lower-case "off" is written back as "OFF".
    const char* written = nullptr;  // op 7's line when it differs from line
};

// One NOISEGATE row and one LIMITER row load a line equal to the defaults, so an unchanged record
// must still round-trip. COMPAND has the longest line: a switch word and nine values after the
// name.
const Member kMembers[] = {
    {"NOISEGATE", "ngt_outall", "1,-90.0,0.0050,0.0500,0.0500", "ngt_outall ON -93 0.003 0.5 0.1",
     "1,-93.0,0.0030,0.5000,0.1000", "am_noisegt_param_init", sizeof(tDynParam)},
    {"NOISEGATE", "In1_ngt", "1,-90.0,0.0050,0.0500,0.0500", "In1_ngt ON -90 0.005 0.05 0.05",
     "1,-90.0,0.0050,0.0500,0.0500", "am_noisegt_param_init", sizeof(tDynParam)},
    {"SIL_CHECK", "sil", "1,-90.0,0.0050,0.0500,0.0500", "sil OFF -60.5 0.001 0.25 2",
     "0,-60.5,0.0010,0.2500,2.0000", "am_sildt_param_init", sizeof(tDynParam)},
    {"NLP", "nlp", "1,0", "nlp ON 7", "1,7", "am_nlp_param_init", sizeof(tNlpParam)},
    {"COMPR", "cmp", "1,0.0050,0.0500,0.0200,-6.0,18.0,0.0", "cmp OFF 0.01 0.1 0.03 -12 4 1.5",
     "0,0.0100,0.1000,0.0300,-12.0,4.0,1.5", "am_compr_param_init", sizeof(tDynParam)},
    {"COMPAND", "cpd", "1,0.0050,0.0500,0.0500,0.0500,-6.0,5.0,-90.0,5.0,0.0",
     "cpd ON 0.001 0.002 0.003 0.004 -10 2 -80 3 0.5",
     "1,0.0010,0.0020,0.0030,0.0040,-10.0,2.0,-80.0,3.0,0.5", "am_compand_param_init", sizeof(tDynParam)},
    {"AGC", "agc", "1,0.0050,0.0500,0.0500,-6.0,5.0,-90.0,5.0,0.0", "agc ON 0.002 0.02 0.2 -3 6 -70 4 1",
     "1,0.0020,0.0200,0.2000,-3.0,6.0,-70.0,4.0,1.0", "am_agc_param_init", sizeof(tDynParam)},
    {"LIMITER", "Out1_lmt", "1,0.0050,0.0500,-3.0000", "Out1_lmt ON 0.005 0.05 -3", "1,0.0050,0.0500,-3.0000",
     "am_limiter_param_init", sizeof(tDynParam)},
    {"LIMITER", "lmt", "1,0.0050,0.0500,-3.0000", "lmt off 0.0002 0.5 -0.5", "0,0.0002,0.5000,-0.5000",
     "am_limiter_param_init", sizeof(tDynParam), "lmt OFF 0.0002 0.5 -0.5"},
};

class Dynamics : public modtest::ModuleTest {
protected:
    // Copies the first size bytes of the node's record, so records of different nodes can be
    // compared byte for byte. The node must already own a record at least that long.
    std::vector<char> snapshot(tFlowNode* node, size_t size) {
        const char* p = static_cast<const char*>(node->module.param);
        return std::vector<char>(p, p + size);
    }
    std::string lastPayload() {
        auto payloads = setPayloads();
        return payloads.empty() ? "<none>" : payloads.back();
    }
};

// Defaults sent, a line read and written back, its record sent, the text set on
// a second node and read back from the device into a third.
TEST_F(Dynamics, LineTextAndReadBackRoundTrips) {
    // Each row adds nodes named name, name_b and name_c. No name repeats across rows, so nodes
    // from earlier rows can stay in the flow without clashing.
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.line);
        tFlowNode* node = add(m.type, m.name);
        ASSERT_NE(node, nullptr);
        // The first sync sends the freshly created defaults. The expected payload is the name,
        // then ",0," and then the default text, e.g. "nlp,0,1,0" for the NLP row.
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(lastPayload(), std::string(m.name) + ",0," + m.defaults);

        // loadParams matches the line to the node by its first word; the trailing newline ends the
        // line.
        ASSERT_EQ(loadParams(std::string(m.line) + "\n"), 0);
        EXPECT_EQ(paramLines(node), std::string(m.written ? m.written : m.line) + "\n");
        ASSERT_EQ(sync(node), 0);
        EXPECT_EQ(lastPayload(), std::string(m.name) + ",0," + m.text);

        std::string second = std::string(m.name) + "_b";
        tFlowNode* copy = add(m.type, second.c_str());
        // Setting the row's text with argtype 0 on a second node must give the same bytes as
        // parsing the line, so the text and line readers agree field by field.
        ASSERT_EQ(set(copy, 0, m.text), 0);
        EXPECT_EQ(snapshot(copy, m.size), snapshot(node, m.size));

        std::string third = std::string(m.name) + "_c";
        tFlowNode* back = add(m.type, third.c_str());
        // The fake device answers argtype 0 queries with the row's text, answers any other argtype
        // with an empty reply, and returns 0 either way.
        setAnswer([&](const std::string&, int argtype, const std::string&, std::string& reply) {
            reply = argtype == 0 ? m.text : "";
            return 0;
        });
        // Drops earlier recorded traffic, so queries() holds only what this syncup sends.
        clearTexts();
        ASSERT_EQ(syncup(back, "CPU_0:dyn"), 0);
        // Exactly one query is expected: read-back asks the given address for argtype 0 with an
        // empty text.
        EXPECT_EQ(queries(), (std::vector<DeviceText>{{"CPU_0:dyn", 0, ""}}));
        EXPECT_EQ(snapshot(back, m.size), snapshot(node, m.size));
    }
}

// Every case must give ERR_FAIL and leave the record unchanged. Too few values, a non-number, a
// wrong separator or an empty text fail silently. An argtype with no setter logs the dispatcher
// message naming class and argtype.
TEST_F(Dynamics, MalformedTextsLeaveTheRecord) {
    struct Case {
        const char* type;
        int argtype;
        const char* text;
        const char* log;  // empty: no message expected
    };
    const Case cases[] = {
        {"NOISEGATE", 0, "1,-93.0,0.0030,0.5000", ""},
        {"NOISEGATE", 0, "on,-93.0,0.0030,0.5000,0.1000", ""},
        {"NOISEGATE", 0, "", ""},
        {"NOISEGATE", 1, "-12.5,3.0", "[classtype-argtype]:[10-1]"},
        {"SIL_CHECK", 0, "1;-93.0;0.0030;0.5000;0.1000", ""},
        {"SIL_CHECK", 1, "-12.5,3.0", "[classtype-argtype]:[40-1]"},
        {"NLP", 0, "1", ""},
        {"NLP", 0, "1,x", ""},
        {"NLP", 1, "3", "[classtype-argtype]:[8-1]"},
        {"COMPR", 0, "1,0.0050,0.0500,0.0200,-6.0,18.0", ""},
        {"COMPR", 1, "-12.5", ""},
        {"COMPR", 2, "1,2", "[classtype-argtype]:[14-2]"},
        {"COMPAND", 0, "1,0.0050,0.0500,0.0500,0.0500,-6.0,5.0,-90.0,5.0", ""},
        {"COMPAND", 1, "x,3.0", ""},
        {"AGC", 0, "1,0.0050,0.0500,0.0500,-6.0,5.0,-90.0,5.0", ""},
        {"AGC", 3, "1", "[classtype-argtype]:[37-3]"},
        {"LIMITER", 0, "1,0.0050,0.0500", ""},
        {"LIMITER", 1, "1", "[classtype-argtype]:[15-1]"},
    };
    // Gives every case its own node name, n0, n1 and so on, because nodes are not deleted inside
    // this loop.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.argtype) + " " + c.text);
        std::string name = "n" + std::to_string(i++);
        tFlowNode* node = add(c.type, name.c_str());
        ASSERT_NE(node, nullptr);
        // NLP records are compared over sizeof(tNlpParam) bytes and all other types over
        // sizeof(tDynParam).
        auto before = snapshot(node, std::string(c.type) == "NLP" ? sizeof(tNlpParam) : sizeof(tDynParam));
        // Clears the log first, so the check below sees only what this set wrote.
        clearLog();
        EXPECT_EQ(set(node, c.argtype, c.text), ERR_FAIL);
        EXPECT_EQ(snapshot(node, before.size()), before);
        // A non-empty expected message is searched for as a substring after the fixed prefix. An
        // empty one requires that the set wrote nothing at all.
        if (*c.log)
            EXPECT_NE(log().find(std::string("can not find api, or set fun is null, ") + c.log),
                      std::string::npos)
                << log();
        else
            EXPECT_EQ(log(), "");
    }
}

// Each line has one word too few or too many for its type. For example, NOISEGATE takes a switch
// and four values, and "x ON -93 0.003 0.5" gives only three values.
TEST_F(Dynamics, WrongWordCountsAreRefused) {
    struct Case {
        const char* type;
        const char* line;
        const char* initName;
    };
    const Case cases[] = {
        {"NOISEGATE", "x ON -93 0.003 0.5", "am_noisegt_param_init"},
        {"SIL_CHECK", "x ON -93 0.003 0.5 0.1 1", "am_sildt_param_init"},
        {"NLP", "x ON", "am_nlp_param_init"},
        {"COMPR", "x ON 0.005 0.05 0.02 -6 18", "am_compr_param_init"},
        {"COMPAND", "x ON 0.005 0.05 0.05 0.05 -6 5 -90 5 0 1", "am_compand_param_init"},
        {"AGC", "x ON 0.005 0.05 0.05 -6 5 -90 5", "am_agc_param_init"},
        {"LIMITER", "x ON 0.005 0.05", "am_limiter_param_init"},
    };
    for (const Case& c : cases) {
        tFlowNode* node = add(c.type, "x");
        ASSERT_NE(node, nullptr);
        // The expected message is built from the row's init name, e.g. "[am_nlp_param_init] param
        // num is not right", followed by two "\n\r" pairs.
        expectLineRefused(node, c.line, std::string("[") + c.initName + "] param num is not right\n\r\n\r");
        // Every row reuses the name "x", so its node is deleted before the next row adds one.
        ASSERT_EQ(flow_del_node(node), 0);
    }
}

// For COMPR, COMPAND and AGC, argtype 1 carries the pair x1 and x2. Neither the parameter line nor
// the sync payload shows this pair.
TEST_F(Dynamics, SecondTextSetsOnlyTheExtraPair) {
    for (const char* type : {"COMPR", "COMPAND", "AGC"}) {
        SCOPED_TRACE(type);
        tFlowNode* node = add(type, type);
        std::string lines = paramLines(node);
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        // The first payload after creation is the default text. It is kept so the later sync can
        // be shown to send exactly the same thing.
        std::string sent = setPayloads().at(0);

        // "-12.5,3.0" fills only x1 and x2. enable stays at its default of 1 and the written line
        // does not change.
        ASSERT_EQ(set(node, 1, "-12.5,3.0"), 0);
        auto* p = static_cast<tDynParam*>(node->module.param);
        EXPECT_FLOAT_EQ(p->x1, -12.5f);
        EXPECT_FLOAT_EQ(p->x2, 3.0f);
        EXPECT_EQ(p->enable, 1);
        EXPECT_EQ(paramLines(node), lines);
        clearTexts();
        ASSERT_EQ(sync(node), 0);
        // A single payload equal to the earlier one: sync does not send the pair.
        EXPECT_EQ(setPayloads(), std::vector<std::string>{sent});
        // Op 3 leaves them; op 5 carries them.
        ASSERT_EQ(op(node, AM_OP_SET_DEFAULT), 0);
        EXPECT_FLOAT_EQ(p->x1, -12.5f);
        tFlowNode* copy = add(type, (std::string(type) + "_b").c_str());
        // AM_OP_COPY takes the source record pointer. The fresh node must end up with x2 = 3.0 as
        // well.
        ASSERT_EQ(op(copy, AM_OP_COPY, p), 0);
        EXPECT_FLOAT_EQ(static_cast<tDynParam*>(copy->module.param)->x2, 3.0f);
    }
}

// Any nonzero enable is written as ON on the line, but the payload carries the stored number, so 3
// is sent as 3.
TEST_F(Dynamics, AnEnableOfThreeIsWrittenOnAndSentAsThree) {
    tFlowNode* node = add("NOISEGATE", "g");
    ASSERT_EQ(set(node, 0, "3,-93.0,0.0030,0.5000,0.1000"), 0);
    EXPECT_EQ(paramLines(node), "g ON -93 0.003 0.5 0.1\n");
    ASSERT_EQ(sync(node), 0);
    EXPECT_EQ(setPayloads().back(), "g,0,3,-93.0,0.0030,0.5000,0.1000");
}

// syncup returns the device's nonzero result unchanged (-3 here). A two-value reply, where COMPAND
// needs ten, gives ERR_FAIL. Neither failure changes the line.
TEST_F(Dynamics, DeviceFailuresReachTheCallerAndLeaveTheRecord) {
    tFlowNode* node = add("COMPAND", "c");
    std::string before = paramLines(node);
    setAnswer([](const std::string&, int, const std::string&, std::string&) { return -3; });
    EXPECT_EQ(syncup(node), -3);
    setAnswer([](const std::string&, int, const std::string&, std::string& reply) {
        reply = "1,0.5";
        return 0;
    });
    EXPECT_EQ(syncup(node), ERR_FAIL) << "a reply that does not scan";
    EXPECT_EQ(paramLines(node), before);
    {
        // The shortened reply wait and the silenced device apply only inside this block, so the
        // sync ends with ERR_TIMEOUT.
        testsupport::ShortReplyTimeout noReply(flow_runtime_get_comIns(flow_));
        device_.setSilent(true);
        EXPECT_EQ(sync(node), ERR_TIMEOUT);
        device_.setSilent(false);
    }
}

// A zeroed instance with neither record nor node. Calls that need a record return ERR_FAIL,
// AM_OP_COUNT returns 0, and AM_OP_CREATE succeeds.
TEST_F(Dynamics, InstancesWithoutRecordOrNode) {
    tModuleInst bare{};
    tAefReq req{};
    for (auto fn : {am_noisegt_cmd, am_sildt_cmd, am_nlp_cmd, am_compr_cmd, am_compand_cmd, am_agc_cmd,
                    am_limiter_cmd}) {
        EXPECT_EQ(fn(&bare, AM_OP_SET_DEFAULT, nullptr), ERR_FAIL);
        EXPECT_EQ(fn(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(fn(&bare, AM_OP_SYNCUP_PARAM, &req), ERR_FAIL);
        EXPECT_EQ(fn(&bare, AM_OP_COUNT, nullptr), 0);
        // After create the record exists but node is still null, so sync still fails, as the "no
        // node" message marks.
        ASSERT_EQ(fn(&bare, AM_OP_CREATE, nullptr), 0);
        EXPECT_EQ(fn(&bare, AM_OP_SYNC_PARAM, &req), ERR_FAIL) << "no node";
        // The sink takes the address of a zeroed 16-byte heap buffer; both generation calls must
        // fail on it.
        char* text = static_cast<char*>(std::calloc(1, 16));
        tTextSink sink{&text, 16};
        EXPECT_EQ(fn(&bare, AM_OP_GEN_PARAMSTR, &sink), ERR_FAIL);
        EXPECT_EQ(fn(&bare, AM_OP_GEN_FLOWSTR, &sink), ERR_FAIL);
        std::free(text);
        // Destroy leaves param null, so the same bare instance can be reused by the next function
        // in the loop.
        EXPECT_EQ(fn(&bare, AM_OP_DESTROY, nullptr), 0);
        EXPECT_EQ(bare.param, nullptr);
    }
}

}  // namespace
