// The widgets name the Windows UI font "Microsoft Yahei"; where it is not
// installed, the installed CJK font stands in so that Chinese texts and the
// label sizes stay as designed.
#ifndef WIDGETS_FONTFALLBACK_H
#define WIDGETS_FONTFALLBACK_H

// Once per process; safe to call from every constructor on the GUI thread.
void installFontFallback();

#endif
