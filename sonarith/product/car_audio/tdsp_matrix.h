// The mix matrix of the open model: a cell is addressed by the kind of input
// (tInType) and the input's index within that kind, and by the output.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_MATRIX_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_MATRIX_H

#ifdef __cplusplus
extern "C" {
#endif

// Results are tErrCode values: not open -1, a model without the matrix node
// -1, a cell outside the matrix -6. Getters read the library's copy and never
// block; null out-pointers are skipped. Setters store the cell, then, while
// connected, send it (one command, waiting up to the link's reply timeout);
// while not connected they give 0. The copy keeps the cell when the send fails.

// Gains cross this interface in hundredths of the linear factor: 75 is 0.75.
// intype tInType (3 high level: inID 0 .. inputs-1; 1 AUX, 2 BT, 4..6: inID 0
// or 1); outID an output index.
int tdsp_get_matrix(int intype, int inID, int outID, int* enable, int* gain);
// One input's column: entry r for output r; both arrays hold one entry per output row.
int tdsp_get_matrix_oneline(int intype, int inID, int* enables, int* gains);
int tdsp_set_matrix(int intype, int inID, int outID, int enable, int gain);
// A raw column and row of the matrix node.
int tdsp_set_matrix_direct(int column, int row, int enable, int gain);
// One output's row: entry c for column c; both arrays hold one entry per column.
int tdsp_get_matrix_byOut(int outID, int* enables, int* gains);

#ifdef __cplusplus
}
#endif

#endif
