// The mix matrix lives in the node the product table names for the model
// ("MATRIX_1", "matrix" on QVA440); its columns are the analog inputs first,
// then the AUX pair, then one pair shared by the digital sources.
#include "sonarith/product/car_audio/tdsp_matrix.h"

#include <cmath>

#include "sonarith/errcode.h"
#include "sonarith/flow_node_param.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/modules/am_mix_dyn.h"

namespace {

enum { kInAux = 1, kInBt = 2, kInHighLevel = 3, kInOptical = 4, kInCoaxial = 5, kInUsb = 6 };

tMatrixParam* matrixRecord(tFlowNode** node) {
    *node = tdsp_find_node(tdsp_state.product->matrix_node);
    return *node ? static_cast<tMatrixParam*>((*node)->module.param) : nullptr;
}

// The column of an input, or -1 when its kind or index has none.
int columnOf(int intype, int index) {
    int inputs = tdsp_state.product->inputs;
    switch (intype) {
    case kInHighLevel:
        return index >= 0 && index < inputs ? index : -1;
    case kInAux:
        return index == 0 || index == 1 ? inputs + index : -1;
    case kInBt:
    case kInOptical:
    case kInCoaxial:
    case kInUsb:
        return index == 0 || index == 1 ? inputs + 2 + index : -1;
    default:
        return -1;
    }
}

// Rounded, not truncated: 0.53f is a little below 0.53, and every level
// written must read back as written.
int toHundredths(float gain) {
    double h = std::round(static_cast<double>(gain) * 100.0);
    // A record read from a device may hold anything; keep the cast defined.
    if (std::isnan(h))
        return 0;
    return static_cast<int>(std::fmax(-2e9, std::fmin(2e9, h)));
}

bool validRow(const tMatrixParam* m, int row) {
    return row >= 0 && row < m->rows && row < tdsp::outputs();
}

// The column an input addresses in this record, or -1.
int mappedColumn(const tMatrixParam* m, int intype, int inID) {
    if (inID < 0 || inID >= m->cols)
        return -1;
    int column = columnOf(intype, inID);
    return column >= 0 && column < m->cols ? column : -1;
}

int writeCell(tFlowNode* node, tMatrixParam* m, int column, int row, int enable, int gain) {
    int cell = column + row * m->cols;
    m->gains[cell] = static_cast<float>(gain / 100.0);
    m->enables[cell] = enable;
    return tdsp::sendNode([node, column, row] { return matrix_node_sync_item(node, column, row); });
}

}  // namespace

extern "C" {

int tdsp_get_matrix(int intype, int inID, int outID, int* enable, int* gain) {
    TDSP_REQUIRE_OPEN_READ();
    tFlowNode* node;
    tMatrixParam* m = matrixRecord(&node);
    if (!m)
        return ERR_FAIL;
    int column = mappedColumn(m, intype, inID);
    if (column < 0 || !validRow(m, outID))
        return ERR_RANGE;
    int cell = column + outID * m->cols;
    int e = m->enables[cell];
    int g = toHundredths(m->gains[cell]);
    if (enable)
        *enable = e;
    if (gain)
        *gain = g;
    TDSP_TRACE("intype[%d] in/outID[%d/%d] enable[%d] gain[%d]\n\r", intype, inID, outID, e, g);
    return 0;
}

int tdsp_get_matrix_oneline(int intype, int inID, int* enables, int* gains) {
    TDSP_TRACE("intype[%d] in/outID[%d] \n\r", intype, inID);
    TDSP_REQUIRE_OPEN_READ();
    tFlowNode* node;
    tMatrixParam* m = matrixRecord(&node);
    if (!m)
        return ERR_FAIL;
    int column = mappedColumn(m, intype, inID);
    if (column < 0)
        return ERR_RANGE;
    for (int r = 0; r < m->rows; ++r) {
        int cell = column + r * m->cols;
        if (enables)
            enables[r] = m->enables[cell];
        if (gains)
            gains[r] = toHundredths(m->gains[cell]);
    }
    return 0;
}

int tdsp_set_matrix(int intype, int inID, int outID, int enable, int gain) {
    TDSP_TRACE("intype[%d] in/outID[%d/%d] enable[%d] gain[%d]\n\r", intype, inID, outID, enable, gain);
    TDSP_REQUIRE_OPEN();
    tFlowNode* node;
    tMatrixParam* m = matrixRecord(&node);
    if (!m)
        return ERR_FAIL;
    int column = mappedColumn(m, intype, inID);
    if (column < 0 || !validRow(m, outID))
        return ERR_RANGE;
    return writeCell(node, m, column, outID, enable, gain);
}

int tdsp_set_matrix_direct(int column, int row, int enable, int gain) {
    TDSP_TRACE("in/outID[%d/%d] enable[%d] gain[%d]\n\r", column, row, enable, gain);
    TDSP_REQUIRE_OPEN();
    tFlowNode* node;
    tMatrixParam* m = matrixRecord(&node);
    if (!m)
        return ERR_FAIL;
    if (column < 0 || column >= m->cols || row < 0 || row >= m->rows)
        return ERR_RANGE;
    return writeCell(node, m, column, row, enable, gain);
}

int tdsp_get_matrix_byOut(int outID, int* enables, int* gains) {
    TDSP_TRACE(" in/outID[%d] \n\r", outID);
    TDSP_REQUIRE_OPEN_READ();
    tFlowNode* node;
    tMatrixParam* m = matrixRecord(&node);
    if (!m)
        return ERR_FAIL;
    if (outID < 0 || outID >= m->rows)
        return ERR_RANGE;
    for (int c = 0; c < m->cols; ++c) {
        int cell = c + outID * m->cols;
        if (enables)
            enables[c] = m->enables[cell];
        if (gains)
            gains[c] = toHundredths(m->gains[cell]);
    }
    return 0;
}

}  // extern "C"
