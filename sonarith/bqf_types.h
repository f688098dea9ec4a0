// One equaliser band as the equaliser modules, the product API and the
// response curves share it.
#ifndef SONARITH_BQF_TYPES_H
#define SONARITH_BQF_TYPES_H

#ifdef __cplusplus
extern "C" {
#endif

// Filter type codes of tBqfBand.type; the order is that of the name table.
enum {
    BQF_AP1 = 0,
    BQF_LP1 = 1,
    BQF_HP1 = 2,
    BQF_LS1 = 3,
    BQF_HS1 = 4,
    BQF_LP2 = 5,
    BQF_HP2 = 6,
    BQF_LS2 = 7,
    BQF_HS2 = 8,
    BQF_PEAK = 9,
    BQF_NOTCH = 10,
    BQF_AP2 = 11,
    BQF_BP2 = 12,
    BQF_BP2_0GAIN = 13,
    BQF_TYPE_COUNT = 14,
};

typedef struct tBqfBand {
    int enable;
    int type;
    float gain_dB;
    float Q;
    float freq_Hz;
} tBqfBand;

#ifdef __cplusplus
}
#endif

#endif
