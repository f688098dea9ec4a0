/*
 * Tests the mixing matrix API, where each input type and index maps to a column and each output to
 * a row of the matrix node named in the product table. That node is MATRIX_1, or "matrix" on
 * QVA440. Gains are stored as fractions in cell column + row * cols and read back as rounded
 * hundredths. A set writes the host cell, then sends a text frame of node, column, row, enable and
 * gain. matrix() reads the host node's record directly, and nodeTexts() collects the node texts
 * the processor received, so each test can check the stored cell, the sent frame and the device's
 * copy. The tests also cover refused indices and calls made without the node or without an open
 * API.
 */
#include "sonarith/product/car_audio/tdsp_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sonarith/errcode.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/msgCom.h"
#include "tdsp_fixture.h"

namespace {

// Returns nullptr when the host graph has no node named MATRIX_1.
tMatrixParam* matrix() {
    tFlowNode* node = tdsp_find_node("MATRIX_1");
    return node ? static_cast<tMatrixParam*>(node->module.param) : nullptr;
}

// A snapshot of the size and every cell, compared before and after refused calls to show that none
// changed.
std::string matrixText() {
    const tMatrixParam* m = matrix();
    std::string out = std::to_string(m->cols) + "x" + std::to_string(m->rows);
    for (int i = 0; i < m->cols * m->rows; ++i)
        out += " " + std::to_string(m->enables[i]) + "/" + std::to_string(m->gains[i]);
    return out;
}

class Matrix : public TdspGraphFixture {
protected:
    std::vector<std::string> nodeTexts() {
        // Waits for the processor to go idle so every frame sent so far has been received before
        // it is read.
        car->processor().waitIdle();
        std::vector<std::string> out;
        // Masking with 0x7F lets MSG_AEF_SET match whether or not the type's top bit is set.
        for (const sim::Frame& f : car->processor().received())
            if ((f.type & 0x7F) == MSG_AEF_SET)
                out.emplace_back(f.payload.begin(), f.payload.end());
        return out;
    }
};

struct Column {
    int intype;
    int index;
    int column;
};

// QVB540 has 8 analog inputs, QVB440 4; each then has the AUX pair and the
// pair that BT, optical, coaxial and USB share.
const std::vector<Column> kColumnsB540 = {
    {3, 0, 0}, {3, 1, 1},  {3, 2, 2},  {3, 3, 3},  {3, 4, 4},  {3, 5, 5},  {3, 6, 6},  {3, 7, 7},  {1, 0, 8},
    {1, 1, 9}, {2, 0, 10}, {2, 1, 11}, {4, 0, 10}, {4, 1, 11}, {5, 0, 10}, {5, 1, 11}, {6, 0, 10}, {6, 1, 11},
};
// For example, analog inputs take columns 0 to 3 here, AUX takes 4 and 5, and the four shared
// types all land on 6 and 7.
const std::vector<Column> kColumnsB440 = {
    {3, 0, 0}, {3, 1, 1}, {3, 2, 2}, {3, 3, 3}, {1, 0, 4}, {1, 1, 5}, {2, 0, 6},
    {2, 1, 7}, {4, 0, 6}, {4, 1, 7}, {5, 0, 6}, {5, 1, 7}, {6, 0, 6}, {6, 1, 7},
};

struct Model {
    const char* name;
    int cols;
    int rows;
    const std::vector<Column>* columns;
};
// cols is the number of input columns and rows the number of outputs.
const Model kModels[] = {{"QVB540", 12, 10, &kColumnsB540}, {"QVB440", 8, 8, &kColumnsB440}};

TEST_F(Matrix, SetWritesTheCellAndSendsIt) {
    // AUX index 1 maps to column 9, and row 0 gives cell 9 + 0 * 12 = 9; a level of 50 is stored
    // as 0.50.
    ASSERT_EQ(tdsp_set_matrix(1, 1, 0, 1, 50), 0);
    const tMatrixParam* m = matrix();
    EXPECT_FLOAT_EQ(m->gains[9], 0.5f);
    EXPECT_EQ(m->enables[9], 1);
    ASSERT_EQ(tdsp_set_matrix(5, 0, 9, 0, 75), 0);
    // Column 10 and row 9 give cell 10 + 9 * 12 = 118, written with enable 0.
    EXPECT_FLOAT_EQ(m->gains[10 + 9 * 12], 0.75f);
    EXPECT_EQ(m->enables[10 + 9 * 12], 0);
    ASSERT_EQ(tdsp_set_matrix_direct(11, 3, 1, 125), 0);
    EXPECT_FLOAT_EQ(m->gains[11 + 3 * 12], 1.25f);
    // Each frame reads node, then a 2, then column, row, enable and a gain with two decimals, in
    // the order the sets were made.
    EXPECT_EQ(nodeTexts(),
              (std::vector<std::string>{"CPU_0:MATRIX_1,2,9,0,1,0.50", "CPU_0:MATRIX_1,2,10,9,0,0.75",
                                        "CPU_0:MATRIX_1,2,11,3,1,1.25"}));
    EXPECT_FLOAT_EQ(static_cast<tMatrixParam*>(graph->node("CPU_0:MATRIX_1")->module.param)->gains[9], 0.5f)
        << "the device holds the cell";

    int enable = -1, gain = -1;
    // Reading with type 2 finds the cell written with type 5, because both map to column 10.
    ASSERT_EQ(tdsp_get_matrix(2, 0, 9, &enable, &gain), 0) << "BT and coaxial share the column";
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(gain, 75);
}

TEST_F(Matrix, EachInputAddressesItsColumn) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.name);
        reopen(model.name, false);
        ASSERT_EQ(matrix()->cols, model.cols);
        ASSERT_EQ(matrix()->rows, model.rows);
        for (const Column& c : *model.columns) {
            SCOPED_TRACE(std::to_string(c.intype) + "/" + std::to_string(c.index));
            int row = model.rows - 1;
            // The level 10 + column is different for every column, so a read of the wrong column
            // would show.
            int level = 10 + c.column;
            ASSERT_EQ(tdsp_set_matrix(c.intype, c.index, row, 1, level), 0);
            int enables[32] = {}, gains[32] = {};
            ASSERT_EQ(tdsp_get_matrix_byOut(row, enables, gains), 0);
            EXPECT_EQ(gains[c.column], level);
            EXPECT_EQ(enables[c.column], 1);
            // Clears the cell through its column directly and reads it back through type and
            // index, proving the two paths meet at the same cell.
            ASSERT_EQ(tdsp_set_matrix_direct(c.column, row, 0, 0), 0);
            ASSERT_EQ(tdsp_get_matrix(c.intype, c.index, row, enables, gains), 0);
            EXPECT_EQ(enables[0], 0);
            EXPECT_EQ(gains[0], 0);
        }
    }
}

