// The built-in flow and parameter strings of the three models that carry a
// processing graph: QVA440 (graph A), QVB440 (graph B), QVB540 (graph C).
// Static texts, never freed.
#ifndef SONARITH_PRODUCT_CAR_AUDIO_TDSP_GRAPHS_H
#define SONARITH_PRODUCT_CAR_AUDIO_TDSP_GRAPHS_H

#ifdef __cplusplus
extern "C" {
#endif

extern const char* const tdsp_graphA_flowStr;
extern const char* const tdsp_graphA_paramStr;
extern const char* const tdsp_graphB_flowStr;
extern const char* const tdsp_graphB_paramStr;
extern const char* const tdsp_graphC_flowStr;
extern const char* const tdsp_graphC_paramStr;

#ifdef __cplusplus
}
#endif

#endif
