// Records of the modules at the edges and joints of a graph.
#ifndef SONARITH_MODULES_IO_MODULES_H
#define SONARITH_MODULES_IO_MODULES_H

#ifdef __cplusplus
extern "C" {
#endif

// VIN, INPUT, VOUT, OUTPUT.
typedef struct tIoParam {
    int channel;
    int enable;
} tIoParam;

typedef struct tSubflowParam {
    int enable;
    int in_channels;
    int out_channels;
} tSubflowParam;

typedef struct tCpuParam {
    int enable;
    int in_channels;
    int out_channels;
    int core;
} tCpuParam;

typedef struct tSwitchParam {
    int inputs;
    int selected;
} tSwitchParam;

#ifdef __cplusplus
}
#endif

#endif
