// One response-curve object per main output channel: rows 0..30 are the
// equaliser bands, row 31 the low-pass and row 32 the high-pass crossover.
#ifndef WIDGETS_EQCURVESET_H
#define WIDGETS_EQCURVESET_H

#include <vector>

struct tRespCurv;

class EqCurveSet {
public:
    enum { kRows = 33, kPoints = 800, kLowPassRow = 31, kHighPassRow = 32 };

    EqCurveSet() = default;
    ~EqCurveSet();
    EqCurveSet(const EqCurveSet&) = delete;
    EqCurveSet& operator=(const EqCurveSet&) = delete;

    // One object per output of the open product; none while it is closed.
    void create();
    int count() const { return static_cast<int>(curves_.size()); }
    bool contains(int channel) const { return channel >= 0 && channel < count() && curves_[channel]; }

    // Each returns the library's result, or -6 for a channel outside the set.
    int getAxisX(int channel, float* out);
    int getLine(int channel, float* out);
    int setBqf(int channel, int band, int enable, int type, float gain, float Q, float freq);
    int setEqEnable(int channel, int enable);
    int setLpf(int channel, int enable, int func, float freq, int slope);
    int setHpf(int channel, int enable, int func, float freq, int slope);
    int setXover(int channel, int row, int enable, int func, float freq, int slope);

private:
    void clear();
    std::vector<tRespCurv*> curves_;
};

#endif