TEST_F(Matrix, EveryLevelReadsBackAsWritten) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.name);
        reopen(model.name, false);
        for (const Column& c : *model.columns) {
            SCOPED_TRACE(std::to_string(c.intype) + "/" + std::to_string(c.index));
            for (int row : {0, model.rows - 1}) {
                // Every level from 0 to 100 goes through the fraction and back in the first and
                // last rows, through all three readers.
                for (int level = 0; level <= 100; ++level) {
                    ASSERT_EQ(tdsp_set_matrix(c.intype, c.index, row, 1, level), 0);
                    int enable = -1, gain = -1;
                    ASSERT_EQ(tdsp_get_matrix(c.intype, c.index, row, &enable, &gain), 0);
                    ASSERT_EQ(gain, level) << "row " << row;
                    int enables[32] = {}, gains[32] = {};
                    ASSERT_EQ(tdsp_get_matrix_oneline(c.intype, c.index, enables, gains), 0);
                    ASSERT_EQ(gains[row], level);
                    ASSERT_EQ(tdsp_get_matrix_byOut(row, enables, gains), 0);
                    ASSERT_EQ(gains[c.column], level);
                }
            }
        }
    }
}

TEST_F(Matrix, ReadingRoundsToTheNearestHundredth) {
    struct Case {
        float stored;
        int read;
    };
    // Reads round to the nearest hundredth: 0.524 gives 52.4 and so 52, 0.526 gives 53, and -0.25
    // gives -25. Values outside 0..1, such as 2.004 read as 200, are not clamped.
    const Case cases[] = {{0.333f, 33}, {0.524f, 52}, {0.526f, 53},  {0.53f, 53},  {0.999f, 100},
                          {1.0f, 100},  {0.0f, 0},    {-0.25f, -25}, {2.004f, 200}};
    tMatrixParam* m = matrix();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Column 3, row 2, which analog index 3 maps to; a null enable pointer is accepted.
        m->gains[3 + 2 * m->cols] = c.stored;
        int gain = -1;
        ASSERT_EQ(tdsp_get_matrix(3, 3, 2, nullptr, &gain), 0);
        EXPECT_EQ(gain, c.read);
        int gains[32] = {};
        ASSERT_EQ(tdsp_get_matrix_oneline(3, 3, nullptr, gains), 0);
        EXPECT_EQ(gains[2], c.read);
    }
}

