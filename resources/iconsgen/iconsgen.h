// Every picture the application shows is drawn here with QPainter, so nothing
// comes from elsewhere. Each source file of this folder registers its pictures:
//
//   ICONSGEN_PICTURE("icon/mute.png", 20, 20) { p.setPen(...); p.drawEllipse(...); }
//
// The body gets `QPainter& p` on a transparent image of that size. `make icons`
// builds the generator and writes every registered picture below resources/.
#ifndef RESOURCES_ICONSGEN_ICONSGEN_H
#define RESOURCES_ICONSGEN_ICONSGEN_H

#include <QPainter>

#include <functional>

namespace iconsgen {

using DrawFn = std::function<void(QPainter&, int width, int height)>;

// Adds one picture; `path` is relative to resources/ and ends in .png or .ico.
bool add(const char* path, int width, int height, DrawFn draw);

}  // namespace iconsgen

#define ICONSGEN_CAT2(a, b) a##b
#define ICONSGEN_CAT(a, b) ICONSGEN_CAT2(a, b)
#define ICONSGEN_PICTURE(path, w, h)                                                        \
    static void ICONSGEN_CAT(iconsgenDraw_, __LINE__)(QPainter & p, int width, int height); \
    static const bool ICONSGEN_CAT(iconsgenAdded_, __LINE__) =                              \
        iconsgen::add(path, w, h, ICONSGEN_CAT(iconsgenDraw_, __LINE__));                   \
    static void ICONSGEN_CAT(iconsgenDraw_, __LINE__)(                                      \
        [[maybe_unused]] QPainter & p, [[maybe_unused]] int width, [[maybe_unused]] int height)

#endif