TEST_F(Matrix, LinesCoverEveryRowAndColumn) {
    tMatrixParam* m = matrix();
    for (int i = 0; i < m->cols * m->rows; ++i) {
        // Each cell's gain is set to its index over 100, so each read level equals the cell index;
        // odd cells are enabled.
        m->gains[i] = static_cast<float>(i) / 100.0f;
        m->enables[i] = i % 2;
    }
    int enables[32], gains[32];
    std::fill(gains, gains + 32, -1);
    ASSERT_EQ(tdsp_get_matrix_oneline(1, 1, enables, gains), 0);  // column 9
    EXPECT_EQ(std::vector<int>(gains, gains + 11),
              (std::vector<int>{9, 21, 33, 45, 57, 69, 81, 93, 105, 117, -1}));
    // Each cell of column 9 is odd, at 9 + 12 * row, so all ten are enabled.
    EXPECT_EQ(std::vector<int>(enables, enables + 10), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    std::fill(gains, gains + 32, -1);
    ASSERT_EQ(tdsp_get_matrix_byOut(2, enables, gains), 0);
    EXPECT_EQ(std::vector<int>(gains, gains + 13),
              (std::vector<int>{24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1}));
}

TEST_F(Matrix, IndicesOutsideTheRulesAreRefused) {
    struct Case {
        const char* what;
        int intype, index, out;
    };
    const Case cases[] = {
        {"AUX has two inputs", 1, 2, 0},  {"BT has two inputs", 2, 2, 0},
        {"eight analog inputs", 3, 8, 0}, {"no type 0", 0, 0, 0},
        {"no type 7", 7, 0, 0},           {"negative index", 3, -1, 0},
        {"negative AUX index", 1, -1, 0}, {"ten outputs", 3, 0, 10},
        {"negative output", 3, 0, -1},    {"index beyond the columns", 3, 12, 0},
    };
    std::string before = matrixText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int enable = 7, gain = 7;
        EXPECT_EQ(tdsp_set_matrix(c.intype, c.index, c.out, 1, 50), ERR_RANGE);
        // A refused read returns -6 and leaves both outputs at 7.
        EXPECT_EQ(tdsp_get_matrix(c.intype, c.index, c.out, &enable, &gain), -6);
        EXPECT_EQ(enable, 7);
        EXPECT_EQ(gain, 7);
        // oneline has no output argument, so it is only checked once for each input case.
        if (c.out == 0) {
            int enables[32] = {}, gains[32] = {};
            EXPECT_EQ(tdsp_get_matrix_oneline(c.intype, c.index, enables, gains), -6);
        }
    }
    EXPECT_EQ(tdsp_set_matrix_direct(12, 0, 1, 50), ERR_RANGE);
    EXPECT_EQ(tdsp_set_matrix_direct(0, 10, 1, 50), ERR_RANGE);
    EXPECT_EQ(tdsp_set_matrix_direct(-1, 0, 1, 50), ERR_RANGE);
    EXPECT_EQ(tdsp_set_matrix_direct(0, -1, 1, 50), ERR_RANGE);
    EXPECT_EQ(tdsp_get_matrix_byOut(10, nullptr, nullptr), ERR_RANGE);
    EXPECT_EQ(tdsp_get_matrix_byOut(-1, nullptr, nullptr), ERR_RANGE);
    // No cell changed and no frame was sent for any refused call.
    EXPECT_EQ(matrixText(), before);
    EXPECT_TRUE(nodeTexts().empty());
}

TEST_F(Matrix, TheMappedColumnMustLieInTheRecord) {
    // A record narrower than the model's inputs: the shared digital pair
    // (columns 10 and 11) falls outside ten columns.
    tMatrixParam* m = matrix();
    // The inputs are still mapped by model, so columns 10 and 11 fall outside a 10-column record
    // and are refused.
    m->cols = 10;
    int enable = 0, gain = 0;
    EXPECT_EQ(tdsp_set_matrix(2, 0, 0, 1, 50), ERR_RANGE);
    EXPECT_EQ(tdsp_get_matrix(6, 1, 0, &enable, &gain), -6);
    EXPECT_EQ(tdsp_get_matrix_oneline(4, 0, nullptr, nullptr), ERR_RANGE);
    EXPECT_EQ(tdsp_set_matrix(1, 1, 0, 1, 50), 0) << "column 9 still fits";
    // The real width is restored before the sent texts are checked; only the column 9 set produced
    // a frame.
    m->cols = 12;
    EXPECT_EQ(nodeTexts(), std::vector<std::string>{"CPU_0:MATRIX_1,2,9,0,1,0.50"});
}

TEST_F(Matrix, ARefusedSendIsReturnedAndTheCellKept) {
    // The handler refuses every node frame with -3.
    car->processor().setAefHandler([](int, const std::string&, int, std::string&) { return -3; });
    // The refusal is returned to the caller, yet the host cell keeps the new enable and level.
    EXPECT_EQ(tdsp_set_matrix(3, 2, 4, 1, 40), -3);
    int enable = 0, gain = 0;
    ASSERT_EQ(tdsp_get_matrix(3, 2, 4, &enable, &gain), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(gain, 40);
}

// QVA440's graph names its matrix node "matrix"; the product table says so.
TEST_F(Matrix, Qva440ReachesItsMatrixNode) {
    reopen("QVA440");
    ASSERT_STREQ(tdsp_state.product->matrix_node, "matrix");
    // Four analog inputs: AUX at columns 4 and 5, the digital pair at 6 and 7.
    ASSERT_EQ(tdsp_set_matrix(1, 1, 0, 1, 50), 0);
    // Type 6 index 1 maps to column 7; row 5 gives cell 7 + 5 * 8 = 47, stored as 1.25.
    ASSERT_EQ(tdsp_set_matrix(6, 1, 5, 1, 125), 0);
    ASSERT_EQ(tdsp_set_matrix(3, 3, 2, 0, 33), 0);
    ASSERT_EQ(tdsp_set_matrix_direct(7, 4, 1, 80), 0);
    EXPECT_EQ(nodeTexts(), (std::vector<std::string>{"matrix,2,5,0,1,0.50", "matrix,2,7,5,1,1.25",
                                                     "matrix,2,3,2,0,0.33", "matrix,2,7,4,1,0.80"}));
    const auto* device = static_cast<tMatrixParam*>(graph->node("matrix")->module.param);
    EXPECT_FLOAT_EQ(device->gains[5 + 0 * 8], 0.5f) << "the device holds the cell";
    EXPECT_FLOAT_EQ(device->gains[7 + 5 * 8], 1.25f);
    EXPECT_EQ(device->enables[3 + 2 * 8], 0);

    int enable = -1, gain = -1;
    // Type 2 index 1 reads the column 7 cell written through type 6.
    ASSERT_EQ(tdsp_get_matrix(2, 1, 5, &enable, &gain), 0) << "BT and USB share the column";
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(gain, 125);
    int enables[6] = {}, gains[6] = {};
    // Type 4 index 1 is also column 7, so rows 4 and 5 hold 80 from the direct set and 125.
    ASSERT_EQ(tdsp_get_matrix_oneline(4, 1, enables, gains), 0);
    EXPECT_EQ(std::vector<int>(enables + 4, enables + 6), (std::vector<int>{1, 1}));
    EXPECT_EQ(std::vector<int>(gains + 4, gains + 6), (std::vector<int>{80, 125}));
    int row[8] = {}, rowGains[8] = {};
    // Row 0 column 5 is the AUX index 1 cell set to 50 above.
    ASSERT_EQ(tdsp_get_matrix_byOut(0, row, rowGains), 0);
    EXPECT_EQ(row[5], 1);
    EXPECT_EQ(rowGains[5], 50);
    EXPECT_EQ(tdsp_set_matrix(3, 4, 0, 1, 50), ERR_RANGE) << "four analog inputs";
    EXPECT_EQ(tdsp_set_matrix(3, 0, 6, 1, 50), ERR_RANGE) << "six outputs";
}

TEST_F(Matrix, WithoutTheMatrixNodeOrOpenApi) {
    // A graph without the node the product table names.
    tFlowNode* node = tdsp_find_node("MATRIX_1");
    ASSERT_NE(node, nullptr);
    // Renaming the node means a lookup by the product table's name finds nothing.
    std::snprintf(node->name, sizeof node->name, "%s", "MATRIX_9");
    int enable = 0, gain = 0, lines[32] = {};
    // Setters and line readers fail with ERR_FAIL while the single-cell getter returns -1, and no
    // frame is sent.
    EXPECT_EQ(tdsp_set_matrix(3, 0, 0, 1, 50), ERR_FAIL);
    EXPECT_EQ(tdsp_get_matrix(3, 0, 0, &enable, &gain), -1);
    EXPECT_EQ(tdsp_get_matrix_oneline(3, 0, lines, lines), ERR_FAIL);
    EXPECT_EQ(tdsp_set_matrix_direct(0, 0, 1, 50), ERR_FAIL);
    EXPECT_EQ(tdsp_get_matrix_byOut(0, lines, lines), ERR_FAIL);
    EXPECT_TRUE(nodeTexts().empty());

    // After close the same calls fail in the same way.
    tdsp_close();
    EXPECT_EQ(tdsp_set_matrix(3, 0, 0, 1, 50), ERR_FAIL);
    EXPECT_EQ(tdsp_get_matrix(3, 0, 0, &enable, &gain), -1);
    EXPECT_EQ(tdsp_get_matrix_oneline(3, 0, lines, lines), ERR_FAIL);
    EXPECT_EQ(tdsp_set_matrix_direct(0, 0, 1, 50), ERR_FAIL);
    EXPECT_EQ(tdsp_get_matrix_byOut(0, lines, lines), ERR_FAIL);
}

}  // namespace
